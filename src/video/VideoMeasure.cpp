#include "video/VideoMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/Kernels_PolylineSampler.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "shell/ResultDoc.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"
#include "video/DynaCapDoc.h"

namespace {

// Positions of the columns in a row, in the order title, units and the nine values.
const ResultColumnDesc kVelocityColumns[11] = {
    {9, 1, "filename", 40, 0, 0}, {10, 1, "units", 6, 0, 0},   {0, 1, "line", 5, 3, 0},
    {6, 1, "length", 8, 7, 2},    {1, 1, "diameter", 9, 7, 2}, {2, 1, "velocity", 9, 7, 0},
    {3, 1, "flow", 9, 7, 0},      {4, 1, "x", 6, 5, 1},        {5, 1, "y", 6, 5, 1},
    {7, 1, "av r", 10, 5, 2},     {8, 1, "%good", 10, 5, 1},
};

constexpr int32_t kDoubles = 8; // the element code of a trace of doubles

// Only the table's own mark is no value: a reversed velocity, and its flow, are negative.
bool measured(double v) {
    return std::isfinite(v) && v != kNotMeasured;
}

// The area of the frame the movie shows now, where its lines must lie to be read.
CRect shownFrame(const CZZimage& image) {
    CRect clip(0, 0, image.width(), image.frameheight());
    clip.OffsetRect(image.originX(), image.frameoriginy());
    return clip;
}

// Walks the frames first, first + 1, ... of the movie until it wraps or stops short of
// stop (-1: the end), calling visit(j, image) for each; the document ends on frame 0.
template <class Visit>
void walkFrames(CDynaCapDoc& doc, int32_t first, int32_t stop, int32_t limit, Visit visit) {
    CZZMovie* movie = doc.Movie();
    if (movie == nullptr || !doc.HasFrames()) return;
    movie->goToFrame(std::max(first, 0));
    for (int32_t j = 0; j < limit; ++j) {
        doc.UpdateCurrentImage();
        if (CZZimage* image = doc.GetImage(); image != nullptr && image->hasPixels()) visit(j, *image);
        if (movie->nextFrame(stop) == 0) break;
    }
    movie->firstFrame();
    doc.UpdateCurrentImage();
}

} // namespace

// ---------------------------------------------------------------------------
// The capillary measurement table

std::span<const ResultColumnDesc> velocityResultColumns() {
    return kVelocityColumns;
}

double capillaryFlow(double diameter, double velocity) {
    return std::numbers::pi * diameter * diameter * velocity * 0.25;
}

CResultRecord velocityLineRecord(const std::string& title, const std::string& units) {
    CResultRecord row;
    row.m_text1 = title;
    row.m_text2 = units;
    row.m_values.assign(kVelocityValues, kNotMeasured);
    return row;
}

void acceptVelocity(CResultRecord& row, double velocity, double correlation, double percentGood) {
    row.m_values.resize(kVelocityValues, kNotMeasured);
    row.m_values[vvVelocity] = velocity;
    const double diameter = row.m_values[vvDiameter];
    // A flow of exactly -1 is measured too: kept one ulp off the mark, as a velocity is.
    row.m_values[vvFlow] = measured(diameter) && measured(velocity)
                               ? linescan::StoredVelocity(capillaryFlow(diameter, velocity))
                               : kNotMeasured;
    row.m_values[vvCorrelation] = correlation;
    row.m_values[vvGood] = percentGood;
}

