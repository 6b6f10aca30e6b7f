#pragma once
// The mouse tools of the image views. The numbers are those the cursor resources follow
// (3796 + tool from pan on); a button-down under any other number goes back to select.

#include <cstdint>

enum class MouseTool : int32_t {
    select = 0,        // select and drag dimensions, move the ROI
    dragDimension = 1, // set by a button-down on a dimension
    pan = 4,
    roi = 5,      // draw the ROI
    moveRoi = 6,  // set by a button-down inside the ROI
    origin = 7,   // the measurement origin
    counting = 8, // counting points
    lines = 9,    // two-point lines
    polylines = 10,
    freehandLines = 11,
    crosshair = 12, // the target
    circles = 13,
    polygons = 14,
    freehandAreas = 15,
    trace = 16,      // trace capillaries
    rectangles = 18, // dust-mask and movement-region rectangles
};
