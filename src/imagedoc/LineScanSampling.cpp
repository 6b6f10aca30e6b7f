/*
 * Feeds a live line scan from the image document. Setup sizes the scan from the current list's
 * measuring line or lines, or from the ROI when the list is empty; Sample then adds rows, taken
 * along the prebuilt point lists or across the ROI. Setup works only when the scan is unowned or
 * this view's, and Sample only for the scan's owner. Sample reads the point lists that Setup
 * built, so a changed dimension needs a new Setup before the samples follow it. LineScanFrameFeed
 * turns the frame's field counter into the number of fields that went by.
 */
#include "imagedoc/LineScanSampling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ZBasicDoc.h"
#include "shell/Neighbours.h"
#include "signal/Cubyte2Vect.h"

namespace {

// Caps the fields counted between two samples, so a long stall skips at most 50 fields' worth of
// rows.
constexpr int kMaxFields = 50;

bool ownsOrFree(const ILiveLineScan* scan, const CView* view) {
    return scan->lineScanOwner() == nullptr || scan->lineScanOwner() == view;
}

} // namespace

// An empty list sets both indexes to -1 and returns false, which sends Setup to the ROI. A first
// index out of range becomes 0, and a second becomes 1; with a single item the second is -1.
bool ValidateMeasuringLines(int32_t count, int32_t& measuringLine, int32_t& secondMeasuringLine) {
    if (count <= 0) {
        measuringLine = secondMeasuringLine = -1;
        return false;
    }
    if (measuringLine < 0 || measuringLine >= count) measuringLine = 0;
    if (count < 2)
        secondMeasuringLine = -1;
    else if (secondMeasuringLine < 0 || secondMeasuringLine >= count)
        secondMeasuringLine = 1;
    return true;
}

int32_t LineScanSampling::buildLists(const Source& s, int line, int32_t index, double aspect,
                                     bool interlaced) {
    const CDim* item = s.doc.CurrentList().GetAt(index);
    const CZZimage* image = s.doc.GetImage();
    // One sampler per selector 0..2: Sample reads the list for the field mode it gets, and a
    // whole-frame interlaced scan reads selector 1 and then selector 2.
    for (int selector = 0; selector < 3; ++selector)
        m_samplers[line][selector].build(item, selector, image, &m_lists[line][selector], aspect);
    // The row length is the longer of the selector 1 and 2 lists when interlaced, otherwise the
    // selector 0 list.
    return interlaced ? std::max(m_lists[line][1].count, m_lists[line][2].count) : m_lists[line][0].count;
}

void LineScanSampling::Setup(const Source& s, ILiveLineScan* scan) {
    if (s.doc.GetImage() == nullptr || scan == nullptr) return;
    double sx = 1.0, sy = 1.0;
    s.doc.GetCalibration(&sx, &sy);
    const double aspect = sy != 0.0 ? sx / sy : 1.0;
    const std::string units = s.doc.GetUnits();
    if (!ownsOrFree(scan, s.view)) return;
    // The time of one row is half a frame period, 0.02 s at 25 frames per second, and 0 without a
    // frame rate.
    const double dt = s.frameRate > 0.0 ? 1.0 / (2.0 * s.frameRate) : 0.0;
    const bool interlaced = scan->lineScanInterlaced();
    const CDimList& items = s.doc.CurrentList();
    const std::string& title = s.doc.GetTitle();
    // Writes the checked indexes back through the source, so Sample later sees the same lines.
    if (ValidateMeasuringLines(items.GetCount(), s.measuringLine, s.secondMeasuringLine)) {
        const int32_t n = buildLists(s, 0, s.measuringLine, aspect, interlaced);
        const CDim* first = items.GetAt(s.measuringLine);
        scan->SetupLineScan(s.view, n, first->lineWidth(), dt, sx, units,
                            title + " line" + std::to_string(s.measuringLine + 1));
        // A two-line scan (method 2) also gets the distance between the two items' centres, in
        // calibrated units.
        if (scan->lineScanMethod() == 2 && s.secondMeasuringLine >= 0) {
            const int32_t m = buildLists(s, 1, s.secondMeasuringLine, aspect, interlaced);
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            first->GetCentre(&x0, &y0);
            items.GetAt(s.secondMeasuringLine)->GetCentre(&x1, &y1);
            const double d = std::hypot((x1 - x0) * sx, (y1 - y0) * sy);
            scan->SetupTwoLineScan(s.view, n, m, dt, d, units,
                                   title + " line" + std::to_string(s.secondMeasuringLine + 1));
        }
        return;
    }
    const CRect& roi = s.doc.m_roi;
    // With no items and an empty ROI, the scan is left as it was.
    if (roi.IsRectEmpty()) return;
    const int32_t w = roi.Width(), h = roi.Height();
    int32_t n = h;
    double scale = sx;
    // A wide ROI gives one value per column. A tall one gives one per row, and when interlaced
    // each field gets half the rows at twice the spacing: a 40x100 ROI makes 50 values with scale
    // 2*sx.
    if (w > h) {
        n = w;
    } else if (interlaced) {
        n = h / 2;
        scale = 2.0 * sx;
    }
    if (n > 0) scan->SetupLineScan(s.view, n, 1, dt, scale, units, title + " ROI");
}

