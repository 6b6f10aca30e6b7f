/*
 * Computes what an image view shows in its companion windows. The grey-level profile takes two
 * steps: sampleProfile lists the line's pixels into a caller-kept ProfileSampling and sizes the
 * chart's trace, then fillProfile reads the image at those offsets into that trace. The histogram
 * works the same way: prepareHistogram once, then fillHistogram after each change. The vignette
 * check samples two diagonals and reduces each profile to ProfileStats. It formats both into one
 * CSV row and appends the row by rewriting the whole log file.
 */
#include "imagedoc/ImageReadouts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <locale>
#include <sstream>

#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ZDimDoc.h"
#include "platform/base/Csv.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"
#include "platform/framework/Document.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"
#include "signal/CdataVect.h"

void forgetChartSource(Registrations& registered, const CView* view) {
    // Both charts are checked, since one view may feed either; a null view matches nothing, so no
    // chart's source is cleared for it.
    for (ILiveChart* chart : {registered.greyLevelChart, registered.histogramChart})
        if (chart != nullptr && view != nullptr && chart->sourceView() == view) chart->ForgetSourceView();
}

// ---------------------------------------------------------------------------
// The grey-level profile

int32_t sampleProfile(ILiveChart& chart, const ProfileRequest& request, const CDim& line,
                      ProfileSampling& p) {
    if (request.image == nullptr) return 0;
    // An uncalibrated or damaged scale samples the line in pixels.
    const double aspect = request.sx / request.sy;
    // The chart's x spacing per sample: sx 0.5 gives 0.5 units a sample, while 0, a negative value
    // or NaN gives 1.
    const double step = std::isfinite(request.sx) && request.sx > 0.0 ? request.sx : 1.0;
    // A line the sampler refuses (no length) would otherwise leave the last line's pixels listed.
    p.offsets.count = 0;
    p.sampler.build(&line, 0, request.image, &p.offsets,
                    std::isfinite(aspect) && aspect > 0.0 ? aspect : 1.0);
    int32_t n = p.offsets.count;
    if (n <= 0) return 0;
    // PrepareTrace may lower n to what the chart holds, so the listed count is kept here to
    // compare against.
    const int32_t wanted = n;
    // A null trace means the chart took nothing; returning 0 tells the caller not to fill, and the
    // offsets stay listed.
    if (chart.PrepareTrace(request.view, &n, step, request.units, request.title + " line", SAMPLE_U8,
                           "level") == nullptr)
        return 0;
    // The chart may hold fewer samples than the line has; the rest are not read.
    if (n < wanted) p.offsets.count = std::max(n, 0);
    return p.offsets.count;
}

