/*
 * Holds a two-dimensional data vector beside a vector of one value per row, where 0.0 marks an
 * empty row. Construction, resizing, copying and loading keep the two vectors the same length.
 * Row-wise operations write into another two-dimensional trace's data and set its row values from
 * this trace's, skipping rows marked empty. setDisplayDefaults also deletes the row values, so any
 * step that calls it must come before row values are assigned.
 */
#include "signal/C2DTrace.h"

#include <memory>
#include <new>

#include "signal/ArrayVect.h"
#include "signal/ArrayVect1.h"
#include "signal/Cdouble2DVect.h"

IMPLEMENT_SERIAL(C2DTrace, ZZTrace, 1)

C2DTrace::C2DTrace() {
    setDisplayDefaults();
}

C2DTrace::C2DTrace(const CdataVect& data2D) {
    setDisplayDefaults();
    // A failed or empty clone leaves no data and is reported through lowMemory.
    data = data2D.clone();
    if (!data || data->count == 0) {
        delete data;
        data = nullptr;
        lowMemory();
        return;
    }
    // Each row value is set to the source's width, so any nonzero width marks every row as filled.
    rowValues = new CdoubleVect(data->count, 1);
    rowValues->fill(double(data2D.width));
}

C2DTrace::C2DTrace(int32_t typeCode, uint32_t rows, uint16_t rowWidth) {
    setDisplayDefaults();
    try {
        // An unrecognised type code leaves data null, and the check below turns that into a
        // lowMemory report.
        switch (typeCode) {
        case SAMPLE_2D_U8:
            data = new CArrayVect1(rows, rowWidth);
            break;
        case SAMPLE_2D_U16:
            data = new CArrayVect(rows, rowWidth);
            break;
        case SAMPLE_2D_DOUBLE:
            data = new Cdouble2DVect(rows, rowWidth);
            break;
        default:
            break;
        }
        if (data && data->count != 0) rowValues = new CdoubleVect(rows, 1);
    } catch (const std::bad_alloc&) {
        delete data;
        data = nullptr;
        lowMemory(11052);
        return;
    }
    // Both vectors must exist with equal row counts; otherwise both are discarded.
    if (!data || data->count == 0 || !rowValues || rowValues->count != data->count) {
        delete data;
        data = nullptr;
        delete rowValues;
        rowValues = nullptr;
        lowMemory();
    }
}

C2DTrace::~C2DTrace() {
    // Only the row values are deleted here; data is not touched by this destructor.
    delete rowValues;
}

void C2DTrace::setDisplayDefaults() {
    // Any reset of the display, such as setDefaults or copySettings from a one-dimensional trace,
    // also loses the row values.
    delete rowValues;
    rowValues = nullptr;
    palette.Init(1, false, false);
    intensityFullScale = 500;
    zoomStep = 2;
    fullScaleMin = 1;
    fullScaleMax = 1000;
    baseline = 0;
}

void C2DTrace::copyDisplay(const C2DTrace& src) {
    // The palette's window-colour and reversal flags, the baseline and the row values stay as they
    // are.
    palette.SetType(src.palette.type);
    intensityFullScale = src.intensityFullScale;
    zoomStep = src.zoomStep;
    fullScaleMin = src.fullScaleMin;
    fullScaleMax = src.fullScaleMax;
}

void C2DTrace::setSpectrumDisplay() {
    intensityFullScale = 1000;
    zoomStep = 1.25;
    fullScaleMin = 10;
    fullScaleMax = 65535;
}

void C2DTrace::ensureRowValues(C2DTrace& t) {
    if (!t.rowValues && t.data) t.rowValues = new CdoubleVect(t.data->count, 1);
}

void C2DTrace::clearEmptyRows() {
    if (!rowValues || !data) return;
    // The loop is bounded by both counts, so row values of another length never index past either
    // vector.
    for (uint32_t r = 0; r < rowValues->count && r < data->count; ++r)
        if (rowValues->getValue(r) == 0.0) data->set(r, 0.0);
}

