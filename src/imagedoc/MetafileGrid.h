#pragma once
// A measurement grid drawn from a Windows metafile (".wmf"): the Chalkley grid in the
// program folder or the user's own. Only what a grid picture is made of is read: the
// window, pens and brushes, lines, polylines, polygons, rectangles, ellipses and
// pixels; other records are passed over. The file comes from disk: every size and count
// is checked against the bytes that hold it, and a damaged file gives no grid.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Geometry.h"

struct MetafileShape {
    enum Kind { polyline, polygon, rectangle, ellipse, pixel };
    Kind kind = polyline;
    std::vector<CPoint> points; // rectangle and ellipse: the two corners
    bool outlined = true;       // drawn with the pen
    COLORREF pen = 0;
    bool filled = false; // polygon, rectangle, ellipse: filled with the brush
    COLORREF brush = 0xFFFFFF;
};

class MetafileGrid {
public:
    // A grid picture is small; anything larger is not one.
    static constexpr size_t kMaxBytes = size_t(4) << 20;
    static constexpr size_t kHeaderBytes = 18;

    // The picture in the bytes of a standard (not placeable) metafile; nullopt, with the
    // reason in *why, when they hold none.
    static std::optional<MetafileGrid> Read(const uint8_t* data, size_t size, std::string* why);
    // Reads the file: its header first, then as many bytes as the header's size field says.
    static std::optional<MetafileGrid> Load(const std::string& path, std::string* why);

    // The largest centred square of a w x h image, where the grid is played.
    static CRect TargetSquare(int32_t w, int32_t h);
    // A picture point in the target rectangle.
    void Map(CPoint p, const CRect& target, double* x, double* y) const;

    CRect frame; // the window the picture was drawn in, else the bounds of its points
    std::vector<MetafileShape> shapes;
};
