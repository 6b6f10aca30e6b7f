#include "signal/TraceSpectra.h"

#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "signal/C2DTrace.h"
#include "signal/Fft.h"
#include "signal/SampleConvert.h"

std::vector<double> ReadVectRow(const CdataVect& v, uint32_t row) {
    std::vector<double> out(v.width);
    for (uint32_t j = 0; j < v.width; ++j)
        out[j] = v.getValue(row, j);
    return out;
}

void WriteVectRow(CdataVect& v, uint32_t row, const double* values, uint32_t n) {
    if (n > v.width) n = v.width;
    switch (v.elemSize) {
    case 1: {
        auto* p = static_cast<uint8_t*>(v.getAddress(row));
        for (uint32_t i = 0; i < n; ++i)
            p[i] = convertSample<uint8_t>(values[i]);
        break;
    }
    case 2: {
        auto* p = static_cast<uint16_t*>(v.getAddress(row));
        for (uint32_t i = 0; i < n; ++i)
            p[i] = convertSample<uint16_t>(values[i]);
        break;
    }
    case 8: {
        auto* p = static_cast<double*>(v.getAddress(row));
        for (uint32_t i = 0; i < n; ++i)
            p[i] = values[i];
        break;
    }
    default:
        break;
    }
}

namespace {

int nextRow(int row, uint32_t count) {
    return row + 1 >= int(count) ? 0 : row + 1;
}

} // namespace

void TracePowerSpectrum(C2DTrace* dst, ZZTrace* src, int n) {
    if (!dst || !src || !dst->data || !src->data || !dst->rowValues) return;
    CFft fft;
    if (!fft.Init(n)) return;
    try {
        const uint32_t srcCount = src->data->count;
        if (srcCount == 0) return;
        const double rowValue = 1.0 / (2.0 * src->sampleInterval);
        std::vector<double> buffer(size_t(2) * size_t(n));
        uint32_t pos = src->head;
        const uint32_t rows = dst->data->count;
        for (uint32_t r = 0; r < rows; ++r) {
            pos %= srcCount;
            uint32_t p = pos;
            for (size_t i = 0; i < buffer.size(); ++i) {
                buffer[i] = src->data->getValue(p);
                if (++p >= srcCount) p = 0;
            }
            fft.RealPowerSpectrum(buffer.data(), buffer.data());
            WriteVectRow(*dst->data, r, buffer.data(), uint32_t(n));
            dst->rowValues->set(r, rowValue);
            pos += uint32_t(2 * n);
        }
    } catch (const std::exception&) {
        // a failed block leaves the rows made so far
    }
}

void RowCorrelation(const uint16_t* x, const uint16_t* y, uint16_t* out, int n) {
    if (n < 1) return;
    double sx = 0, sxx = 0, sy = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sxx += double(x[i]) * x[i];
        sy += y[i];
        syy += double(y[i]) * y[i];
    }
    const double dn = n;
    const double dx = dn * sxx - sx * sx;
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            const double in = y[k + n - 1], gone = y[k - 1];
            sy += in - gone;
            syy += in * in - gone * gone;
        }
        double sxy = 0;
        for (int i = 0; i < n; ++i)
            sxy += double(x[i]) * y[k + i];
        const double r = (dn * sxy - sx * sy) * 1000.0 / std::sqrt((dn * syy - sy * sy) * dx);
        // NaN and infinities (constant rows) fail this test and give 0
        out[k] = (r > 0 && r <= 65535.0) ? uint16_t(r) : 0;
    }
}

void RowCorrelogram(const uint16_t* x, const uint16_t* y, uint16_t* out, int n) {
    const int h = n / 2;
    RowCorrelation(x + h, y, out, h);
    RowCorrelation(x, y, out + h, h);
}

void TraceRowCorrelograms(C2DTrace* src, C2DTrace* dst, int srcRow, int dstRow, int nRows) {
    if (!src || !dst || !src->data || !dst->data || !src->rowValues || !dst->rowValues) return;
    const uint32_t srcRows = src->data->count, dstRows = dst->data->count;
    if (srcRows == 0 || dstRows == 0) return;
    const int n = dst->data->width;
    dst->rowValues->set(uint32_t(dstRow), 0.0);
    int prev = srcRow;
    srcRow = nextRow(srcRow, srcRows);
    dstRow = nextRow(dstRow, dstRows);
    for (int i = 1; i < nRows; ++i) {
        if (src->rowValues->getValue(uint32_t(srcRow)) == 0.0) {
            dst->rowValues->set(uint32_t(dstRow), 0.0);
        } else {
            dst->rowValues->set(uint32_t(dstRow), double(n));
            RowCorrelogram(static_cast<const uint16_t*>(src->data->getAddress(uint32_t(prev))),
                           static_cast<const uint16_t*>(src->data->getAddress(uint32_t(srcRow))),
                           static_cast<uint16_t*>(dst->data->getAddress(uint32_t(dstRow))), n);
            prev = srcRow;
        }
        srcRow = nextRow(srcRow, srcRows);
        dstRow = nextRow(dstRow, dstRows);
    }
}

void RowMeanSquareDiff(const uint16_t* x, const uint16_t* y, uint16_t* out, int n) {
    if (n < 1) return;
    const int h = n / 2;
    for (int k = 0; k < n; ++k) {
        // unsigned sums wrap like the 32-bit integer arithmetic they stand for
        uint32_t sum = 0;
        for (int i = 0; i < n; ++i) {
            const int32_t d = int32_t(x[h + i]) - int32_t(y[k + i]);
            sum += uint32_t(d) * uint32_t(d);
        }
        out[k] = uint16_t(uint32_t(int32_t(sum) / n));
    }
}

void TraceRowMinimumShift(C2DTrace* src, ZZTrace* dst, int srcRow, int dstIdx, int n) {
    if (!src || !dst || !src->data || !dst->data) return;
    const uint32_t srcRows = src->data->count, dstCount = dst->data->count;
    if (srcRows == 0 || dstCount == 0) return;
    const uint32_t w = src->data->width;
    const double centre = double((int(w) - 1) / 2);
    double gap = 1;
    for (int r = 0; r < n; ++r) {
        if (src->data->getValue(uint32_t(srcRow), 0) == 0.0) {
            dst->data->set(uint32_t(dstIdx), 0.0);
            gap += 1;
        } else {
            double least = 9.9e+31;
            uint32_t position = 0;
            for (uint32_t j = 1; j < w; ++j) {
                const double v = src->data->getValue(uint32_t(srcRow), j);
                if (v < least) {
                    least = v;
                    position = j;
                }
            }
            dst->data->set(uint32_t(dstIdx), ((double(position) - 1.0) - centre) / gap);
            gap = 1;
        }
        srcRow = nextRow(srcRow, srcRows);
        dstIdx = nextRow(dstIdx, dstCount);
    }
}
