#pragma once
// The per-sample artifact filter: a sample below a low limit, above a high
// limit or equal to the invalid marker is skipped or replaced by the last valid
// value. One settings record and one count of consecutive rejections serve the
// whole program.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"

struct ArtifactFilterSettings {
    // Actions: 0 mark invalid and skip, 1 repeat the last valid value, 2 test off.
    int32_t lowAction = 2;
    float lowLimit = 1e-5f;
    int32_t lowPercent = 0; // 1: the limit is a percentage of the last valid value
    int32_t highAction = 2;
    float highLimit = 300.0f;
    int32_t highPercent = 1;
    int32_t invalidAction = 0;
    double invalidValue = -1.0;
};

extern ArtifactFilterSettings theArtifactFilter;
extern int32_t theArtifactRejectCount;
// Settings back to the chart defaults and the count to 0.
void ResetArtifactFilterState();

// 1: use the sample (its value may have been replaced); 0: skip it (value is
// now the invalid marker). Null settings use every sample.
int ArtifactFilterSample(const ArtifactFilterSettings* s, double* lastValid, double* value);

// The "Artifact Filter" dialog's data: a copy of the program-wide record,
// copied back on OK.
class CArtifactFilterDlgData : public DialogData {
public:
    ArtifactFilterSettings settings = theArtifactFilter;
    std::optional<std::string> validate() const override;
    void Apply() const { theArtifactFilter = settings; }
};
// Runs the dialog on the program-wide record; true when it was changed.
bool EditArtifactFilter();