bool C2DTrace::setDefaults() {
    ZZTrace::setDefaults();
    setDisplayDefaults();
    return true;
}

ZZTrace* C2DTrace::clone() const {
    auto* t = new C2DTrace;
    t->data = data ? data->clone() : nullptr;
    // copySettings from a two-dimensional trace keeps row values; they are cloned after it.
    t->copySettings(*this);
    t->rowValues = rowValues ? static_cast<CdoubleVect*>(rowValues->clone()) : nullptr;
    return t;
}

ZZTrace* C2DTrace::createEmpty() const {
    auto* t = new C2DTrace;
    t->copySettings(*this);
    return t;
}

bool C2DTrace::resizedata(uint32_t n) {
    if (!ZZTrace::resizedata(n)) return false;
    if (!rowValues) return true;
    // Row values follow the data's new count so that each row keeps one value; a trace without row
    // values stays without them.
    return rowValues->setCount(n);
}

void C2DTrace::copySettings(const ZZTrace& src) {
    ZZTrace::copySettings(src);
    if (const auto* s = dynamic_cast<const C2DTrace*>(&src))
        copyDisplay(*s);
    else
        setDisplayDefaults();
}

void C2DTrace::copyRangeFrom(const ZZTrace& src, int32_t from, int32_t to) {
    // Held until the copies are made, in case src is this trace.
    std::unique_ptr<CdataVect> oldData(data);
    std::unique_ptr<CdoubleVect> oldRows(rowValues);
    // Both are nulled before copySettings, because setDisplayDefaults deletes rowValues and would
    // otherwise free the vector that oldRows still owns.
    data = nullptr;
    rowValues = nullptr;
    const bool self = &src == this;
    const CdataVect* sourceData = self ? oldData.get() : src.data;
    const auto* src2D = dynamic_cast<const C2DTrace*>(&src);
    // A self-copy reads from the detached vectors, because data and rowValues are already null.
    const CdoubleVect* sourceRows = self ? oldRows.get() : (src2D ? src2D->rowValues : nullptr);
    if (!self) copySettings(src);
    src.orderRange(from, to);
    if (sourceData) copyRange(sourceData, &data, from, to);
    head = 0;
    // A two-dimensional source without row values leaves the copy without them. A one-dimensional
    // source gets row values built from the copied data.
    if (src2D) {
        CdataVect* rows = nullptr;
        if (sourceRows) copyRange(sourceRows, &rows, from, to);
        rowValues = static_cast<CdoubleVect*>(rows);
    } else if (data) {
        rowValues = new CdoubleVect(static_cast<const CdataVect&>(*data));
    }
    startMs = 0;
}

void C2DTrace::clearSample(uint32_t row) {
    // Only the row value is cleared; the row's elements remain until clearEmptyRows.
    if (rowValues) rowValues->set(row, 0.0);
}

void C2DTrace::copyDataFrom(const ZZTrace& src) {
    if (&src == this) return;
    ZZTrace::copyDataFrom(src);
    const auto* s = dynamic_cast<const C2DTrace*>(&src);
    // The source's row values replace this trace's own. Otherwise the existing ones are resized to
    // the new data count so the two stay in step.
    if (s && s->rowValues) {
        delete rowValues;
        rowValues = static_cast<CdoubleVect*>(s->rowValues->clone());
    } else if (rowValues) {
        rowValues->setCount(data ? data->count : 0);
    }
}

