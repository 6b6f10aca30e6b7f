#include "signal/ArtifactFilter.h"

ArtifactFilterSettings theArtifactFilter;
int32_t theArtifactRejectCount = 0;

void ResetArtifactFilterState() {
    theArtifactFilter = ArtifactFilterSettings{};
    theArtifactRejectCount = 0;
}

namespace {

enum class Verdict { pass, skip, replaced };

// One limit test; the third rejection in a row lets the sample through.
Verdict limitTest(bool fails, int32_t action, double invalidValue, double last, double* value) {
    if (!fails) {
        theArtifactRejectCount = 0;
        return Verdict::pass;
    }
    if (++theArtifactRejectCount >= 3) {
        theArtifactRejectCount = 0;
        return Verdict::pass;
    }
    if (action == 0) {
        *value = invalidValue;
        return Verdict::skip;
    }
    *value = last;
    return Verdict::replaced;
}

} // namespace

int ArtifactFilterSample(const ArtifactFilterSettings* s, double* lastValid, double* value) {
    if (!s) return 1;
    bool replaced = false;
    if (s->lowPercent != 1) theArtifactRejectCount = 0;
    if (s->lowAction != 2) {
        const double limit = s->lowPercent == 1 ? s->lowLimit * *lastValid * 0.01 : double(s->lowLimit);
        const Verdict v = limitTest(*value < limit, s->lowAction, s->invalidValue, *lastValid, value);
        if (v == Verdict::skip) return 0;
        replaced = v == Verdict::replaced;
    }
    if (s->highAction != 2 && !replaced) {
        const double limit = s->highPercent == 1 ? s->highLimit * *lastValid * 0.01 : double(s->highLimit);
        const Verdict v = limitTest(*value > limit, s->highAction, s->invalidValue, *lastValid, value);
        if (v == Verdict::skip) return 0;
        replaced = v == Verdict::replaced;
    }
    if (s->invalidAction != 2) {
        if (replaced) return 1;
        if (*value == s->invalidValue) {
            if (++theArtifactRejectCount >= 3) {
                theArtifactRejectCount = 0;
                *lastValid = *value;
                return 1;
            }
            if (s->invalidAction == 0) return 0;
            *value = *lastValid;
            return 1;
        }
        theArtifactRejectCount = 0;
    }
    if (!replaced) *lastValid = *value;
    return 1;
}

std::optional<std::string> CArtifactFilterDlgData::validate() const {
    for (int32_t action : {settings.lowAction, settings.highAction, settings.invalidAction})
        if (action < 0 || action > 2) return std::string("Choose an action for each test.");
    if (settings.lowAction != 2 && settings.highAction != 2 && settings.lowPercent == settings.highPercent &&
        settings.lowLimit > settings.highLimit)
        return std::string("The low limit must not exceed the high limit.");
    return std::nullopt;
}

bool EditArtifactFilter() {
    CArtifactFilterDlgData dlg;
    if (ui().DoModal(dlg) != IDOK) return false;
    dlg.Apply();
    return true;
}
