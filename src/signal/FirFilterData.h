#pragma once
// The data of the "FIR Filter" dialog: the text file that holds the
// coefficients, one per line, remembered in the settings.

#include <optional>
#include <string>

#include "platform/framework/Ui.h"
#include "platform/profile/SettingsTable.h"

// Section "FIR filter": the coefficient file last chosen.
struct FirFilterSettings {
    std::string filename = "fir.txt";

    bool operator==(const FirFilterSettings&) const = default;
};
SettingsTable<FirFilterSettings> firFilterSettingsTable();

class CFirFilterDlgData : public DialogData {
public:
    static constexpr const char* kHint =
        "Text file with FIR filter coefficients.\nPut each coefficient on a new line.";

    std::string fileName;

    std::optional<std::string> validate() const override;
    // fileName := the remembered path.
    void Load();
    void Save() const;
};
