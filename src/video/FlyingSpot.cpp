/*
 * Holds the data and behaviour of the flying spot and its speed dialog. It stores and clamps the
 * dialog's screen place, and maps speed values to an inverted slider. It also drives the spot
 * along the view's line, with one stored speed per frame. Each view function takes a
 * FlyingSpotTool, the per-frame values vector and the frame the view shows. PrepareFlyingSpot runs
 * when the spot is switched on: it sizes the values and resets the distance. SyncFlyingSpot runs
 * when a frame is shown, to exchange values with the dialog. AdvanceFlyingSpot moves the spot once
 * per frame, and FlyingSpotPoint gives where to draw it.
 */
#include "video/FlyingSpot.h"

#include <algorithm>
#include <cmath>

#include "imagedoc/Dim.h"
#include "platform/profile/SettingsRegistry.h"
#include "video/VideoMeasure.h"

namespace {

// Maps the "fspotdlg" section's "left" and "top" keys onto the place's fields.
constexpr SettingEntry<FlyingSpotDlgPlace> kPlace[] = {
    {"fspotdlg", "left", &FlyingSpotDlgPlace::left},
    {"fspotdlg", "top", &FlyingSpotDlgPlace::top},
};
// Registers the table under its name when the program starts.
const SettingsRegistrar kRegistered("flyingSpotDlgPlaceTable", flyingSpotDlgPlaceTable);

double lineLength(const FlyingSpotFrame& at) {
    return at.line != nullptr ? at.line->GetLength(at.sx, at.sy) : 0.0;
}

bool hasValue(const std::vector<double>& values, int32_t frame) {
    return frame >= 0 && size_t(frame) < values.size();
}

} // namespace

SettingsTable<FlyingSpotDlgPlace> flyingSpotDlgPlaceTable() {
    return kPlace;
}

FlyingSpotDlgPlace loadFlyingSpotDlgPlace() {
    FlyingSpotDlgPlace place;
    loadSettings(flyingSpotDlgPlaceTable(), place, FlyingSpotDlgPlace{});
    return place;
}

void saveFlyingSpotDlgPlace(const FlyingSpotDlgPlace& place) {
    saveSettings(flyingSpotDlgPlaceTable(), place);
}

FlyingSpotDlgPlace placeInside(const FlyingSpotDlgPlace& place, CSize dialog, const CRect& area) {
    // In 64 bits: the stored place may be any int, far past either end.
    const auto along = [](int32_t at, int32_t size, int32_t from, int32_t to) {
        // The last start that keeps the dialog inside; a dialog larger than the area gives from.
        // For example, area 0..1920 with a dialog 400 wide puts 1800 at 1520, and a dialog 2500
        // wide puts any start at 0. A negative size counts as 0.
        const int64_t last = std::max(int64_t(to) - std::max(size, 0), int64_t(from));
        return int32_t(std::clamp(int64_t(at), int64_t(from), last));
    };
    return {along(place.left, dialog.cx, area.left, area.right),
            along(place.top, dialog.cy, area.top, area.bottom)};
}

// ---------------------------------------------------------------------------
// The dialog

int32_t CFlyingSpotDlg::SliderPosition() const {
    const int32_t top = std::max(m_maximum, 0);
    // For example, maximum 100 and value 37.6 give trunc(62.4) = 62; a value of 150 gives -50,
    // which is clamped to 0.
    const double position = std::trunc(double(m_maximum) - m_value);
    // A value typed past either end, or no number at all, rests the thumb at that end.
    if (std::isnan(position)) return top;
    return int32_t(std::clamp(position, 0.0, double(top)));
}

int32_t CFlyingSpotDlg::TickFrequency() const {
    // Integer division: a maximum of 9 gives 0, so no ticks show.
    return std::max(m_maximum, 0) / 10;
}

