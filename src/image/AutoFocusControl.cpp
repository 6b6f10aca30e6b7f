/*
 * Keeps the autofocus settings, read from and written to the profile's "autofocuscontrol" section,
 * and measures focus inside a centred rectangle of each image. The rectangle is set on the first
 * Measure of an empty rect and reused after that. The method is a bit set, and each set bit
 * recomputes focus in turn, so the last of them wins.
 */
#include "image/AutoFocusControl.h"

#include <algorithm>

#include "image/ZZimage.h"
#include "platform/profile/ProfileIni.h"

namespace {
constexpr const char* kSection = "autofocuscontrol";

// A fraction from the settings file may be anything; the half size it gives is kept
// where the rectangle's sums cannot overflow.
int32_t scaledHalf(int32_t half, double fraction) {
    const double v = half * fraction;
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -1.0e9, 1.0e9));
}
} // namespace

// The default method is the second-derivative one.
void CAutoFocusControl::LoadSettings() {
    fraction = theProfile.GetDouble(kSection, "ROI", 0.5);
    on = theProfile.GetInt(kSection, "focuson", 1);
    refocusStep = theProfile.GetInt(kSection, "refocusstep", 8000);
    minStep = theProfile.GetInt(kSection, "minstep", 0);
    maxStep = theProfile.GetInt(kSection, "maxstep", 4096);
    focusGain = theProfile.GetInt(kSection, "focusgain", 1);
    gap = theProfile.GetInt(kSection, "focusgap", 30);
    threshold = theProfile.GetInt(kSection, "focusthreshold", 1);
    method = theProfile.GetInt(kSection, "fmethod", kSecondDerivative);
    hysteresis = theProfile.GetDouble(kSection, "fhyst", 0.9);
    focusnessThreshold = theProfile.GetDouble(kSection, "focusnessthreshold", 4.0);
    refocusCount = theProfile.GetInt(kSection, "refocusn", 30);
    searchMinRange = theProfile.GetInt(kSection, "fminrange", 500);
}

void CAutoFocusControl::SaveSettings() const {
    theProfile.WriteDouble(kSection, "ROI", fraction);
    theProfile.WriteInt(kSection, "focuson", on);
    theProfile.WriteInt(kSection, "refocusstep", refocusStep);
    theProfile.WriteInt(kSection, "minstep", minStep);
    theProfile.WriteInt(kSection, "maxstep", maxStep);
    theProfile.WriteDouble(kSection, "focusgain", focusGain);
    theProfile.WriteInt(kSection, "focusgap", gap);
    theProfile.WriteInt(kSection, "focusthreshold", threshold);
    theProfile.WriteInt(kSection, "fmethod", method);
    theProfile.WriteDouble(kSection, "fhyst", hysteresis);
    theProfile.WriteDouble(kSection, "focusnessthreshold", focusnessThreshold);
    theProfile.WriteInt(kSection, "refocusn", refocusCount);
}

void CAutoFocusControl::Measure(const CZZimage* image) {
    if (image == nullptr) return;
    // An empty rectangle is built once, centred, from fraction of each half size: a 640 by 480
    // frame with fraction 0.5 gives (160,120,480,360).
    if (rect.IsRectEmpty()) {
        const int32_t hw = image->width() / 2, hh = image->frameheight() / 2;
        const int32_t dx = scaledHalf(hw, fraction), dy = scaledHalf(hh, fraction);
        rect = CRect(hw - dx, hh - dy, hw + dx, hh + dy);
    }
    // The rectangle is set even while autofocus is off.
    if (!on) return;
    if (method & kGradient) focus = image->gradientfocus(rect.left, rect.top, rect.right, rect.bottom);
    if (method & kSecondDerivative) focus = image->secondderivfocus(rect, gap, threshold);
    if (method & kLaplacian) focus = image->laplacianfocus(rect.left, rect.top, rect.right, rect.bottom, gap, threshold);
}