CResultRecord velocitySummaryRecord(const std::string& title, const std::string& units,
                                    std::span<const CResultRecord> rows) {
    CResultRecord summary;
    summary.m_text1 = title;
    summary.m_text2 = units;
    summary.m_values.assign(kVelocityValues, 0.0);
    double velocity = 0.0, flow = 0.0;
    int32_t velocities = 0, flows = 0;
    // The mean of the rows as they show, signs kept: a summary of magnitudes under negative
    // rows would report flow along lines that all saw it against them.
    for (const CResultRecord& row : rows) {
        if (row.m_values.size() < kVelocityValues) continue;
        if (measured(row.m_values[vvVelocity])) velocity += row.m_values[vvVelocity], ++velocities;
        if (measured(row.m_values[vvFlow])) flow += row.m_values[vvFlow], ++flows;
    }
    // A skipped line is no zero: it stays out of the means.
    // A mean that lands on the table's mark for no value is kept one ulp off it, as a row's is.
    summary.m_values[vvVelocity] =
        velocities > 0 ? linescan::StoredVelocity(velocity / velocities) : kNotMeasured;
    summary.m_values[vvFlow] = flows > 0 ? linescan::StoredVelocity(flow / flows) : kNotMeasured;
    return summary;
}

CResultRecord velocityTableRow(const CResultRecord& row) {
    CResultRecord shown = row;
    for (size_t v : {vvDiameter, vvVelocity, vvFlow, vvCorrelation, vvGood})
        if (v < shown.m_values.size() && shown.m_values[v] == kNotMeasured)
            shown.m_values[v] = std::numeric_limits<double>::quiet_NaN();
    return shown;
}

// ---------------------------------------------------------------------------
// Functional capillary density

CRect densityRegion(const CRect& roi, CSize image) {
    return roi.IsRectEmpty() ? CRect(0, 0, image.cx, image.cy) : roi;
}

double functionalCapillaryDensity(const CDimList& list, const CRect& region, double sx, double sy) {
    const double area = double(region.Width()) * double(region.Height()) * sx * sy;
    if (region.IsRectEmpty() || !(area > 0.0) || !std::isfinite(area)) return 0.0;
    return list.SumLengthInROI(region, false, sx, sy) * 1000.0 / area;
}

std::string densityText(double density) {
    char text[96];
    std::snprintf(text, sizeof text, "functional capillary density = %.1f ", density);
    return text;
}

// ---------------------------------------------------------------------------
// The flying spot

double flyingSpotDistance(double distance, double value, double fps, double length) {
    if (!(length > 0.0) || !(fps > 0.0) || !std::isfinite(length)) return 0.0;
    double d = value / fps + distance;
    if (!std::isfinite(d)) return 0.0;
    if (d > length) {
        d -= length;
        if (d > length) d = length;
    }
    return std::max(d, 0.0);
}

int32_t flyingSpotMaximum(double length, double fps) {
    const double m = length * fps * 0.5;
    if (!std::isfinite(m) || m <= 0.0) return 0;
    return int32_t(std::min(m, double(INT32_MAX)));
}

std::string flyingSpotChartName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    std::string name =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    name += " Flying spot velocity";
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

// ---------------------------------------------------------------------------
// Traces

std::unique_ptr<ZZTrace> secondsTrace(std::span<const double> values, double interval,
                                      const std::string& units, const std::string& name) {
    auto trace = std::make_unique<ZZTrace>(kDoubles, uint32_t(values.size()));
    if (trace->data == nullptr) return nullptr;
    trace->sampleInterval = interval;
    trace->xUnits = "secs";
    trace->yUnits = units;
    trace->name = name;
    for (size_t j = 0; j < values.size(); ++j)
        trace->data->set(uint32_t(j), values[j]);
    return trace;
}

// ---------------------------------------------------------------------------
// Width versus time

