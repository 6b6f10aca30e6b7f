#include "imagedoc/LoopMeasure.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "imagedoc/DimMath.h"

namespace {

const ResultColumnDesc kLoopColumns[12] = {
    {0, 1, "filename", 20, 0, 0},    {1, 1, "units", 6, 0, 0},       {2, 1, "line", 5, 5, 0},
    {3, 1, "apex width", 10, 7, 1},  {4, 1, "loop width", 10, 7, 1}, {5, 1, "left width", 10, 7, 1},
    {6, 1, "right width", 10, 7, 1}, {7, 1, "x", 8, 7, 2},           {8, 1, "y", 8, 7, 2},
    {9, 1, "density", 8, 7, 2},      {10, 1, "fit", 8, 7, 3},        {11, 1, "cord", 8, 7, 2},
};

// Indices into a row's values.
enum : size_t { vLine, vApex, vLoop, vLeft, vRight, vX, vY, vDensity, vFit, vCord };

// A sum and how many values went into it; the mean of nothing is 0.
struct Mean {
    double sum = 0.0;
    int32_t count = 0;
    void add(double v) {
        sum += v;
        ++count;
    }
    double value() const { return count > 0 ? sum / count : 0.0; }
};

struct LoopPosition {
    double x = 0.0, y = 0.0; // the apex band's centre
    int32_t number = 0;      // the loop's number, in the order measured
};

} // namespace

int LinearFit(int n, const double* x, const double* y, double* slope, double* intercept, double* r) {
    auto fail = [&] {
        *slope = *intercept = 0.0;
        if (r != nullptr) *r = 0.0;
        return 1;
    };
    if (n <= 0 || x == nullptr || y == nullptr) return fail();
    double Sx = 0.0, Sxx = 0.0;
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < n; ++i) {
        Sx += x[i];
        Sxx += x[i] * x[i];
        mx += x[i];
        my += y[i];
    }
    const double D = n * Sxx - Sx * Sx;
    mx /= n;
    my /= n;
    // Centred sums: the same fit, without the cancellation of the raw ones.
    double cxx = 0.0, cyy = 0.0, cxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        cxx += dx * dx;
        cyy += dy * dy;
        cxy += dx * dy;
    }
    if (D == 0.0 || !(cxx > 0.0)) return fail();
    *slope = cxy / cxx;
    *intercept = my - *slope * mx;
    if (r != nullptr) *r = cyy > 0.0 ? std::clamp(cxy / std::sqrt(cxx * cyy), -1.0, 1.0) : 0.0;
    return 0;
}

LoopMeasure::LoopMeasure(LoopMeasureInput input, LoopWidthMeasurer measure)
    : m_input(std::move(input)), m_measure(std::move(measure)) {}

std::span<const ResultColumnDesc> LoopMeasure::resultColumns() {
    return kLoopColumns;
}