void CFlyingSpotDlg::OnMaximumEdited(int32_t maximum, double value) {
    // Switching the automatic maximum off stops SyncFlyingSpot from overwriting the edited
    // maximum.
    m_autoMaximum = 0;
    OnValueEdited(maximum, value);
}

void CFlyingSpotDlg::OnValueEdited(int32_t maximum, double value) {
    m_maximum = maximum;
    m_value = value;
}

void CFlyingSpotDlg::OnSliderMoved(int32_t position) {
    // This is the inverse of SliderPosition: position 62 at maximum 100 gives 38.
    m_value = double(m_maximum) - double(position);
}

// ---------------------------------------------------------------------------
// The view's spot

bool PrepareFlyingSpot(FlyingSpotTool& spot, const CFlyingSpotDlg* dlg, std::vector<double>& values,
                       int32_t frameCount) {
    if (dlg == nullptr || !spot.on) return false;
    bool replaced = false;
    // More values than a document can save would leave a file that no longer opens.
    const size_t count = size_t(std::clamp(frameCount, 0, kMaxFlyingSpotValues));
    if (values.size() != count) {
        // Values of another frame count belong to no frame of this sequence any more.
        replaced = std::any_of(values.begin(), values.end(), [](double v) { return v != 0.0; });
        values.assign(count, 0.0);
    }
    spot.distance = 0.0;
    return replaced;
}

FlyingSpotSync SyncFlyingSpot(const FlyingSpotTool& spot, CFlyingSpotDlg* dlg, std::vector<double>& values,
                              const FlyingSpotFrame& at) {
    FlyingSpotSync out;
    if (dlg == nullptr || !spot.on) return out;
    if (dlg->m_autoMaximum != 0) {
        // The length in calibrated units, of the line or else of the frame's diagonal; negative
        // frame sizes count as 0.
        const double length = at.line != nullptr ? lineLength(at)
                                                 : std::hypot(std::max(at.frameWidth, 0) * at.sx,
                                                              std::max(at.frameHeight, 0) * at.sy);
        const int32_t maximum = flyingSpotMaximum(length, at.fps);
        if (maximum != dlg->m_maximum) {
            dlg->m_maximum = maximum;
            out.refreshDialog = true;
        }
    }
    // Without a line, or for a frame that has no stored value, only the maximum is kept in step.
    if (at.line == nullptr || !hasValue(values, at.frame)) return out;
    double& value = values[size_t(at.frame)];
    // While the thumb is held, the frame takes the dialog's value, and valueStored is set only
    // when that value actually changed. Otherwise the dialog is loaded from the frame and always
    // refreshed.
    if (dlg->m_sliderDragging != 0) {
        if (value != dlg->m_value) {
            value = dlg->m_value;
            out.valueStored = true;
        }
    } else {
        dlg->m_value = value;
        out.refreshDialog = true;
    }
    return out;
}

bool AdvanceFlyingSpot(FlyingSpotTool& spot, const std::vector<double>& values, const FlyingSpotFrame& at) {
    if (!spot.on || values.empty() || at.line == nullptr) return false;
    // A frame without a value (the sequence lost frames since) leaves the spot where it is.
    const double value = hasValue(values, at.frame) ? values[size_t(at.frame)] : 0.0;
    spot.distance = flyingSpotDistance(spot.distance, value, at.fps, lineLength(at));
    return true;
}

bool FlyingSpotPoint(const FlyingSpotTool& spot, const std::vector<double>& values, const FlyingSpotFrame& at,
                     CPoint* out) {
    if (!spot.on || values.empty() || at.line == nullptr || out == nullptr) return false;
    const double length = lineLength(at);
    // The fraction of the line covered, clamped so the spot stays on the line: distance 30 over
    // length 120 gives 0.25, and a line of length 0 puts the spot at its start.
    const double t = length > 0.0 ? std::clamp(spot.distance / length, 0.0, 1.0) : 0.0;
    at.line->GetPointAtFraction(t, out);
    return true;
}