std::vector<std::vector<double>> widthsVsTime(CDynaCapDoc& doc, std::span<const CDim* const> lines,
                                              const WidthVsTimeParams& params) {
    CZZMovie* movie = doc.Movie();
    if (movie == nullptr || !doc.HasFrames() || lines.empty()) return {};
    const int32_t frames = movie->frameCount();
    std::vector<std::vector<double>> widths(lines.size(), std::vector<double>(size_t(frames), 0.0));

    movie->firstFrame();
    doc.UpdateCurrentImage();
    const CZZimage* first = doc.GetImage();
    if (first == nullptr || !first->hasPixels()) return widths;
    std::vector<std::unique_ptr<CPixelOffsetList>> offsets;
    for (const CDim* line : lines) {
        offsets.push_back(std::make_unique<CPixelOffsetList>());
        CPolylineSampler sampler;
        if (line != nullptr) sampler.build(line, 0, first, offsets.back().get(), 1.0);
    }

    Cubyte1Vect profile;
    walkFrames(doc, params.first, params.last, frames, [&](int32_t j, const CZZimage& image) {
        const CRect clip = shownFrame(image);
        for (size_t i = 0; i < lines.size(); ++i) {
            const CDim* line = lines[i];
            if (line == nullptr || !line->IsInRect(clip)) {
                widths[i][size_t(j)] = -1.0;
                continue;
            }
            const CPixelOffsetList& list = *offsets[i];
            if (list.count <= 0) continue;
            if (profile.count != uint32_t(list.count))
                profile = Cubyte1Vect(uint32_t(list.count), uint16_t(1));
            image.sampleinto(&list, &profile);
            const ProfileBand band = profileBand(profile, params.settings);
            widths[i][size_t(j)] = band.width > 0 ? calibratedWidth(band.width, *line, params.sx, params.sy)
                                                  : double(band.width);
        }
    });
    return widths;
}

// ---------------------------------------------------------------------------
// Velocity per line

FrameSpan velocityFrames(int32_t firstSelected, int32_t lastSelected, int32_t movieFrames,
                         int32_t documentFrames) {
    const int32_t first = std::max(firstSelected, 0);
    // Frames past the movie's end would be rows never filled yet measured.
    const int32_t last = lastSelected < 0 ? movieFrames : std::min(lastSelected, movieFrames);
    const int64_t n = int64_t(last) - first;
    if (n > documentFrames || n < 1) return {0, std::clamp(documentFrames, 0, std::max(movieFrames, 0))};
    return {first, int32_t(n)};
}

std::vector<LineScanBand> lineScanBands(CDynaCapDoc& doc, std::span<const CDim* const> lines, FrameSpan span,
                                        double aspect) {
    std::vector<LineScanBand> bands(lines.size());
    CZZMovie* movie = doc.Movie();
    if (movie == nullptr || !doc.HasFrames() || span.count < 1) return bands;
    doc.UpdateCurrentImage();
    const CZZimage* now = doc.GetImage();
    if (now == nullptr || !now->hasPixels()) return bands;
    std::vector<std::unique_ptr<CPixelOffsetList>> offsets;
    for (size_t i = 0; i < lines.size(); ++i) {
        offsets.push_back(std::make_unique<CPixelOffsetList>());
        if (lines[i] == nullptr) continue;
        CPolylineSampler sampler;
        sampler.build(lines[i], 0, now, offsets.back().get(), aspect);
        const int32_t points = std::max(offsets.back()->count, 0);
        const int32_t lineWidth = std::max(offsets.back()->perEntry, 1);
        // A line the sampler left out has no band; the scan refuses a row wider than it
        // takes anyway, and sizing its band first could ask for gigabytes.
        if (points < 1 || int64_t(points) * lineWidth > kMaxScanRowWidth) continue;
        LineScanBand& band = bands[i];
        band.points = points;
        band.lineWidth = lineWidth;
        band.rows = span.count;
        band.values.assign(size_t(band.points) * size_t(band.lineWidth) * size_t(span.count), 0);
    }
    Cubyte2Vect row;
    walkFrames(doc, span.first, span.first + span.count, span.count, [&](int32_t j, const CZZimage& image) {
        for (size_t i = 0; i < lines.size(); ++i) {
            LineScanBand& band = bands[i];
            const size_t width = size_t(band.points) * size_t(band.lineWidth);
            if (width == 0) continue;
            if (row.count != uint32_t(width)) row = Cubyte2Vect(uint32_t(width), uint16_t(1));
            std::fill_n(static_cast<uint16_t*>(row.getAddress(0)), width, uint16_t(0));
            image.samplepointsinto(offsets[i].get(), &row);
            const auto* src = static_cast<const uint16_t*>(row.getAddress(0));
            std::copy_n(src, width, band.values.begin() + ptrdiff_t(size_t(j) * width));
        }
    });
    return bands;
}
