#include "imagecore/LineScanHough.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <span>

#include "imagecore/Kernels_Minima.h"
#include "imagecore/ZZimage.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/SampleConvert.h"

namespace {

// A little below pi/2, as the angle range has always been laid out.
constexpr size_t kMaxSegments = 1000;
// How many times the evenly scattered votes a streak's bin must hold.
constexpr double kStreakContrast = 2.5;
// Over its own rows' even share (HoughBinRowVotes): lamp bands hold about once it,
// cells' streaks 1.6 times and more.
constexpr double kRowStreakContrast = 1.3;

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

// The ring row read j-th, the oldest first.
int32_t ringHead(const C2DTrace& src, int32_t rows) {
    return int32_t(src.head) < rows ? int32_t(src.head) : 0;
}

template <class E> void copyRows(const C2DTrace& src, std::vector<double>& values) {
    const int32_t rows = int32_t(src.data->count), w = int32_t(src.data->width);
    const auto* all = static_cast<const E*>(src.data->getAddress(0));
    for (int32_t j = 0, r = ringHead(src, rows); j < rows; ++j, r = r + 1 == rows ? 0 : r + 1) {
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
    // A negative or undefined product (a damaged file or setting) leaves no angle out.
    const double t = std::atan(sampleInterval * houghmin);
    return t > 0.0 ? t : 0.0;
}

double HoughAngleStep(double thetaMin) {
    return (kQuarterTurn - thetaMin) / kHoughAngles;
}

double HoughColumnDegrees(int32_t column, double thetaMin) {
    const double theta = (kHoughAngles - 1 - column) * HoughAngleStep(thetaMin);
    return (kQuarterTurn - theta) * (180.0 / std::numbers::pi);
}

HoughAngleAxis HoughAxis(double thetaMin) {
    HoughAngleAxis a;
    a.step = HoughAngleStep(thetaMin) * (180.0 / std::numbers::pi);
    a.first = HoughColumnDegrees(0, thetaMin) - 0.5 * a.step;
    return a;
}

HoughAngleTable::HoughAngleTable(double thetaMin) : dtheta(HoughAngleStep(thetaMin)) {
    double theta = 0.0;
    for (int32_t a = kHoughAngles - 1; a >= 0; --a) {
        sinA[size_t(a)] = std::sin(theta);
        cosA[size_t(a)] = std::cos(theta);
        theta += dtheta;
    }
}

std::vector<uint8_t> HoughFilledRows(const C2DTrace& source) {
    std::vector<uint8_t> filled;
    if (!source.data || !source.rowValues) return filled;
    const int32_t rows = int32_t(source.data->count);
    if (source.rowValues->count < uint32_t(rows)) return filled;
    filled.resize(size_t(rows));
    for (int32_t j = 0, r = ringHead(source, rows); j < rows; ++j, r = r + 1 == rows ? 0 : r + 1)
        filled[size_t(j)] = source.rowValues->getValue(uint32_t(r)) != 0.0;
    return filled;
}

std::vector<uint8_t> HoughVotingRows(const C2DTrace& source, std::span<const uint8_t> setAside) {
    std::vector<uint8_t> voting = HoughFilledRows(source);
    if (setAside.empty() || !source.data) return voting;
    if (voting.empty()) voting.assign(size_t(source.data->count), 1);
    for (size_t j = 0; j < voting.size() && j < setAside.size(); ++j)
        if (setAside[j] != 0) voting[j] = 0;
    return voting;
}

namespace {

// Each filled row's pixel centres the voting puts into the bin (column, rho): perRow(j, n).
template <class PerRow>
void binRows(const std::vector<uint8_t>& filled, int32_t rows, int32_t width, const HoughAngleTable& angles,
             int32_t column, int32_t rho, int32_t rhoMax, PerRow&& perRow) {
    if (rows < 1 || width < 1 || column < 0 || column >= kHoughColumns || rho < 0 || rho >= rhoMax) return;
    const bool everyRow = filled.size() != size_t(rows);
    // The mirrored columns vote x' = W - 1 - x, which runs over the same 0 .. W - 1.
    const int32_t a = column < kHoughAngles ? column : kHoughColumns - 1 - column;
    const double s = angles.sinA[size_t(a)], c = angles.cosA[size_t(a)], H = rhoMax;
    // The same arithmetic as the voting, so a pixel on a bin's edge lands where its vote did.
    const auto rhoOf = [&](int32_t x, int32_t y) { return int32_t(H - (s * double(x) + c * double(y))); };
    for (int32_t j = 0; j < rows; ++j) {
        if (!everyRow && !filled[size_t(j)]) continue;
        const int32_t y = rows - j;
        int32_t from = 0, to = width - 1;
        if (s > 0) {
            // rho <= H - c y - s x < rho + 1 (or -1 < .. < 1 for row 0, truncation toward
            // zero): an interval of x, widened by one each side and checked pixel by pixel.
            const double top = H - c * double(y) - rho;
            const double lo = std::floor((top - 1) / s) - 1,
                         hi = std::ceil((top + (rho == 0 ? 1 : 0)) / s) + 1;
            from = int32_t(std::clamp(lo, 0.0, double(width)));
            to = int32_t(std::clamp(hi, -1.0, double(width - 1)));
        }
        int32_t n = 0;
        for (int32_t x = from; x <= to; ++x)
            n += rhoOf(x, y) == rho ? 1 : 0;
        if (n > 0) perRow(j, n);
    }
}

} // namespace

int32_t HoughBinCoverage(const std::vector<uint8_t>& filled, int32_t rows, int32_t width,
                         const HoughAngleTable& angles, int32_t column, int32_t rho, int32_t rhoMax) {
    int32_t n = 0;
    binRows(filled, rows, width, angles, column, rho, rhoMax, [&](int32_t, int32_t k) { n += k; });
    return n;
}

double HoughBinRowVotes(const std::vector<uint8_t>& filled, int32_t rows, int32_t width,
                        const HoughAngleTable& angles, int32_t column, int32_t rho, int32_t rhoMax,
                        std::span<const double> rowDensity) {
    double votes = 0.0;
    binRows(filled, rows, width, angles, column, rho, rhoMax, [&](int32_t j, int32_t k) {
        if (size_t(j) < rowDensity.size()) votes += k * rowDensity[size_t(j)];
    });
    return votes;
}

C2DTrace* HoughSource(const LineScanTraces& t, const LineScanCorrelationParams& p) {
    if (p.use2D && p.hipass) return t.scanTrace ? t.scanTrace : t.difference;
    return t.difference;
}

void houghVote(const double* values, const uint8_t* filled, int32_t rows, int32_t width, int32_t threshold,
               const HoughAngleTable& angles, uint16_t* accumulator, int32_t rhoMax) {
    constexpr int32_t A = kHoughAngles, C = kHoughColumns;
    std::fill_n(accumulator, size_t(rhoMax) * C, uint16_t(0));
    if (rows < 1 || width < 1 || rhoMax < 1) return;
    // The voting pixels once, then one column at a time over all of them: the
    // column's counts stay in the first-level cache as 32-bit sums and are
    // clamped to 65535 when stored, so a crowded bin saturates, never wraps.
    std::vector<int32_t> xs, mirroredXs, ys;
    for (int32_t j = 0; j < rows; ++j) {
        if (!filled[j]) continue;
        const double* row = values + size_t(j) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (!(sampleconv::truncToInt64(row[x]) > threshold)) continue;
            xs.push_back(x);
            mirroredXs.push_back(width - 1 - x);
            ys.push_back(rows - j);
        }
    }
    const size_t n = xs.size();
    // Neighbouring pixels often share a bin: four interleaved tallies keep the
    // increments from waiting on each other.
    constexpr size_t kLanes = 4;
    std::vector<uint32_t> tally(kLanes * size_t(rhoMax));
    constexpr size_t kBlock = 256;
    std::array<int32_t, kBlock> rho;
    const double H = rhoMax;
    const auto voteColumn = [&](const std::vector<int32_t>& px, int32_t a, int32_t column) {
        std::fill(tally.begin(), tally.end(), 0u);
        const double s = angles.sinA[size_t(a)], c = angles.cosA[size_t(a)];
        for (size_t b = 0; b < n; b += kBlock) {
            const size_t m = std::min(kBlock, n - b);
            // Truncation toward zero: a value just below 0 still lands in row 0.
            for (size_t i = 0; i < m; ++i)
                rho[i] = int32_t(H - (s * double(px[b + i]) + c * double(ys[b + i])));
            for (size_t i = 0; i < m; ++i)
                if (uint32_t(rho[i]) < uint32_t(rhoMax))
                    ++tally[size_t(rho[i]) * kLanes + (i & (kLanes - 1))];
        }
        for (int32_t r = 0; r < rhoMax; ++r) {
            const uint32_t* t = tally.data() + size_t(r) * kLanes;
            const uint32_t sum = t[0] + t[1] + t[2] + t[3];
            accumulator[size_t(r) * C + size_t(column)] = uint16_t(std::min<uint32_t>(sum, 0xFFFF));
        }
    };
    for (int32_t a = 0; a < A; ++a) {
        voteColumn(xs, a, a);
        // The other way: column 510 - a of the mirrored scan; theta 0 (column 255) is voted once.
        if (a < A - 1) voteColumn(mirroredXs, a, C - 1 - a);
    }
}

HoughVotes HoughAccumulate(C2DTrace& source, C2DTrace& hough, const HoughParams& p,
                           std::span<const uint8_t> setAside) {
    HoughVotes result;
    if (!source.data || !source.rowValues || !hough.data || hough.sampleType() != SAMPLE_U16 ||
        hough.data->width != kHoughColumns)
        return result;
    const int32_t R = int32_t(source.data->count), W = int32_t(source.data->width);
    const int32_t H = int32_t(hough.data->count);
    if (R < 1 || W < 1 || H < 1 || source.rowValues->count < uint32_t(R)) return result;
    int32_t first = 0, last = 0;
    source.validRowRange(first, last);
    double mean = 0, sd = 0;
    source.data->getMeanSD(&mean, nullptr, nullptr, &sd, first, last);
    // Saturated: a threshold from a damaged file must not overflow; undefined votes nothing.
    const double threshold = std::trunc(mean + p.houghdifthreshold * sd);
    result.threshold =
        std::isnan(threshold) ? INT32_MAX : int32_t(std::clamp(threshold, -2147483648.0, 2147483647.0));

    std::vector<double> values(size_t(R) * size_t(W));
    const std::vector<uint8_t> filled = HoughVotingRows(source, setAside);
    switch (source.sampleType()) {
    case SAMPLE_U16:
        copyRows<uint16_t>(source, values);
        break;
    case SAMPLE_U8:
        copyRows<uint8_t>(source, values);
        break;
    case SAMPLE_DOUBLE:
        copyRows<double>(source, values);
        break;
    default:
        return result;
    }
    auto* acc = static_cast<uint16_t*>(hough.data->getAddress(0));
    houghVote(values.data(), filled.data(), R, W, result.threshold, HoughAngleTable(p.thetaMin), acc, H);
    for (size_t i = 0; i < size_t(H) * kHoughColumns; ++i)
        result.votes += acc[i];
    hough.head = 0;
    return result;
}

std::vector<CPoint> FindHoughPeaks(C2DTrace& hough, const HoughParams& p, const HoughGeometry& g) {
    std::vector<CPoint> peaks;
    if (!hough.data || hough.sampleType() != SAMPLE_U16 || hough.data->width != kHoughColumns) return peaks;
    hough.clearEmptyRows();
    const int32_t H = int32_t(hough.data->count);
    const auto* acc = static_cast<const uint16_t*>(hough.data->getAddress(0));
    const std::span<const uint16_t> counts(acc, size_t(H) * kHoughColumns);
    const uint16_t m = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // No vote at all: every bin would scale by 255 / 0.
    if (m == 0) return peaks;
    CZZimage image(kHoughColumns, H, -1, 0, ZZ_GREY);
    if (!image.fromu16(counts, kHoughColumns, 255.0 / m)) return peaks;
    image.negativeROI(CRect());
    if (p.houghlowpass != 0) image.blur(1.0f);
    // Both are percentages; a file or setting beyond 0..100 takes the nearest end.
    const int32_t level = int32_t(std::trunc((1.0 - std::clamp(p.houghthreshold, 0, 100) * 0.01) * 255));
    const int32_t tolerance = (std::clamp(p.houghtol, 0, 100) * 255) / 100;
    PointCollector sink(peaks);
    image.findminima8(&sink, level, tolerance, nullptr, nullptr);
    // The end columns gather the votes of every line steeper than the range
    // (still cells, or slower than houghmin) whatever its true angle; a peak
    // no stronger than that pile may be its flank and is no streak.
    uint16_t edge = 0;
    for (int32_t r = 0; r < H; ++r)
        edge = std::max(
            {edge, counts[size_t(r) * kHoughColumns], counts[size_t(r) * kHoughColumns + kHoughColumns - 1]});
    std::erase_if(
        peaks, [&](const CPoint& pt) { return counts[size_t(pt.y) * kHoughColumns + size_t(pt.x)] <= edge; });
    // A streak stands out from the bright pixels around it: its bin holds well
    // over the votes it would collect from them scattered evenly over the rows
    // that voted. Rows the run left empty hold no voter, so they count neither
    // in the density nor in the bin's pixels; and a bin holds as many pixels as
    // it does, not its line's length: at slopes of small whole ratios (one,
    // two points a row) the pixels line up and a bin gathers a third more of
    // them. Weighed so, the noise of a still, high-passed scan stays below
    // twice its share, and the streaks of moving cells hold four times it and more.
    const int32_t R = g.scanRows, W = g.scanWidth;
    if (R < 1 || W < 1) return {};
    // Points a row of a column's line: cot(theta), in the mirrored half as well.
    const double fastest = W / kMinStreakRows, dtheta = HoughAngleStep(p.thetaMin);
    std::erase_if(peaks, [&](const CPoint& pt) {
        const double theta = std::abs(kHoughAngles - 1 - pt.x) * dtheta;
        return !(std::tan(theta) * fastest >= 1.0);
    });
    const bool everyRow = g.filled.size() != size_t(R);
    const int64_t filledRows =
        everyRow ? R : std::count_if(g.filled.begin(), g.filled.end(), [](uint8_t f) { return f != 0; });
    if (filledRows < 1) return {};
    double voters = 0; // every voting pixel counts once at theta 0
    for (int32_t r = 0; r < H; ++r)
        voters += counts[size_t(r) * kHoughColumns + kHoughAngles - 1];
    const double density = voters / (double(filledRows) * W);
    const HoughAngleTable angles(p.thetaMin);
    // Each row's own density: the theta-0 column holds row j's voting pixels at rho H - R + j.
    std::vector<double> rowDensity(size_t(R), 0.0);
    for (int32_t j = 0; j < R; ++j)
        if (const int32_t rho = H - R + j; rho >= 0 && rho < H)
            rowDensity[size_t(j)] = counts[size_t(rho) * kHoughColumns + kHoughAngles - 1] / double(W);
    std::erase_if(peaks, [&](const CPoint& pt) {
        const double expected = density * HoughBinCoverage(g.filled, R, W, angles, pt.x, pt.y, H);
        // A lamp that brightens a few rows together fills them end to end: a line across
        // just those rows gathers their votes as a streak would, but no more than the
        // rows hold spread evenly along them. A cell's streak stands out within its rows.
        const double ownRows = HoughBinRowVotes(g.filled, R, W, angles, pt.x, pt.y, H, rowDensity);
        const double votes = counts[size_t(pt.y) * kHoughColumns + size_t(pt.x)];
        return !(votes > kStreakContrast * expected) || !(votes > kRowStreakContrast * ownRows);
    });
    return peaks;
}

namespace {

// The peaks' lines as found, at their bins' columns and rows.
std::vector<HoughLine> linesAt(const std::vector<CPoint>& peaks) {
    std::vector<HoughLine> lines;
    lines.reserve(peaks.size());
    for (const CPoint& pt : peaks)
        lines.push_back({double(pt.x), double(pt.y)});
    return lines;
}

} // namespace

std::vector<HoughLine> RefineHoughPeaks(const C2DTrace& hough, const std::vector<CPoint>& peaks,
                                        const HoughGeometry& g) {
    std::vector<HoughLine> lines = linesAt(peaks);
    if (!hough.data || hough.sampleType() != SAMPLE_U16 || hough.data->width != kHoughColumns) return lines;
    const int32_t H = int32_t(hough.data->count), R = g.scanRows, W = g.scanWidth;
    if (H < 3 || R < 1 || W < 2) return lines;
    const auto* acc = static_cast<const uint16_t*>(hough.data->getAddress(0));
    const double dtheta = HoughAngleStep(g.thetaMin);
    const auto at = [&](int32_t rho, int32_t column) {
        return rho < 0 || rho >= H ? 0.0 : double(acc[size_t(rho) * kHoughColumns + size_t(column)]);
    };
    // How tightly the votes of column `column` gather within kRefineRhoBins of row rc.
    const auto gathered = [&](int32_t column, double rc) {
        const int32_t centre = int32_t(std::lround(rc));
        double sum = 0.0;
        for (int32_t rho = centre - kRefineRhoBins; rho <= centre + kRefineRhoBins; ++rho) {
            const double v = at(rho - 1, column) + 2 * at(rho, column) + at(rho + 1, column);
            sum += v * v;
        }
        return sum;
    };
    for (HoughLine& line : lines) {
        const int32_t peakColumn = int32_t(line.column), steps = kHoughAngles - 1 - peakColumn;
        if (steps == 0) continue;
        // Work in the line's own scan (the mirrored one right of theta 0): there the
        // angle is k dtheta with k = |steps|, and its column moves away from theta 0 as k grows.
        const int32_t k0 = std::abs(steps), away = steps > 0 ? -1 : 1;
        const double s0 = std::sin(k0 * dtheta), c0 = std::cos(k0 * dtheta);
        // The bin holds x sin + y cos within (H - row - 1, H - row]: its middle.
        const double P = H - line.row - 0.5;
        // The stretch of the line over the scan's pixel centres (y = 1 .. R), and its middle.
        const double xa = std::max(0.0, (P - R * c0) / s0), xb = std::min(W - 1.0, (P - c0) / s0);
        if (!(xa <= xb)) continue;
        const double xm = 0.5 * (xa + xb), ym = (P - xm * s0) / c0;
        const int32_t kFrom = std::max(1, k0 - kRefineColumns),
                      kTo = std::min(kHoughAngles - 2, k0 + kRefineColumns);
        std::vector<double> score;
        int32_t best = -1;
        for (int32_t k = kFrom; k <= kTo; ++k) {
            const double th = k * dtheta;
            const double rc = H - (xm * std::sin(th) + ym * std::cos(th)) - 0.5;
            score.push_back(gathered(kHoughAngles - 1 + away * k, rc));
            if (best < 0 || score.back() > score[size_t(best)]) best = int32_t(score.size()) - 1;
        }
        if (best < 0) continue;
        double k = kFrom + best;
        if (best > 0 && best + 1 < int32_t(score.size())) {
            const double a = score[size_t(best) - 1], b = score[size_t(best)], c = score[size_t(best) + 1];
            const double den = a - 2 * b + c;
            if (den < 0) k += std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
        }
        const double th = k * dtheta;
        line.column = kHoughAngles - 1 + away * k;
        line.row = H - (xm * std::sin(th) + ym * std::cos(th)) - 0.5;
    }
    return lines;
}

std::vector<HoughSegment> HoughToSlopes(const std::vector<CPoint>& peaks, const HoughGeometry& g) {
    return HoughToSlopes(linesAt(peaks), g);
}

namespace {

// The segments less those whose span holds kMinSilentRows rows or more that did not
// vote between rows that did.
void dropSegmentsAcrossSilentRows(std::vector<HoughSegment>& segments, const HoughGeometry& g) {
    const int32_t R = g.scanRows;
    if (g.filled.size() != size_t(R) || R < 1 || !(g.dt > 0.0)) return;
    std::vector<int32_t> silentBefore(size_t(R) + 1, 0);
    for (int32_t j = 0; j < R; ++j)
        silentBefore[size_t(j) + 1] = silentBefore[size_t(j)] + (g.filled[size_t(j)] != 0 ? 0 : 1);
    if (silentBefore.back() < kMinSilentRows) return;
    std::erase_if(segments, [&](const HoughSegment& s) {
        // Row j lies at j dt on the segment's time axis.
        const double lo = std::min(s.x1, s.x2) / g.dt, hi = std::max(s.x1, s.x2) / g.dt;
        if (!(hi >= 0.0 && lo <= R - 1.0)) return false;
        int32_t a = int32_t(std::ceil(std::max(lo, 0.0))), b = int32_t(std::floor(std::min(hi, R - 1.0)));
        while (a <= b && g.filled[size_t(a)] == 0)
            ++a;
        while (b > a && g.filled[size_t(b)] == 0)
            --b;
        return a < b && silentBefore[size_t(b)] - silentBefore[size_t(a)] >= kMinSilentRows;
    });
}

} // namespace

std::vector<HoughSegment> HoughStreaks(C2DTrace& hough, const HoughParams& p, const HoughGeometry& g) {
    const std::vector<CPoint> peaks = FindHoughPeaks(hough, p, g);
    std::vector<HoughSegment> segments = HoughToSlopes(RefineHoughPeaks(hough, peaks, g), g);
    dropSegmentsAcrossSilentRows(segments, g);
    return segments;
}

std::vector<HoughSegment> HoughToSlopes(const std::vector<HoughLine>& lines, const HoughGeometry& g) {
    std::vector<HoughSegment> segments;
    const double dtheta = HoughAngleStep(g.thetaMin);
    const double R = g.scanRows, W = g.scanWidth, dt = g.dt;
    const double yMax = W * g.yScale;
    for (const HoughLine& pt : lines) {
        if (segments.size() == kMaxSegments) break;
        const double steps = kHoughAngles - 1 - pt.column;
        if (steps == 0) continue; // theta 0: both ends at one instant
        // A column right of theta 0 is a forward line of the mirrored scan.
        const bool mirrored = steps < 0;
        const double theta = std::abs(steps) * dtheta;
        const double rhoP = g.rhoMax - pt.row;
        const double c = std::cos(theta), s = std::sin(theta), t = std::tan(theta);
        // The time at which the line passes position x of its own (mirrored or not) scan.
        const auto timeAt = [&](double x) { return (R - c * rhoP + (x - s * rhoP) * t) * dt; };
        HoughSegment seg;
        seg.x1 = timeAt(mirrored ? W - 1 : 0);
        seg.y1 = 0.0;
        seg.x2 = timeAt(mirrored ? -1 : W);
        seg.y2 = yMax;
        segments.push_back(seg);
    }
    return segments;
}
