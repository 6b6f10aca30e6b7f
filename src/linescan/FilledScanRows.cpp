/*
 * Finds the run of unfilled rows at the oldest end of a line scan's ring and, while a
 * FilledScanRows lives, cuts the scan to the rows after them. A reference trace, taken from the
 * two lines or the band, fixes the ring's row count and head; each ring trace matching it in both
 * is swapped for a copy of the kept rows with head 0, its old buffers recorded in m_replaced.
 * Markers and slope segments move back by the time cut and the Hough interval is scaled, their old
 * values saved in order. putBack restores all of it from those saves; keep frees the old buffers
 * instead and stops the restore.
 */
#include "linescan/FilledScanRows.h"

#include <algorithm>

#include "charts/ChartMarker.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/Log.h"
#include "signal/C2DTrace.h"
#include "signal/CdoubleVect.h"
#include "signal/ZZTrace.h"

namespace {

// The reference's own data must not be null; a trace is in step only with data of the same row
// count and the same head.
bool inStep(const ZZTrace* t, const ZZTrace& reference) {
    return t != nullptr && t->data != nullptr && t->data->count == reference.data->count &&
           t->head == reference.head;
}

// The trace the scan's rows are told by: the two lines, else the band (the scan itself
// without one).
const ZZTrace* rowsReference(const LineScanTraces& t) {
    // The two lines are used only when the second has the first's row count and head.
    if (t.line1 != nullptr && t.line1->data != nullptr && inStep(t.line2, *t.line1)) return t.line1;
    const C2DTrace* band = t.scan2D != nullptr ? t.scan2D : t.scanTrace;
    // A band without row values, or with a different number of them than rows, gives no reference,
    // and then nothing is cut.
    if (band == nullptr || band->data == nullptr || band->rowValues == nullptr ||
        band->rowValues->count != band->data->count)
        return nullptr;
    return band;
}

// Every byte 0: a sample of every element type reads 0.
bool noSample(const CdataVect& v, uint32_t row) {
    const auto* bytes = static_cast<const uint8_t*>(v.getAddress(row));
    // A row spans elemSize bytes times its width in elements, a width of 0 taken as 1.
    const size_t n = size_t(v.elemSize) * std::max<uint16_t>(v.width, 1);
    return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

// A row value says whether a row is filled; files older than row values derive it from a
// sample, so a row without one must hold no sample either.
bool unfilled(const LineScanTraces& t, const ZZTrace& reference, uint32_t row) {
    // With two lines, a row is unfilled only where both lines read zero.
    if (&reference == t.line1) return noSample(*t.line1->data, row) && noSample(*t.line2->data, row);
    const auto& band = static_cast<const C2DTrace&>(reference);
    return band.rowValues->getValue(row) == 0.0 && noSample(*band.data, row);
}

} // namespace

uint32_t UnfilledScanRows(const ZlineScanBaseDoc& doc) {
    const ZZTrace* reference = rowsReference(doc.traces);
    if (reference == nullptr) return 0;
    const uint32_t rows = reference->data->count;
    uint32_t n = 0;
    // Walks forward from the head round the ring, counting rows until one is filled: rows=8,
    // head=5 with rows 5 and 6 unfilled ends with n=2. The modulo keeps a head past the count
    // inside the ring; rows=0 ends the loop at once.
    for (uint32_t r = reference->head % std::max(rows, 1u); n < rows && unfilled(doc.traces, *reference, r);
         r = r + 1 == rows ? 0 : r + 1)
        ++n;
    // A ring with every row unfilled, or an empty one, gives 0.
    return n < rows ? n : 0;
}

FilledScanRows::FilledScanRows(ZlineScanBaseDoc& doc) : m_doc(doc) {
    const uint32_t unfilledRows = UnfilledScanRows(doc);
    const ZZTrace* reference = rowsReference(doc.traces);
    if (unfilledRows == 0 || reference == nullptr) return;
    const uint32_t rows = reference->data->count;
    const double dt = reference->sampleInterval;
    m_cut = unfilledRows;
    // A failed copy can leave earlier traces already replaced, so putBack restores them before the
    // cut is dropped to 0.
    if (!cutTraces(*reference)) {
        LogPrintf("linescan: no memory for the %u filled rows of %u; the scan stays whole\n", rows - m_cut,
                  rows);
        putBack();
        m_cut = 0;
        return;
    }
    // With 1000 rows, 200 cut and an interval of 0.01 s, times move back by 2 s and the Hough
    // interval is scaled by 0.8.
    moveTimes(m_cut * dt, double(rows - m_cut) / rows);
}

FilledScanRows::~FilledScanRows() {
    putBack();
}

bool FilledScanRows::cutTraces(const ZZTrace& reference) {
    LineScanTraces& t = m_doc.traces;
    ZZTrace* const ring[] = {t.scan2D, t.scanTrace, t.correllogram, t.difference, t.correlation,
                             t.cbv,    t.cbvUncut,  t.line1,        t.line2};
    // rows=8, head=5 and a cut of 2 give from=7 and to=5, around the six rows that remain.
    const uint32_t rows = reference.data->count, head = reference.head % rows;
    // The rows after the unfilled ones, in ring order: from them round to the head.
    const auto from = int32_t((head + m_cut) % rows), to = int32_t(head);
    // Every trace in step with the reference is looked at before any is changed.
    std::vector<ZZTrace*> cut;
    // The reference is itself in the list, and once its head is set to 0 later traces would no
    // longer match it; a pointer listed twice is taken once, so no trace is replaced twice.
    for (ZZTrace* r : ring)
        if (inStep(r, reference) && std::find(cut.begin(), cut.end(), r) == cut.end()) cut.push_back(r);
    for (ZZTrace* trace : cut) {
        auto* band = dynamic_cast<C2DTrace*>(trace);
        CdataVect* data = nullptr;
        CdataVect* rowValues = nullptr;
        trace->copyRange(trace->data, &data, from, to);
        if (band != nullptr && band->rowValues != nullptr)
            trace->copyRange(band->rowValues, &rowValues, from, to);
        // Without a copy of either buffer the whole cut fails: this trace's new copies are freed
        // and the trace is left as it was.
        if (data == nullptr || (band != nullptr && band->rowValues != nullptr && rowValues == nullptr)) {
            delete data;
            delete rowValues;
            return false;
        }
        // The old buffers and head are recorded before the swap, so that putBack can restore them
        // or keep can free them.
        Replaced was{trace, trace->data, band != nullptr ? band->rowValues : nullptr, trace->head};
        trace->data = data;
        if (band != nullptr) band->rowValues = static_cast<CdoubleVect*>(rowValues);
        trace->head = 0;
        m_replaced.push_back(was);
    }
    return true;
}

void FilledScanRows::moveTimes(double seconds, double keptShare) {
    // Marker times are saved in list order; putBack gives them back by position.
    for (CObject* obj : m_doc.content.markers) {
        auto* marker = static_cast<CMarker*>(obj);
        m_markerTimes.push_back(marker->x);
        marker->x -= seconds;
    }
    for (int i = 0; i < m_doc.segments.count(); ++i) {
        SlopeSegment& s = m_doc.segments.at(i);
        m_segments.push_back(s);
        s.x1 -= seconds;
        s.x2 -= seconds;
    }
    // The accumulator's rows are no time: it is drawn across the scan's.
    if (m_doc.hough != nullptr) {
        m_houghInterval = m_doc.hough->sampleInterval;
        m_doc.hough->sampleInterval *= keptShare;
    }
}

void FilledScanRows::putBack() {
    // After keep the cut stays and nothing is restored; since each saved list is cleared below, a
    // second call changes nothing.
    if (m_kept) return;
    for (const Replaced& was : m_replaced) {
        delete was.trace->data;
        was.trace->data = was.data;
        if (auto* band = dynamic_cast<C2DTrace*>(was.trace)) {
            delete band->rowValues;
            band->rowValues = was.rowValues;
        }
        was.trace->head = was.head;
    }
    m_replaced.clear();
    size_t k = 0;
    // Only as many markers as had a time saved get it back.
    for (CObject* obj : m_doc.content.markers)
        if (k < m_markerTimes.size()) static_cast<CMarker*>(obj)->x = m_markerTimes[k++];
    m_markerTimes.clear();
    for (int i = 0; i < m_doc.segments.count() && size_t(i) < m_segments.size(); ++i)
        m_doc.segments.at(i) = m_segments[size_t(i)];
    m_segments.clear();
    // The Hough interval is set back only when moveTimes saved one.
    if (m_houghInterval && m_doc.hough != nullptr) m_doc.hough->sampleInterval = *m_houghInterval;
    m_houghInterval.reset();
}

void FilledScanRows::keep() {
    for (const Replaced& was : m_replaced) {
        delete was.data;
        delete was.rowValues;
    }
    m_replaced.clear();
    // Stops the destructor's putBack, so the moved markers, segments and Hough interval stay as
    // well.
    m_kept = true;
}
