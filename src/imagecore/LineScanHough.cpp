#include "imagecore/LineScanHough.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "imagecore/Kernels_Minima.h"
#include "imagecore/ZZimage.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/SampleConvert.h"

namespace {

// A little below pi/2, as the angle range has always been laid out.
constexpr double kQuarterTurn = 1.57079632675;
constexpr size_t kMaxSegments = 1000;

class PointCollector : public CPointSink {
public:
    explicit PointCollector(std::vector<CPoint>& points) : m_points(points) {}
    int32_t AddNew(CPoint start, int32_t) override {
        m_points.push_back(start);
        return int32_t(m_points.size()) - 1;
    }
    void SetLabel(int32_t, const std::string&) override {}

private:
    std::vector<CPoint>& m_points;
};

template <class E>
void copyRows(const C2DTrace& src, std::vector<double>& values, std::vector<uint8_t>& filled) {
    const int32_t rows = int32_t(src.data->count), w = int32_t(src.data->width);
    const auto* all = static_cast<const E*>(src.data->getAddress(0));
    const int32_t head = int32_t(src.head) < rows ? int32_t(src.head) : 0;
    for (int32_t j = 0, r = head; j < rows; ++j, r = r + 1 == rows ? 0 : r + 1) {
        filled[size_t(j)] = src.rowValues->getValue(uint32_t(r)) != 0.0;
        const E* p = all + size_t(r) * size_t(w);
        double* d = values.data() + size_t(j) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            d[x] = convertSample<double>(p[x]);
    }
}

} // namespace

int32_t HoughRhoMax(int32_t rows, int32_t width) {
    return int32_t(std::trunc(std::sqrt(double(rows) * rows + double(width) * width)));
}

double HoughThetaMin(double sampleInterval, double houghmin) {
    return std::atan(sampleInterval * houghmin);
}

double HoughAngleStep(double thetaMin) {
    return (kQuarterTurn - thetaMin) / kHoughAngles;
}

HoughAngleTable::HoughAngleTable(double thetaMin) : dtheta(HoughAngleStep(thetaMin)) {
    double theta = 0.0;
    for (int32_t a = kHoughAngles - 1; a >= 0; --a) {
        sinA[size_t(a)] = std::sin(theta);
        cosA[size_t(a)] = std::cos(theta);
        theta += dtheta;
    }
}

C2DTrace* HoughSource(const LineScanTraces& t, const LineScanCorrelationParams& p) {
    if (p.use2D && p.hipass) return t.scanTrace ? t.scanTrace : t.difference;
    return t.difference;
}

void houghVote(const double* values, const uint8_t* filled, int32_t rows, int32_t width, int32_t threshold,
               const HoughAngleTable& angles, uint16_t* accumulator, int32_t rhoMax) {
    constexpr int32_t A = kHoughAngles;
    std::fill_n(accumulator, size_t(rhoMax) * A, uint16_t(0));
    if (rows < 1 || width < 1 || rhoMax < 1) return;
    const double H = rhoMax;
    const size_t cells = size_t(rhoMax) * A;
    // A pixel casts one vote per angle, so while at most 65535 pixels have voted
    // no bin can have passed the top: votes go in by plain increments, and every
    // further 65535 pixels are counted apart and added with saturation.
    std::vector<uint16_t> chunk;
    uint16_t* target = accumulator;
    int32_t inChunk = 0;
    const auto addChunk = [&] {
        for (size_t i = 0; i < cells; ++i)
            accumulator[i] = uint16_t(std::min<uint32_t>(uint32_t(accumulator[i]) + chunk[i], 0xFFFF));
        std::fill(chunk.begin(), chunk.end(), uint16_t(0));
    };
    std::array<double, A> ycos;
    for (int32_t j = 0; j < rows; ++j) {
        if (!filled[j]) continue;
        const double y = rows - j;
        for (int32_t a = 0; a < A; ++a)
            ycos[size_t(a)] = angles.cosA[size_t(a)] * y;
        const double* row = values + size_t(j) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (!(sampleconv::truncToInt64(row[x]) > threshold)) continue;
            if (inChunk == 0xFFFF) {
                if (chunk.empty()) {
                    chunk.assign(cells, 0);
                    target = chunk.data();
                } else {
                    addChunk();
                }
                inChunk = 0;
            }
            ++inChunk;
            const double dx = x;
            for (int32_t a = 0; a < A; ++a) {
                // Truncation toward zero: a value just below 0 still lands in row 0.
                const int32_t rho = int32_t(H - (angles.sinA[size_t(a)] * dx + ycos[size_t(a)]));
                if (uint32_t(rho) >= uint32_t(rhoMax)) continue;
                ++target[size_t(rho) * A + size_t(a)];
            }
        }
    }
    if (!chunk.empty()) addChunk();
}