void C2DTrace::correlogram(int32_t from, int32_t to, ZZTrace* dst, int32_t n) {
    auto* d = dynamic_cast<C2DTrace*>(dst);
    // n divides the scale below, so zero is refused before any work.
    if (!d || !data || !d->data || n == 0) return;
    orderRange(from, to);
    data->correlateRowRange(d->data, from, to, n);
    delete d->rowValues;
    d->rowValues = nullptr;
    if (rowValues) {
        CdataVect* rows = nullptr;
        copyRange(rowValues, &rows, from, to);
        d->rowValues = static_cast<CdoubleVect*>(rows);
    }
    // Example: yScale 1, sampleInterval 0.01 and n 50 give 1 / 0.01 / 50 = 2.
    d->yScale = d->displayYScale = yScale / sampleInterval / n;
    d->name = "correlogram of " + name;
    d->yUnits = yUnits + "/" + xUnits;
    d->xUnits = xUnits;
    d->setSpectrumDisplay();
}

void C2DTrace::fft(int32_t from, int32_t to, ZZTrace* src, ZZTrace* second) {
    if (!src || !data || !src->data) return;
    src->orderRange(from, to);
    // The result goes into this trace's data, computed from src's rows. second is optional and
    // passed on as null when absent.
    data->fftRows(from, to, src->data, second ? second->data : nullptr);
    ensureRowValues(*this);
    rowValues->fill(double(data->width));
    name = "FFT of " + name;
    yUnits = "1/" + xUnits;
    setSpectrumDisplay();
}

void C2DTrace::centroids(int32_t from, int32_t to, ZZTrace* dst, bool centred) {
    if (!dst || !data || !dst->data) return;
    orderRange(from, to);
    // This method neither reads nor writes row values.
    data->centroidRows(from, to, dst->data, centred);
}

C2DTrace* C2DTrace::correlationTarget(int32_t row, int32_t lag, ZZTrace* dst, int32_t dstRow) {
    auto* d = dynamic_cast<C2DTrace*>(dst);
    // lag divides the row value below, so zero is refused.
    if (!d || !data || !d->data || !rowValues || lag == 0) return nullptr;
    ensureRowValues(*d);
    const double v = rowValues->getValue(uint32_t(row));
    if (v == 0.0) {
        d->rowValues->set(uint32_t(dstRow), 0.0);
        return nullptr;
    }
    // Example: row value 128, lag 4 and sampleInterval 0.001 give 128 / 4 × 0.5 / 0.001 = 16000.
    d->rowValues->set(uint32_t(dstRow), v / lag * 0.5 / sampleInterval);
    return d;
}

void C2DTrace::correlateRows(int32_t row, int32_t lag, ZZTrace* dst, int32_t dstRow) {
    if (C2DTrace* d = correlationTarget(row, lag, dst, dstRow))
        data->correlateRows(row, lag, d->data, dstRow, false);
}

void C2DTrace::correlateRowsStep(int32_t row, int32_t lag, ZZTrace* dst, int32_t dstRow, int32_t step) {
    if (C2DTrace* d = correlationTarget(row, lag, dst, dstRow))
        data->correlateRowsStep(row, lag, d->data, dstRow, step, false);
}

void C2DTrace::searchRow(RowSearch search, int32_t row, ZZTrace* valOut, int32_t valIdx, ZZTrace* posOut,
                         int32_t posIdx, double threshold) {
    if (!data || !rowValues) return;
    CdataVect* vo = valOut ? valOut->data : nullptr;
    CdataVect* po = posOut ? posOut->data : nullptr;
    // An empty row gets -1.0 at each output that exists, and the search is not run.
    if (rowEmpty(row)) {
        if (vo) vo->set(uint32_t(valIdx), -1.0);
        if (po) po->set(uint32_t(posIdx), -1.0);
        return;
    }
    (data->*search)(row, vo, valIdx, po, posIdx, threshold);
}

void C2DTrace::findRowMax(int32_t row, ZZTrace* valOut, int32_t valIdx, ZZTrace* posOut, int32_t posIdx,
                          double threshold) {
    searchRow(&CdataVect::findMax, row, valOut, valIdx, posOut, posIdx, threshold);
}

void C2DTrace::findRowPeak(int32_t row, ZZTrace* valOut, int32_t valIdx, ZZTrace* posOut, int32_t posIdx,
                           double threshold) {
    searchRow(&CdataVect::findPeak, row, valOut, valIdx, posOut, posIdx, threshold);
}

