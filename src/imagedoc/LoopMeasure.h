#pragma once
// Nailfold loop measurement: each loop is marked by a line from inside the loop up
// across its apex. Along the line the apex width, across it (two lines at right angles
// from its first point) the widths of the two limbs; the outlines go to the Nailfold
// list, a straight line is fitted through the loop positions, and the rows of
// "Nailfold Capillary loop measurements" come back for the table.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shell/ResultDoc.h"

class CDim;
class CDimList;

// Least squares y on x over n points. 0 on success; 1 when the x values do not spread
// (slope, intercept and r are then 0). r (when wanted) is the correlation coefficient,
// 0 when the y values do not spread either.
int LinearFit(int n, const double* x, const double* y, double* slope, double* intercept, double* r);

struct LoopMeasureInput {
    std::string title;
    std::string units;
    double sx = 1.0, sy = 1.0; // units per pixel
    int32_t imageWidth = 0;    // 0: no image, no fitted line
};

// One width measurement across line: as measureCapillaryWidth (CapillaryWidth.h), with
// the quiet flag chosen by the caller.
using LoopWidthMeasurer =
    std::function<int32_t(const CDim& line, std::string* text, double* width, int32_t* left, int32_t* right)>;

class LoopMeasure {
public:
    static constexpr int32_t kValues = 10; // columns 2 to 11 of a row

    LoopMeasure(LoopMeasureInput input, LoopWidthMeasurer measure);

    // Measures the items of lines at indices, in that order, each made the current item
    // and relabelled with its widths; outlines is emptied and gets a polygon per loop, the
    // line through the loop positions and the fitted line. Returns a row per loop and
    // the summary row last. Each loop row goes to onRow as soon as it is measured.
    std::vector<CResultRecord> run(CDimList& lines, std::span<const int32_t> indices, CDimList& outlines,
                                   const std::function<void(const CResultRecord&)>& onRow = {}) const;

    // The twelve columns of the table.
    static std::span<const ResultColumnDesc> resultColumns();

private:
    LoopMeasureInput m_input;
    LoopWidthMeasurer m_measure;
};
