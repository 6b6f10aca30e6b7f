#pragma once
// A window's placement as Windows' WINDOWPLACEMENT holds it, kept in the
// settings file in a section named after the view's class.

#include <optional>
#include <span>
#include <string>

#include "platform/framework/Geometry.h"

class CDocument;

struct WindowPlacement {
    enum : int { SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

    int showcmd = SW_SHOWNORMAL;
    int minx = 0, miny = 0; // position when minimised
    int maxx = 0, maxy = 0; // position when maximised
    // The normal (restored) rectangle in the parent's client coordinates; right and bottom exclusive.
    int left = 0, top = 0, right = 0, bottom = 0;

    CRect normalRect() const { return {left, top, right, bottom}; }
    void setNormalRect(const CRect& r) {
        left = r.left;
        top = r.top;
        right = r.right;
        bottom = r.bottom;
    }
    bool operator==(const WindowPlacement&) const = default;

    // From theProfile; nullopt when the section holds none of the keys. Keys
    // missing beside others take their values from defaults.
    static std::optional<WindowPlacement> load(const std::string& section, const WindowPlacement& defaults);
    static std::optional<WindowPlacement> load(const std::string& section);
    // Writes all nine keys; false, after the store has logged and reported why, at the first
    // that could not be written.
    bool save(const std::string& section) const;
};

// Where a new window whose corner was asked for at `wanted` goes so that it does not
// hide a window already open at that place: down and to the right by `step` until no
// corner in `taken` lies within a step of its own. It goes as far as its right and
// bottom edges stay in the area, and a window too large for that half the way from
// `wanted` to the area's far edges (at least one step); when every such place is taken
// it keeps `wanted`.
CPoint cascadePosition(CPoint wanted, CSize size, std::span<const CPoint> taken, CSize area, int step);

// `r` moved and cut so that it lies wholly in an area of the given size at (0, 0): no larger
// than the area, and moved back in across an edge it reaches past.
CRect fitInside(const CRect& r, CSize area);

// Where a child window asked for at `r` opens: inside the area (`fitInside`), then down and
// across off the corners in `taken` (`cascadePosition`), cut at the area's far edges where
// that move takes it past them. Every child window of the MDI area is placed by this.
CRect placeInArea(const CRect& r, std::span<const CPoint> taken, CSize area, int step);

// The document's first window in its normal show state and active, over the window that
// asked (a window only raised behind the active one keeps that one's menus and keys);
// nothing for a document without a window.
void bringForward(CDocument& doc);
