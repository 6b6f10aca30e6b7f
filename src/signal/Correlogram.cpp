#include "signal/Correlogram.h"

#include "signal/CdataVect.h"

CorrelogramWindows correlogramWindows(int32_t start, uint32_t count, int32_t otherStart, uint32_t otherCount,
                                      int32_t n, bool backward) {
    CorrelogramWindows w{start, otherStart};
    if (backward) {
        w.xs = start - n;
        if (w.xs < 0) w.xs += int32_t(count);
        w.ys = otherStart - 2 * n;
        if (w.ys < 0) w.ys += int32_t(otherCount);
    }
    return w;
}

void readRing(const CdataVect* v, int32_t first, int32_t m, std::vector<double>& dst) {
    dst.resize(size_t(m));
    const uint32_t c = v->count;
    uint32_t p = uint32_t(first) % c;
    for (int32_t i = 0; i < m; ++i) {
        dst[size_t(i)] = v->getValue(p);
        p = p + 1 == c ? 0 : p + 1;
    }
}

double correlationValue(double n, double sx, double sy, double sxx, double syy, double sxy) {
    const double num = n * sxy - sx * sy;
    const double den = (n * sxx - sx * sx) * (n * syy - sy * sy);
    // A flat window correlates with nothing; the formula alone would divide by zero.
    if (!(den > 0.0)) return 0.0;
    return 1000.0 * num * num / den;
}

namespace {

double dot(const double* a, const double* b, int32_t n) {
    // Four lanes: the compiler keeps them in registers without reassociating.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

void sums(const double* v, int32_t n, double& s, double& ss) {
    s = 0;
    ss = 0;
    for (int32_t i = 0; i < n; ++i) {
        s += v[i];
        ss += v[i] * v[i];
    }
}

} // namespace

void correlogramSliding(const double* x, const double* y, int32_t n, CdataVect* out) {
    double sx, sxx, sy, syy;
    sums(x, n, sx, sxx);
    sums(y, n, sy, syy);
    out->putNext(correlationValue(n, sx, sy, sxx, syy, dot(x, y, n)));
    for (int32_t k = 1; k < n; ++k) {
        const double oldV = y[k - 1], newV = y[k - 1 + n];
        sy += newV - oldV;
        syy += newV * newV - oldV * oldV;
        out->putNext(correlationValue(n, sx, sy, sxx, syy, dot(x, y + k, n)));
    }
}

void correlogramStepped(const double* x, const double* y, int32_t n, int32_t step, CdataVect* out) {
    double sx, sxx;
    sums(x, n, sx, sxx);
    for (int32_t k = 0; k < n; k += step) {
        double sy, syy;
        sums(y + k, n, sy, syy);
        out->putNext(correlationValue(n, sx, sy, sxx, syy, dot(x, y + k, n)));
    }
}

void CdataVect::autoCorrelogram(const CdataVect* other, CdataVect* out, bool twoSided) const {
    if (!out) return;
    out->cursor = 0;
    const int32_t half = int32_t(count / 2);
    if (half < 1) return;
    if (twoSided) correlogram(half, other, 0, out, half, false);
    correlogram(0, other, 0, out, half, false);
}

void CdataVect::autoCorrelogramStep(const CdataVect* other, CdataVect* out, int32_t step,
                                    bool twoSided) const {
    if (!out) return;
    out->cursor = 0;
    const int32_t half = int32_t(count / 2);
    if (half < 1) return;
    if (twoSided) correlogramStep(half, other, 0, out, half, step, false);
    correlogramStep(0, other, 0, out, half, step, false);
}
