/*
 * The focus controller's settings table and its measuring. Measure keeps a rectangle centred on
 * the image, sized by fraction, and runs the focus measures that the method bits select over it,
 * leaving the result in focus. Init clears the rectangle, the remembered size and the search
 * state, so the next Measure builds a fresh rectangle.
 */
#include "imagedoc/AutoFocusControl.h"

#include <algorithm>

#include "imagecore/ZZimage.h"
#include "platform/profile/SettingsRegistry.h"

CAutoFocusControl theFocusControl;

namespace {
constexpr const char* kSection = "autofocuscontrol";

// A fraction from the settings file may be anything; the half size it gives is kept
// where the rectangle's sums cannot overflow.
int32_t scaledHalf(int32_t half, double fraction) {
    const double v = half * fraction;
    // A NaN fraction gives 0, an empty rectangle, which Measure then builds again each time.
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -1.0e9, 1.0e9));
}
} // namespace

SettingsTable<CAutoFocusControl> CAutoFocusControl::settingsTable() {
    static constexpr SettingEntry<CAutoFocusControl> kTable[] = {
        {kSection, "ROI", &CAutoFocusControl::fraction},
        {kSection, "focuson", &CAutoFocusControl::on},
        {kSection, "refocusstep", &CAutoFocusControl::refocusStep},
        {kSection, "minstep", &CAutoFocusControl::minStep},
        {kSection, "maxstep", &CAutoFocusControl::maxStep},
        {kSection, "focusgain", &CAutoFocusControl::focusGain, SettingRule::readAsInt},
        {kSection, "focusgap", &CAutoFocusControl::gap},
        {kSection, "focusthreshold", &CAutoFocusControl::threshold},
        {kSection, "fmethod", &CAutoFocusControl::method},
        {kSection, "fhyst", &CAutoFocusControl::hysteresis},
        {kSection, "focusnessthreshold", &CAutoFocusControl::focusnessThreshold},
        {kSection, "refocusn", &CAutoFocusControl::refocusCount},
        {kSection, "fminrange", &CAutoFocusControl::searchMinRange, SettingRule::readOnly},
    };
    return kTable;
}

namespace {
const SettingsRegistrar kRegistered("CAutoFocusControl::settingsTable", &CAutoFocusControl::settingsTable, {},
                                    &theFocusControl);
} // namespace

void CAutoFocusControl::LoadSettings() {
    loadSettings(settingsTable(), *this);
}

void CAutoFocusControl::SaveSettings() const {
    saveSettings(settingsTable(), *this);
}

void CAutoFocusControl::Init() {
    rect = CRect();
    m_measuredSize = CSize();
    startValue = 100.0;
    search.minRange = searchMinRange;
    position = search.Start(-32512, 32512);
    misses = 0;
    step = minStep;
    lastValue = 0.0;
}

void CAutoFocusControl::Measure(const CZZimage* image) {
    if (image == nullptr) return;
    // A rectangle made for a larger image would measure outside a smaller one (or measure
    // the wrong part of another image): a new size makes a new centred rectangle.
    const CSize size(image->width(), image->frameheight());
    // An empty remembered size means nothing was measured since Init; that first image is caught
    // by the empty rectangle instead.
    const bool resized = m_measuredSize != CSize() && size != m_measuredSize;
    m_measuredSize = size;
    if (rect.IsRectEmpty() || resized) {
        // Example: a 640x480 image at fraction 0.5 gives hw 320, dx 160, hh 240, dy 120, so the
        // rectangle is 160..480 by 120..360.
        const int32_t hw = image->width() / 2, hh = image->frameheight() / 2;
        const int32_t dx = scaledHalf(hw, fraction), dy = scaledHalf(hh, fraction);
        rect = CRect(hw - dx, hh - dy, hw + dx, hh + dy);
    }
    // The rectangle is kept current even while off, so switching on measures the right area at
    // once.
    if (!on) return;
    // Each selected measure overwrites focus, so with method 6 the Laplacian value stays. With
    // method 0, focus keeps its last value.
    if (method & kGradient) focus = image->gradientfocus(rect.left, rect.top, rect.right, rect.bottom);
    if (method & kSecondDerivative) focus = image->secondderivfocus(rect, gap, threshold);
    if (method & kLaplacian)
        focus = image->laplacianfocus(rect.left, rect.top, rect.right, rect.bottom, gap, threshold);
}
