#pragma once
// A two-dimensional trace: every sample is a row (a spectrum, a correlogram, a
// scan line), shown as a colour-coded strip. Beside the rows it keeps one value
// per row (0.0 marks a row that holds nothing yet), the intensity scale and
// the palette of the strip, and computes one such trace from another row by row.

#include <cstdint>

#include "signal/CdoubleVect.h"
#include "signal/ColourPalette.h"
#include "signal/ZZTrace.h"

class C2DTrace : public ZZTrace {
    DECLARE_SERIAL(C2DTrace)
public:
    // The version of the two-dimensional part of the record.
    static constexpr uint32_t kRecordVersion2D = 4;

    C2DTrace();
    // A clone of a two-dimensional vector; every row value is its width.
    explicit C2DTrace(const CdataVect& data2D);
    // Zero rows of element code 10 (u8), 12 (u16) or 16 (double); every row empty.
    C2DTrace(int32_t typeCode, uint32_t rows, uint16_t rowWidth);
    ~C2DTrace() override;

    void Serialize(CArchive& ar) override;

    void setDisplayDefaults();
    // Palette type and the four scale doubles, not the baseline or the palette's flags.
    void copyDisplay(const C2DTrace& src);
    // Every element of each empty row := 0.
    void clearEmptyRows();

    ZZTrace* clone() const override;
    ZZTrace* createEmpty() const override;
    bool resizedata(uint32_t n) override;
    void copySettings(const ZZTrace& src) override;
    void copyRangeFrom(const ZZTrace& src, int32_t from, int32_t to) override;
    void clearSample(uint32_t row) override;
    // The data of another trace, with its row values when it has some (else rows
    // that did not exist before are empty), so the two stay in step.
    void copyDataFrom(const ZZTrace& src) override;
    void correlogram(int32_t from, int32_t to, ZZTrace* dst, int32_t n) override;
    void fft(int32_t from, int32_t to, ZZTrace* src, ZZTrace* second) override;
    void centroids(int32_t from, int32_t to, ZZTrace* dst, bool centred) override;
    bool setDefaults() override;

    virtual void correlateRows(int32_t row, int32_t lag, ZZTrace* dst, int32_t dstRow);
    virtual void correlateRowsStep(int32_t row, int32_t lag, ZZTrace* dst, int32_t dstRow, int32_t step);
    virtual void findRowMax(int32_t row, ZZTrace* valOut, int32_t valIdx, ZZTrace* posOut, int32_t posIdx,
                            double threshold);
    virtual void findRowPeak(int32_t row, ZZTrace* valOut, int32_t valIdx, ZZTrace* posOut, int32_t posIdx,
                             double threshold);
    virtual void binRow(int32_t row, ZZTrace* dst, int32_t n);
    // The first filled row from head in ring order and the end of its run; (0, 0) when none.
    virtual void validRowRange(int32_t& first, int32_t& last);

    double intensityFullScale = 500;
    double zoomStep = 2;
    double fullScaleMin = 1;
    double fullScaleMax = 1000;
    CdoubleVect* rowValues = nullptr; // owned
    double baseline = 0;
    CColourPalette palette;

private:
    bool rowEmpty(int32_t row) const { return rowValues->getValue(uint32_t(row)) == 0.0; }
    void setSpectrumDisplay();
    // dst as a two-dimensional trace with row dstRow's value set from row, or null
    // when there is nothing to correlate (an empty row is marked empty in dst).
    C2DTrace* correlationTarget(int32_t row, int32_t lag, ZZTrace* dst, int32_t dstRow);
    using RowSearch = void (CdataVect::*)(int32_t, CdataVect*, int32_t, CdataVect*, int32_t, double) const;
    // The search over one row; an empty row gives -1.0 at both outputs.
    void searchRow(RowSearch search, int32_t row, ZZTrace* valOut, int32_t valIdx, ZZTrace* posOut,
                   int32_t posIdx, double threshold);
    // dst's row values := a fresh vector of its data's rows, when it has none.
    static void ensureRowValues(C2DTrace& t);
};