void C2DTrace::binRow(int32_t row, ZZTrace* dst, int32_t n) {
    auto* d = dynamic_cast<C2DTrace*>(dst);
    if (!d || !data || !d->data || !rowValues) return;
    ensureRowValues(*d);
    const double v = rowValues->getValue(uint32_t(row));
    // The row value is copied even for an empty row, so the destination row is marked empty too.
    d->rowValues->set(uint32_t(row), v);
    if (v == 0.0) return;
    // Both rows are taken as vectors from getArray and released when the call ends. binFrom fills
    // the destination row from the source row.
    std::unique_ptr<CdataVect> a(data->getArray(uint32_t(row))), b(d->data->getArray(uint32_t(row)));
    b->binFrom(a.get(), n);
}

void C2DTrace::validRowRange(int32_t& first, int32_t& last) {
    first = 0;
    last = 0;
    if (!rowValues || rowValues->count == 0) return;
    const int32_t n = int32_t(rowValues->count);
    // A head outside the rows starts the walk at row 0.
    const int32_t h = int32_t(head) < n ? int32_t(head) : 0;
    int32_t i = h;
    while (rowEmpty(i)) {
        i = i + 1 >= n ? 0 : i + 1;
        if (i == h) break;
    }
    if (!rowEmpty(i)) first = i;
    // When all rows are empty, first is 0 and the method returns here unless h is also 0. With h
    // at 0, the loop below stops at once on empty row 0, leaving (0, 0).
    if (first != i) return;
    // Example: with 5 rows, head 3, row 3 empty, rows 4 and 0 filled and row 1 empty, the result
    // is first 4 and last 0. After wrapping, last can lie before first.
    do {
        if (rowEmpty(i)) break;
        last = i;
        i = i + 1 >= n ? 0 : i + 1;
    } while (i != h);
}

void C2DTrace::Serialize(CArchive& ar) {
    ZZTrace::Serialize(ar);
    if (ar.IsStoring()) {
        // The reversal mark is 0 for a reversed palette and nonzero otherwise; loading reads it
        // the same way.
        ar << kRecordVersion2D << uint16_t(palette.windowColourFirst ? 1 : 0)
           << uint16_t(palette.reversed ? 0 : 220) << uint16_t(palette.type);
        ar << intensityFullScale << zoomStep << fullScaleMax << fullScaleMin;
        ar.WriteObject(rowValues);
        ar << baseline;
        return;
    }
    uint32_t v;
    uint16_t windowFirst, reversalMark, paletteType;
    ar >> v;
    if (v > kRecordVersion2D)
        throw CArchiveException(CArchiveException::badSchema, "two-dimensional trace record from the future");
    ar >> windowFirst >> reversalMark >> paletteType;
    // Version 1 holds one integer full scale; zoomStep and the full-scale bounds keep their
    // current values.
    if (v < 2) {
        int32_t fullScale;
        ar >> fullScale;
        intensityFullScale = fullScale;
    } else {
        ar >> intensityFullScale >> zoomStep >> fullScaleMax >> fullScaleMin;
    }
    delete rowValues;
    rowValues = nullptr;
    if (v < 3) {
        // Versions below 3 stored no row values, so they are derived from the data loaded by the
        // base part; without data there are none.
        if (data) {
            rowValues = new CdoubleVect(data->count, 1);
            data->decimateTo(0, rowValues);
        }
    } else {
        // The trace's own: never its data or another object's part.
        ar >> owned(rowValues);
        // One value per row, whatever the record held.
        if (rowValues && data && rowValues->count != data->count) rowValues->setCount(data->count);
    }
    // Only version 4 and later store a baseline; older records leave it unchanged.
    if (v > 3) ar >> baseline;
    palette.SetType(int16_t(paletteType));
    palette.SetWindowColourFirst(windowFirst != 0);
    palette.SetReversed(reversalMark == 0);
}