HoughVotes HoughAccumulate(C2DTrace& source, C2DTrace& hough, const HoughParams& p) {
    HoughVotes result;
    if (!source.data || !source.rowValues || !hough.data || hough.sampleType() != SAMPLE_U16 ||
        hough.data->width != kHoughAngles)
        return result;
    const int32_t R = int32_t(source.data->count), W = int32_t(source.data->width);
    const int32_t H = int32_t(hough.data->count);
    if (R < 1 || W < 1 || H < 1 || source.rowValues->count < uint32_t(R)) return result;
    int32_t first = 0, last = 0;
    source.validRowRange(first, last);
    double mean = 0, sd = 0;
    source.data->getMeanSD(&mean, nullptr, nullptr, &sd, first, last);
    result.threshold = int32_t(std::trunc(mean + p.houghdifthreshold * sd));

    std::vector<double> values(size_t(R) * size_t(W));
    std::vector<uint8_t> filled(static_cast<size_t>(R));
    switch (source.sampleType()) {
    case SAMPLE_U16:
        copyRows<uint16_t>(source, values, filled);
        break;
    case SAMPLE_U8:
        copyRows<uint8_t>(source, values, filled);
        break;
    case SAMPLE_DOUBLE:
        copyRows<double>(source, values, filled);
        break;
    default:
        return result;
    }
    auto* acc = static_cast<uint16_t*>(hough.data->getAddress(0));
    houghVote(values.data(), filled.data(), R, W, result.threshold, HoughAngleTable(p.thetaMin), acc, H);
    for (size_t i = 0; i < size_t(H) * kHoughAngles; ++i)
        result.votes += acc[i];
    hough.head = 0;
    return result;
}

std::vector<CPoint> FindHoughPeaks(C2DTrace& hough, const HoughParams& p) {
    std::vector<CPoint> peaks;
    if (!hough.data || hough.sampleType() != SAMPLE_U16 || hough.data->width != kHoughAngles) return peaks;
    hough.clearEmptyRows();
    const int32_t H = int32_t(hough.data->count);
    const auto* acc = static_cast<const uint16_t*>(hough.data->getAddress(0));
    const std::span<const uint16_t> counts(acc, size_t(H) * kHoughAngles);
    const uint16_t m = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // No vote at all: every bin would scale by 255 / 0.
    if (m == 0) return peaks;
    CZZimage image(kHoughAngles, H, -1, 0, ZZ_GREY);
    if (!image.fromu16(counts, kHoughAngles, 255.0 / m)) return peaks;
    image.negativeROI(CRect());
    if (p.houghlowpass != 0) image.blur(1.0f);
    const int32_t level = int32_t(std::trunc((1.0 - p.houghthreshold * 0.01) * 255));
    const int32_t tolerance = (p.houghtol * 255) / 100;
    PointCollector sink(peaks);
    image.findminima8(&sink, level, tolerance, nullptr, nullptr);
    return peaks;
}

std::vector<HoughSegment> HoughToSlopes(const std::vector<CPoint>& peaks, const HoughGeometry& g) {
    std::vector<HoughSegment> segments;
    const double dtheta = HoughAngleStep(g.thetaMin);
    const double R = g.scanRows, W = g.scanWidth, dt = g.dt;
    const double yMax = W * g.yScale;
    for (const CPoint& pt : peaks) {
        if (segments.size() == kMaxSegments) break;
        const int32_t steps = kHoughAngles - 1 - pt.x;
        if (steps <= 0) continue; // theta 0: both ends at one instant
        const double theta = steps * dtheta;
        const double rhoP = g.rhoMax - pt.y;
        const double c = std::cos(theta), s = std::sin(theta), t = std::tan(theta);
        HoughSegment seg;
        seg.x1 = (R - c * rhoP - s * rhoP * t) * dt;
        seg.y1 = 0.0;
        seg.x2 = (R - c * rhoP + (W - s * rhoP) * t) * dt;
        seg.y2 = yMax;
        segments.push_back(seg);
    }
    return segments;
}