void LineScanSampling::Sample(const Source& s, ILiveLineScan* scan, const CZZimage& image, int fields,
                              int fieldMode) {
    if (scan == nullptr || scan->lineScanOwner() != s.view) return;
    const int k = std::min(fields, kMaxFields);
    // Fields that went by unsampled, as rows: a scan of whole frames has one row a frame
    // (counting its fields there stretched its time axis twofold at every missed frame).
    const int skip = fieldMode != kScanWholeFrame ? k - 1
                     : scan->lineScanInterlaced() ? (k / 2) * 2 - 2
                                                  : k / 2 - 1;
    // With field modes, 3 fields skip 2 rows. Interlaced whole frames add two rows a frame, so 4
    // fields (two frames) skip 2; non-interlaced, 4 fields skip 1. A single field or frame gives 0
    // or less, and the current buffer is used.
    Cubyte2Vect* buffer = skip >= 1 ? scan->SkipFields(skip) : scan->sampleBuffer();
    if (buffer == nullptr) return;
    const int32_t items = s.doc.CurrentList().GetCount();
    const bool twoLines = scan->lineScanMethod() == 2;
    // The two-line method with fewer than two items, or with no measuring line, falls through to
    // the ROI.
    if (!twoLines && items > 0 && s.measuringLine >= 0) {
        sampleOneLine(image, scan, buffer, fieldMode);
    } else if (twoLines && items >= 2 && s.measuringLine >= 0 && s.secondMeasuringLine >= 0) {
        sampleTwoLines(image, scan, fieldMode);
    } else if (!s.doc.m_roi.IsRectEmpty()) {
        sampleRoi(s, image, scan, buffer, fieldMode);
    }
}

void LineScanSampling::sampleOneLine(const CZZimage& image, ILiveLineScan* scan, Cubyte2Vect* buffer,
                                     int fieldMode) {
    // An interlaced whole frame makes two rows, selector 1 then selector 2; the first row is added
    // before the next buffer is requested, and a null buffer ends it.
    if (fieldMode == kScanWholeFrame && scan->lineScanInterlaced()) {
        image.samplepointsinto(&m_lists[0][1], buffer);
        buffer = scan->AddSampledLines(1);
        if (buffer == nullptr) return;
        image.samplepointsinto(&m_lists[0][2], buffer);
    } else {
        // Field modes outside 0..2 are clamped onto a built list.
        image.samplepointsinto(&m_lists[0][std::clamp(fieldMode, 0, 2)], buffer);
    }
    scan->AddSampledLines(1);
}

void LineScanSampling::sampleTwoLines(const CZZimage& image, ILiveLineScan* scan, int fieldMode) {
    // Both lines share one row, each filling its own buffer with the same selector; the second
    // field is sampled only if the scan returned a buffer after the first.
    const auto sampleBoth = [&](int selector) {
        image.samplepointsinto(&m_lists[0][selector], scan->sampleBuffer());
        image.samplepointsinto(&m_lists[1][selector], scan->secondSampleBuffer());
        return scan->AddSampledLines(1) != nullptr;
    };
    if (fieldMode == kScanWholeFrame && scan->lineScanInterlaced()) {
        if (sampleBoth(1)) sampleBoth(2);
    } else {
        sampleBoth(std::clamp(fieldMode, 0, 2));
    }
}

void LineScanSampling::sampleRoi(const Source& s, const CZZimage& image, ILiveLineScan* scan,
                                 Cubyte2Vect* buffer, int fieldMode) {
    const CRect roi = s.doc.m_roi;
    // Uses the same orientation rule as Setup, so the row length matches the size it set.
    const bool byColumns = roi.Width() > roi.Height();
    const auto sampleField = [&](Cubyte2Vect* into, int selector) {
        if (byColumns)
            image.columnprofile(roi, into, selector);
        else
            image.rowprofile(roi, into, selector);
    };
    if (fieldMode == kScanWholeFrame && scan->lineScanInterlaced()) {
        sampleField(buffer, 1);
        buffer = scan->AddSampledLines(1);
        if (buffer == nullptr) return;
        sampleField(buffer, 2);
    } else {
        sampleField(buffer, std::clamp(fieldMode, 0, 2));
    }
    scan->AddSampledLines(1);
}

void LineScanFrameFeed::OnFrame(CZZimage& frame) {
    const int32_t field = frame.fieldNumber();
    // Counts fields since the last frame: field 14 after 10 gives 4. A difference of 0 or less (a
    // repeated or lower field number) counts as 1, and a larger one is capped at INT_MAX.
    const int64_t diff = int64_t(field) - int64_t(m_lastField);
    m_lastField = field;
    m_sample(frame, diff <= 0 ? 1 : int(std::min<int64_t>(diff, INT_MAX)));
}
