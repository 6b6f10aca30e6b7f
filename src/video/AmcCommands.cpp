/*
 * Helpers for the movement correction: a centred default reference region, regions with frame
 * numbers taken from a dimension list, range checks of the settings, the cap on binning steps, and
 * appending offsets to a text file. amcSettingsProblem checks the stored state, while the
 * parameter dialog copies the state into its fields with takeFrom, checks them with validate and
 * writes them back with giveTo. Both checks share outside, which reports only the first value out
 * of bounds.
 */
#include "video/AmcCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagecore/Movie.h"
#include "imagedoc/DimList.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"

CRect defaultAmcRegion(int32_t width, int32_t frameHeight, double refPercent) {
    const double ref = refPercent * 0.01;
    // With width 640, frameHeight 480 and refPercent 50, w = 320 and h = 240, so the region is
    // (160, 120, 480, 360), centred in the frame.
    const int32_t w = int32_t(std::trunc(width * ref));
    const int32_t h = int32_t(std::trunc(frameHeight * ref));
    const int32_t x0 = (width - w) / 2;
    const int32_t y0 = (frameHeight - h) / 2;
    return CRect(x0, y0, x0 + w, y0 + h);
}

AmcRegions amcRegionsFromList(const CDimList& list) {
    AmcRegions out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const CDim* item = list.GetAt(i);
        // Items with fewer than two points are skipped, so rects and frames stay paired, index for
        // index.
        if (item == nullptr || item->pointCount() < 2) continue;
        CPoint a, b;
        item->GetPoint(0, &a);
        item->GetPoint(1, &b);
        // Taking min and max normalises the rectangle, whichever corner was drawn first.
        out.rects.emplace_back(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                               std::max(a.y, b.y));
        // A label that is not a number gives frame 0.
        out.frames.push_back(std::atoi(item->label.c_str()));
    }
    return out;
}

namespace {

bool within(double v, double lo, double hi) {
    // The bounds are inclusive, and NaN and infinities never pass.
    return std::isfinite(v) && v >= lo && v <= hi;
}

struct Bound {
    const char* name;
    double value, lo, hi;
};

std::optional<std::string> outside(std::initializer_list<Bound> bounds) {
    for (const Bound& b : bounds)
        if (!within(b.value, b.lo, b.hi)) {
            // snprintf cuts a message that would not fit the 160 bytes.
            char text[160];
            std::snprintf(text, sizeof text, "The movement correction %s must lie between %g and %g.", b.name,
                          b.lo, b.hi);
            return std::string(text);
        }
    return std::nullopt;
}

} // namespace

std::optional<std::string> amcSettingsProblem(const CAmcState& s) {
    // The limit of the fast methods is copied into limit as a run starts: both must do.
    return outside({{"range", s.range, 1, 100},
                    {"resolution", double(s.resolution), 1, 100},
                    {"step", double(s.step), 1, 100},
                    {"window", s.window, 5, 100},
                    {"limit", s.limit, 1, 100},
                    {"limit of the fast methods", s.amclimit2, 1, 100},
                    {"method", double(s.method), 0, 2},
                    {"low pass window", double(s.lowpass), 0, 51},
                    {"region mode", double(s.regionMode), 0, 2},
                    {"rms error threshold", s.threshold, 0, 10000},
                    {"threshold factor", s.factor, 0, 1000},
                    {"reference image", double(s.basemethod), 0, 2},
                    {"reference window", s.ref, 10, 90}});
}

void CAmcParametersDlg::takeFrom(const CAmcState& s) {
    // The double settings are truncated toward zero here, so a range of 12.7 shows as 12.
    m_range = int32_t(s.range);
    m_resolution = s.resolution;
    m_step = s.step;
    m_window = int32_t(s.window);
    m_limit = int32_t(s.limit);
    m_method = s.method;
    m_lowpass = s.lowpass;
    m_regionMode = s.regionMode;
    m_threshold = s.threshold;
    m_basemethod = s.basemethod;
    m_ref = s.ref;
    // Any nonzero flag becomes true.
    m_restart = s.restart != 0;
    m_autothreshold = s.autothreshold != 0;
    m_showProgress = s.showProgress != 0;
}

void CAmcParametersDlg::giveTo(CAmcState& s) const {
    // amclimit2 and factor are not written, so they keep their stored values.
    s.range = m_range;
    s.resolution = m_resolution;
    s.step = m_step;
    s.window = m_window;
    s.limit = m_limit;
    s.method = m_method;
    s.lowpass = m_lowpass;
    s.regionMode = m_regionMode;
    s.threshold = m_threshold;
    s.basemethod = m_basemethod;
    s.ref = m_ref;
    s.restart = m_restart ? 1 : 0;
    s.autothreshold = m_autothreshold ? 1 : 0;
    s.showProgress = m_showProgress ? 1 : 0;
}

std::optional<std::string> CAmcParametersDlg::validate() const {
    // The same bounds as amcSettingsProblem, less the two values the dialog lacks.
    return outside({{"range", double(m_range), 1, 100},
                    {"resolution", double(m_resolution), 1, 100},
                    {"step", double(m_step), 1, 100},
                    {"window", double(m_window), 5, 100},
                    {"limit", double(m_limit), 1, 100},
                    {"method", double(m_method), 0, 2},
                    {"low pass window", double(m_lowpass), 0, 51},
                    {"region mode", double(m_regionMode), 0, 2},
                    {"rms error threshold", m_threshold, 0, 10000},
                    {"reference image", double(m_basemethod), 0, 2},
                    {"reference window", m_ref, 10, 90}});
}

int32_t boundedBinSteps(int32_t requested, int32_t width, int32_t height) {
    // Counts how many times both sides can be halved and still stay at least kMinCorrelationSide;
    // the cap of 30 keeps the shift below the width of the type.
    int32_t most = 0;
    while (most < 30 && (width >> (most + 1)) >= kMinCorrelationSide &&
           (height >> (most + 1)) >= kMinCorrelationSide)
        ++most;
    // A negative request becomes 0 and a larger one the most steps allowed.
    return std::clamp(requested, 0, most);
}

bool appendOffsetsExport(CZZMovie& movie, const std::string& path, int32_t first, int32_t last, double magx,
                         double magy, std::string* why) {
    std::string old;
    const FileReadResult read = readRegularFile(path, old);
    // A missing file counts as empty; any other read failure returns its reason through why.
    if (!read.ok() && read.status != FileReadResult::Status::missing) {
        *why = read.reason();
        return false;
    }
    // The whole file is rewritten as the old text followed by the new offsets.
    const std::string text = old + movie.offsetsText(first, last, magx, magy);
    FileReplacement file(path);
    if (!file.create() || !file.write(text.data(), text.size()) || !file.commit()) {
        *why = file.error();
        return false;
    }
    return true;
}