bool fillProfile(ILiveChart& chart, const CZZimage& image, const CPixelOffsetList& offsets) {
    CdataVect* data = chart.GetTraceData();
    if (data == nullptr) return false;
    // Reads the image at each listed offset into the trace; sampleProfile cut the list to the
    // trace's length for this.
    image.sampleinto(&offsets, data);
    chart.chartDocument().UpdateAllViews(nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// The histogram

void prepareHistogram(ILiveChart& chart, CView* view, const std::string& title) {
    // n is passed by address so PrepareTrace can change it; nothing is checked here, because
    // fillHistogram checks that the trace holds 256 counts.
    int32_t n = kHistogramBins;
    chart.PrepareTrace(view, &n, 1.0, "level", title, SAMPLE_U32, "n");
    // A freshly prepared trace is not counted as an unsaved change of the chart's document.
    chart.chartDocument().SetModifiedFlag(false);
}

bool fillHistogram(ILiveChart& chart, const CZZimage& image, CRect roi) {
    CdataVect* data = chart.GetTraceData();
    if (data == nullptr || data->count < uint32_t(kHistogramBins)) return false;
    std::array<int32_t, kHistogramBins> counts{};
    image.histogram(roi, counts);
    for (int32_t i = 0; i < kHistogramBins; ++i)
        data->set(uint32_t(i), uint32_t(counts[size_t(i)]));
    chart.chartDocument().UpdateAllViews(nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Status line 3

std::string focusStatus(double focus) {
    char text[64];
    // %5.1f pads the value to five characters: focus 3.14159 gives "focus=  3.1".
    std::snprintf(text, sizeof text, "focus=%5.1f", focus);
    return text;
}

// ---------------------------------------------------------------------------
// The vignette check

std::array<ImageLine, 2> vignetteDiagonals(int32_t width, int32_t frameHeight) {
    // With width 640 and frameHeight 480 the first line runs from (5,475) to (635,5) and the
    // second from (5,5) to (635,475).
    return {{{CPoint(5, frameHeight - 5), CPoint(width - 5, 5)},
             {CPoint(5, 5), CPoint(width - 5, frameHeight - 5)}}};
}

ProfileStats profileStats(const CdataVect* data) {
    ProfileStats s;
    if (data == nullptr || data->count == 0) return s;
    // getStats leaves a bound it never moved as it was: NaN marks it missing.
    double mean = 0.0, min = std::nan(""), max = std::nan("");
    // A non-positive return means no statistics, so the mean is left missing along with both
    // bounds.
    if (data->getStats(&mean, &min, &max, 0, 0) <= 0) return s;
    s.mean = mean;
    if (!std::isnan(min)) s.min = min;
    if (!std::isnan(max)) s.max = max;
    return s;
}

namespace {

void putValue(std::ostream& out, const std::optional<double>& v) {
    if (v) out << *v;
}

void putStats(std::ostream& out, const ProfileStats& s) {
    putValue(out, s.mean);
    out << ',';
    putValue(out, s.min);
    out << ',';
    putValue(out, s.max);
    out << ',';
    // The minimum as a percentage of the maximum: min 40 and max 200 give 20. The comma after this
    // last field comes from vignetteRow.
    if (s.min && s.max && *s.max != 0.0) out << *s.min * 100.0 / *s.max;
}

} // namespace

std::string vignetteRow(const VignetteRowInput& in) {
    std::ostringstream row;
    // The classic locale keeps a '.' as the decimal point, so a user locale that writes decimal
    // commas cannot split a number across CSV fields.
    row.imbue(std::locale::classic());
    row << csvField(in.file) << ',' << csvField(in.device) << ',';
    putStats(row, in.first);
    row << ',';
    putStats(row, in.second);
    row << ',' << in.captured << ',' << in.now;
    return row.str();
}

std::string vignetteLogPath(const std::string& recordFolder) {
    std::string dir = recordFolder;
    // An empty folder gives a bare name, which resolves against the working folder.
    if (dir.empty()) return "vignette.csv";
    // Either slash counts as a separator: "rec" becomes "rec/vignette.csv", and "rec\" becomes
    // "rec\vignette.csv".
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + "vignette.csv";
}

bool appendVignetteRow(const std::string& path, const std::string& row) {
    std::string bytes;
    // The whole file is read because it is written back whole with the row added at the end.
    const FileReadResult read = readRegularFile(path, bytes);
    if (!read.ok() && read.status != FileReadResult::Status::missing) {
        // Rewriting a file we cannot read would lose its rows.
        LogPrintf("vignette check: %s could not be read: %s\n", path.c_str(), read.reason().c_str());
        return false;
    }
    // Only a missing file gets the header line; an existing file's bytes are kept as they are.
    if (read.status == FileReadResult::Status::missing) bytes = std::string(kVignetteHeader) + "\r\n";
    bytes += row;
    bytes += "\r\n";
    FileReplacement file(path);
    // create, write and commit must each succeed in turn; the first failure skips the rest, and
    // its error is logged.
    if (!file.create() || !file.write(bytes.data(), bytes.size()) || !file.commit()) {
        LogPrintf("vignette check: %s could not be written: %s\n", path.c_str(), file.error().c_str());
        return false;
    }
    return true;
}