namespace {

// The widths measured, for the summary row.
struct LoopMeans {
    Mean apex, loop, left, right;
};

// Measures the two limbs across the perpendiculars of a measurable line into record and
// closes the loop's outline with their outer edges.
void measureLimbs(CDim& line, const LoopWidthMeasurer& measure, double sx, double sy, double pixelLength,
                  CDimList& outlines, int32_t outline, CResultRecord& record, LoopMeans& means) {
    CDimLine a, b;
    line.MakePerpendiculars(&a, &b);
    a.width = b.width = line.width;
    a.Recalc();
    b.Recalc();
    double width = 0.0;
    int32_t left = 0, rightA = 0, rightB = 0;
    std::string text;
    if (measure(a, &text, &width, &left, &rightA) > 0) {
        line.label += text + "\n";
        record.m_values[vLeft] = width;
        means.left.add(width);
    } else {
        record.m_values[vLeft] = 0.0;
    }
    text.clear();
    width = 0.0;
    if (measure(b, &text, &width, &left, &rightB) > 0) {
        line.label += text;
        record.m_values[vRight] = width;
        means.right.add(width);
    } else {
        record.m_values[vRight] = 0.0;
    }
    // The outer edges of the two limbs, in the units of the line. Whole pixels, not
    // whole units: in mm every loop would be 0 wide.
    const double scale = pixelLength > 0.0 ? line.GetLength(sx, sy) / pixelLength : 0.0;
    const double loopPixels = std::fabs(double(rightA) + rightB);
    record.m_values[vLoop] = loopPixels * scale;
    if (outline >= 0) {
        CPoint ea, eb;
        a.GetPointAtDistance(rightA, &ea);
        b.GetPointAtDistance(rightB, &eb);
        CDim* polygon = outlines.GetAt(outline);
        polygon->AddPoint(ea);
        polygon->AddPoint(eb);
        polygon->Recalc();
    }
    // A loop no more than a pixel across was not found.
    if (loopPixels > 1.0) means.loop.add(record.m_values[vLoop]);
}

// Measures one loop's line into record, relabels the line and adds the loop's outline;
// gives back the loop's position.
CPoint measureLoop(CDim& line, const LoopWidthMeasurer& measure, double sx, double sy, CDimList& outlines,
                   CResultRecord& record, LoopMeans& means) {
    line.label.clear();
    std::string text;
    const bool measurable = line.pointCount() >= 2;
    const double pixelLength = line.GetLength(1.0, 1.0);

    CPoint p, q;
    if (measurable) {
        double width = 0.0;
        int32_t left = 0, right = 0;
        if (measure(line, &text, &width, &left, &right) > 0) {
            line.label = "w=" + text + "\n";
            record.m_values[vApex] = width;
            means.apex.add(width);
        } else {
            record.m_values[vApex] = 0.0;
        }
        line.GetPointAtDistance(right, &p);
        line.GetPointAtFraction(pixelLength > 0.0 ? (left + right) / (2.0 * pixelLength) : 0.0, &q);
    } else {
        line.GetPoint(0, &p);
        q = p;
        record.m_values[vApex] = 0.0;
    }
    const int32_t outline = outlines.AddNew(p, CDimList::polygon);
    record.m_values[vX] = q.x;
    record.m_values[vY] = q.y;

    if (measurable)
        measureLimbs(line, measure, sx, sy, pixelLength, outlines, outline, record, means);
    else
        record.m_values[vLoop] = record.m_values[vLeft] = record.m_values[vRight] = 0.0;
    return q;
}

// The line through the loops from left to right, added to outlines; gives back its length.
double addPositionLine(const std::vector<LoopPosition>& sorted, CDimList& outlines) {
    if (sorted.empty()) return 0.0;
    const auto pixel = [](const LoopPosition& l) {
        return CPoint(dimmath::truncated(l.x), dimmath::truncated(l.y));
    };
    const int32_t through = outlines.AddNew(pixel(sorted.front()), CDimList::loopLine);
    if (through < 0) return 0.0;
    CDim* positionLine = outlines.GetAt(through);
    for (size_t i = 1; i < sorted.size(); ++i)
        positionLine->AddPoint(pixel(sorted[i]));
    positionLine->Recalc();
    return positionLine->GetLength(1.0, 1.0);
}

// The fit through the loops' positions into the summary record (its line added to outlines).
void fitLoops(const std::vector<LoopPosition>& loops, const LoopMeasureInput& input, CDimList& outlines,
              CResultRecord& record) {
    const double sx = input.sx, sy = input.sy;
    // Every loop measured has its position, so the fit and the density count the same loops.
    std::vector<double> xs, ys;
    for (const LoopPosition& l : loops) {
        xs.push_back(l.x);
        ys.push_back(l.y);
    }
    double slope = 0.0, intercept = 0.0, r = 0.0;
    const bool fitted = LinearFit(int(loops.size()), xs.data(), ys.data(), &slope, &intercept, &r) == 0;
    record.m_values[vDensity] = 0.0;
    if (fitted && input.imageWidth > 0) {
        const double w = input.imageWidth;
        const double y1 = slope * w + intercept;
        const double length = std::hypot(w * sx, (y1 - intercept) * sy);
        if (length > 0.0) record.m_values[vDensity] = double(loops.size()) * 1000.0 / length;
        const int32_t fit = outlines.AddNew(CPoint(0, dimmath::truncated(intercept)), CDimList::line);
        if (fit >= 0) outlines.GetAt(fit)->AddPoint(CPoint(input.imageWidth, dimmath::truncated(y1)));
    }
    record.m_values[vX] = slope;
    record.m_values[vY] = intercept;
    record.m_values[vFit] = r * r;
}

} // namespace

std::vector<CResultRecord> LoopMeasure::run(CDimList& lines, std::span<const int32_t> indices,
                                            CDimList& outlines,
                                            const std::function<void(const CResultRecord&)>& onRow) const {
    // The outlines replace what their list holds.
    if (&lines == &outlines) return {};
    CResultRecord record;
    record.m_text1 = m_input.title;
    record.m_text2 = m_input.units;
    record.m_values.assign(kValues, 0.0);
    std::vector<CResultRecord> rows;
    outlines.RemoveAll();
    LoopMeans means;
    std::vector<LoopPosition> loops;

    for (const int32_t index : indices) {
        lines.current = index;
        record.m_values[vLine] = index + 1;
        const CPoint q =
            measureLoop(*lines.GetAt(index), m_measure, m_input.sx, m_input.sy, outlines, record, means);
        loops.push_back({double(q.x), double(q.y), int32_t(loops.size())});
        rows.push_back(record);
        if (onRow) onRow(record);
    }

    // The loops from left to right; loops at one x keep the order they were measured in.
    std::vector<LoopPosition> sorted = loops;
    std::stable_sort(sorted.begin(), sorted.end(), [](const LoopPosition& l, const LoopPosition& r) {
        return int32_t(l.x) < int32_t(r.x);
    });
    const double positionLineLength = addPositionLine(sorted, outlines);

    const int32_t k = int32_t(indices.size());
    record.m_values[vLine] = k;
    record.m_values[vApex] = means.apex.value();
    record.m_values[vLoop] = means.loop.value();
    record.m_values[vLeft] = means.left.value();
    record.m_values[vRight] = means.right.value();
    fitLoops(loops, m_input, outlines, record);

    record.m_values[vCord] = 0.0;
    if (!sorted.empty() && positionLineLength > 0.0) {
        // x as the position line was sorted by, y of the same loop.
        const LoopPosition& first = sorted.front();
        const LoopPosition& last = sorted.back();
        const double chord = std::hypot(double(int32_t(last.x)) - int32_t(first.x),
                                        loops[size_t(last.number)].y - loops[size_t(first.number)].y);
        record.m_values[vCord] = chord / positionLineLength;
    }
    rows.push_back(record);
    return rows;
}
