#pragma once
// The flying spot: a white dot the video view moves along its current line at a speed set
// for each frame, so the user can match it to the red cells by eye and keep that speed as
// the frame's value. Dialog 8031 "Flying Spot" sets the speed with an upside-down slider,
// a maximum and the value; this is its data and behaviour (the window lives in
// ui/FlyingSpotDlgQt), the "fspotdlg" place it opens at, and what the view does with the
// spot when it is switched on, goes to a frame or draws.

#include <cstdint>
#include <vector>

#include "platform/framework/Geometry.h"
#include "platform/profile/SettingsTable.h"
#include "shell/res/commands.h"

class CDim;

// Section "fspotdlg": where the dialog shows, on the screen.
struct FlyingSpotDlgPlace {
    int32_t left = 500;
    int32_t top = 100;

    bool operator==(const FlyingSpotDlgPlace&) const = default;
};
SettingsTable<FlyingSpotDlgPlace> flyingSpotDlgPlaceTable();
FlyingSpotDlgPlace loadFlyingSpotDlgPlace();
void saveFlyingSpotDlgPlace(const FlyingSpotDlgPlace& place);
// The place moved just far enough for a dialog of that size to lie inside area (the
// screen's free area); one larger than the area keeps its top left corner in it.
FlyingSpotDlgPlace placeInside(const FlyingSpotDlgPlace& place, CSize dialog, const CRect& area);

class CFlyingSpotDlg {
public:
    static constexpr unsigned kDialogId = IDD_FLYING_SPOT;
    enum : int { IDC_SLIDER = 4170, IDC_MAXIMUM = 4192, IDC_VALUE = 4403 };

    int32_t m_maximum = 0;        // edit 4192: what the top of the slider stands for
    double m_value = 0.0;         // edit 4403 "FS": the speed, units/s
    uint8_t m_sliderDragging = 0; // the thumb is held: frames take the value shown
    uint8_t m_autoMaximum = 1;    // the maximum follows the line and the frame rate

    // The slider runs 0..maximum, 0 at the top standing for the maximum: position
    // maximum - value, truncated and held inside the range.
    int32_t SliderPosition() const;
    // Ticks every tenth of the range; 0 (no ticks) below ten.
    int32_t TickFrequency() const;

    // The maximum was edited: it no longer follows the line; both edits are taken.
    void OnMaximumEdited(int32_t maximum, double value);
    // The value was edited: both edits are taken.
    void OnValueEdited(int32_t maximum, double value);
    // The slider moved (by the thumb, the keys or a page): value := maximum - position.
    void OnSliderMoved(int32_t position);
    // The thumb is taken and let go.
    void OnThumbTrack() { m_sliderDragging = 1; }
    void OnEndScroll() { m_sliderDragging = 0; }
};

// The view's side of the spot: whether it is on and how far along the line it has gone.
struct FlyingSpotTool {
    bool on = false;
    double distance = 0.0; // from the line's start, calibrated units
};

// The frame the view shows, as the spot sees it.
struct FlyingSpotFrame {
    const CDim* line = nullptr; // the current dimension; none: no spot
    double sx = 1.0, sy = 1.0;  // calibration (1, 1 when uncalibrated)
    double fps = 0.0;
    int32_t frame = 0;      // current frame
    int32_t frameCount = 0; // frames of the sequence
    // The frame's size in pixels: without a line the slider spans what a line across the
    // whole frame would want, so it works before the line is drawn.
    int32_t frameWidth = 0, frameHeight = 0;
};

// Flying-spot values a document may hold, one per frame.
constexpr int32_t kMaxFlyingSpotValues = 1 << 24;

// The spot switched on: the document's values are made one per frame (zeros, unless they
// already are; never more than kMaxFlyingSpotValues) and the spot starts at the line's start. Nothing without
// a dialog or with the spot off. True when values the document held were replaced.
bool PrepareFlyingSpot(FlyingSpotTool& spot, const CFlyingSpotDlg* dlg, std::vector<double>& values,
                       int32_t frameCount);

// What SyncFlyingSpot did.
struct FlyingSpotSync {
    bool refreshDialog = false; // the dialog's fields and slider are to be shown again
    bool valueStored = false;   // the frame took the dialog's value (the document changed)
};
// A frame shown or the view activated: the automatic maximum follows the line (the frame's
// diagonal without one); while the thumb is held the frame takes the dialog's value,
// otherwise the dialog shows the frame's.
FlyingSpotSync SyncFlyingSpot(const FlyingSpotTool& spot, CFlyingSpotDlg* dlg, std::vector<double>& values,
                              const FlyingSpotFrame& at);

// The spot moves on by the frame's value over one frame's time, once for each frame shown
// (repainting the same frame does not move it). False when there is no spot to move.
bool AdvanceFlyingSpot(FlyingSpotTool& spot, const std::vector<double>& values, const FlyingSpotFrame& at);
// Where the spot is drawn, in image pixels; false when there is none to draw.
bool FlyingSpotPoint(const FlyingSpotTool& spot, const std::vector<double>& values, const FlyingSpotFrame& at,
                     CPoint* out);
