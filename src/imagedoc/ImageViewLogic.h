#pragma once
// What an image view computes without a screen: the zoom pair and its ladder,
// the scroll origin, the mapping between client (device) and image pixels, and
// the status-box texts. The Qt view paints with these; the mouse tools map
// their points through them.
//
// All mapping is integer arithmetic: the product first, then the division,
// truncated toward zero (a client point left of the image maps toward zero).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Geometry.h"
#include "shell/MouseTool.h"

class CZZimage;

class ImageViewLogic {
public:
    // The zoom ladder runs from (3/4)^9 to (5/4)^11: the smallest step a fit to
    // 1/13 can take and the largest below 13. Stepping past either end would
    // leave the exact divisions and end in a zero numerator or an overflow.
    static constexpr int32_t kMinZoomNum = 19683, kMinZoomDen = 262144;     // 3^9 / 4^9
    static constexpr int32_t kMaxZoomNum = 48828125, kMaxZoomDen = 4194304; // 5^11 / 4^11

    int32_t zoomNum() const { return m_num; }
    int32_t zoomDen() const { return m_den; }
    double zoom() const { return double(m_num) / double(m_den); }

    // A kept pair (from the settings): taken when both are above 0 and the ratio lies on the
    // ladder's range, else 1/1; false when it was not taken.
    bool SetZoom(int32_t num, int32_t den);
    // One step in or out on the ladder; false (zoom unchanged) at its end.
    bool ZoomIn();
    bool ZoomOut();
    // The largest ladder step not above the fit of a w x h image into cx x cy;
    // nothing without an image (w or h not above 0) or without a client area.
    void ZoomToFit(int32_t cx, int32_t cy, int32_t w, int32_t h);
    // Whether a resize to cx x cy refits the zoom (the window is restored or maximized).
    static bool resizeRefits(int32_t cx, int32_t cy) { return cx > 10 && cy > 10; }

    // A plain mapping (a picture shown on a monitor of its own): image pixels are client
    // pixels, zoom 1/1 from scroll (0, 0), and nothing zooms or scrolls while it holds.
    void SetPlain(bool plain);
    bool plain() const { return m_plain; }

    // The scroll origin in client units.
    CPoint scrollOrigin() const { return m_scroll; }
    // The model half of ScrollImage: the window contents move by (dx, dy).
    void ScrollImage(int32_t dx, int32_t dy);
    // Takes image units.
    void SetScrollOrigin(int32_t x, int32_t y);
    // The origin in image units.
    void GetScrollOrigin(CPoint* out) const;

    void ClientToImage(CPoint* p) const;
    void ClientRectToImage(CRect* r) const;
    void ImageToClient(CPoint* p) const;
    void ImageRectToClient(CRect* r) const;

    // Status line 7.
    std::string zoomStatus() const;

private:
    int32_t toImage(int32_t client) const;
    int32_t toClient(int32_t image) const;

    int32_t m_num = 1;
    int32_t m_den = 1;
    CPoint m_scroll;
    bool m_plain = false;
};

// ---- the status-box lines of an image view

// Line 0: the pointer relative to the measurement origin.
std::string positionStatus(CPoint pointer, CPoint origin, bool calibrated, double magx, double magy);
// Line 1: the grey value under the pointer (-1 outside the frame); nothing without an image.
std::optional<std::string> pixelStatus(const CZZimage* image, CPoint pointer);
// Line 6.
std::string magnificationStatus(bool calibrated, double magx, double magy);

// What line 2 (the dimension readout) is made from.
struct DimensionStatusInput {
    int32_t rubberBandKind = 0;
    CRect rubberBand; // client units
    int32_t zoomNum = 1, zoomDen = 1;
    MouseTool tool = MouseTool::select; // the shared mouse tool
    CRect roi;
    double area = 0.0;   // of the current dimension
    double length = 0.0; // used when the area is 0
    int32_t currentDim = -1;
    int32_t listIndex = 0;
    std::string listName;
    bool hasImage = false;
    int32_t imageWidth = 0, frameHeight = 0;
    bool calibrated = false;
    double magx = 1.0, magy = 1.0;
};
std::string dimensionStatus(const DimensionStatusInput& in);
