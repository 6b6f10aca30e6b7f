// The still spells of a one-line scan and flow that turns.
#include <algorithm>
#include <cmath>
#include <span>

#include "linescan/LineScanResults.h"
#include "linescan/LineScanResults_rows.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"

using scanrows::rowsAgree;

StillSpells oneLineStillSpells(const C2DTrace* correllogram, int first, int last,
                               const LineScanCorrelationParams& pass) {
    const int32_t gap = pass.gap;
    const double coeflimit = pass.coeflimit;
    StillSpells s;
    if (correllogram == nullptr || correllogram->data == nullptr || correllogram->rowValues == nullptr ||
        correllogram->sampleType() != SAMPLE_U16)
        return s;
    const uint32_t count = correllogram->data->count, width = correllogram->data->width;
    // An empty or non-U16 correlogram, or a start outside [0, count), gives the empty result; last
    // is only checked afterwards.
    if (count == 0 || first < 0 || uint32_t(first) >= count) return s;
    const bool whole = last < 0 || uint32_t(last) >= count || last == first;
    // Rows run from first up to last going round the ring. With count 10, first 8 and last 2, (2 +
    // 10 - 8) % 10 = 4 rows: 8, 9, 0 and 1. stood is indexed in this visit order, not by row
    // number.
    const uint32_t visited = whole ? count : uint32_t((int64_t(last) + count - first) % count);
    const int32_t zero = linescan::ZeroShiftColumn(int32_t(width));
    // coeflimit is scaled by 1000 before it is compared with the row samples.
    const double threshold = coeflimit * 1000.0;
    s.stood.assign(visited, 0);
    const auto rowAt = [&](uint32_t i) {
        const uint32_t row = (uint32_t(first) + i) % count;
        return std::span<const uint16_t>(static_cast<const uint16_t*>(correllogram->data->getAddress(row)),
                                         width);
    };
    const auto filled = [&](uint32_t i) {
        return correllogram->rowValues->getValue((uint32_t(first) + i) % count) != 0.0;
    };
    // Only rows with a non-zero rowValues entry can stand, and a row StillRow accepts gets 1.
    for (uint32_t i = 0; i < visited; ++i)
        if (filled(i) && linescan::StillRow(rowAt(i), zero, threshold)) s.stood[i] = 1;
    // Whether the cells of row i moved: a peak off none, above the limit, that tops the row.
    const auto moved = [&](uint32_t i) {
        return filled(i) && linescan::correlationPeak(rowAt(i), zero, false, threshold).position >= 0 &&
               !linescan::TopsAtNone(rowAt(i), zero, threshold);
    };
    // The spells of kMinStillRows or more; a spell fewer rows after another, none of them
    // moving (a row whose correlation fell below the limit, or topped a little off none),
    // goes on with it: one stop, not two.
    std::vector<std::pair<uint32_t, uint32_t>> spells;
    for (uint32_t i = 0; i < visited;) {
        if (s.stood[i] != 1) {
            ++i;
            continue;
        }
        uint32_t end = i;
        while (end < visited && s.stood[end] == 1)
            ++end;
        // A run shorter than kMinStillRows is wiped back to 0, so it neither counts nor bridges
        // later runs.
        if (end - i < uint32_t(kMinStillRows)) {
            std::fill(s.stood.begin() + i, s.stood.begin() + end, uint8_t(0));
        } else if (!spells.empty() && i - spells.back().second < uint32_t(kMinStillRows) && [&] {
                       for (uint32_t k = spells.back().second; k < i; ++k)
                           if (moved(k)) return false;
                       return true;
                   }()) {
            std::fill(s.stood.begin() + spells.back().second, s.stood.begin() + i, uint8_t(1));
            spells.back().second = end;
        } else {
            spells.emplace_back(i, end);
        }
        i = end;
    }
    // Each spell is widened by gap - 1 rows on each side, and by none when gap is 1 or less; gap 3
    // gives 2.
    const auto straddle = std::max(gap, 1) - 1;
    for (const auto& [i, end] : spells) {
        ++s.spells;
        // stillRows takes the straddle once per spell, whether or not those rows fit in the range
        // or were already taken.
        s.stillRows += double(end - i) + straddle;
        for (int32_t k = 1; k <= straddle; ++k) {
            // Rows marked 2 are straddle rows, and only rows still at 0 are marked, so a
            // neighbouring spell's 1s are kept. A spell [5, 9) with straddle 2 marks rows 3, 4, 9
            // and 10.
            if (i >= uint32_t(k) && s.stood[i - uint32_t(k)] == 0) s.stood[i - uint32_t(k)] = 2;
            if (end - 1 + uint32_t(k) < visited && s.stood[end - 1 + uint32_t(k)] == 0)
                s.stood[end - 1 + uint32_t(k)] = 2;
        }
    }
    return s;
}

bool flowReverses(const std::vector<double>& velocities, double a, double b, int32_t minRun,
                  FlowPattern* pattern) {
    std::vector<double> forward, backward;
    int32_t turns = 0;
    for (size_t i = 0; i < velocities.size(); ++i) {
        (velocities[i] > 0 ? forward : backward).push_back(velocities[i]);
        // turns counts sign changes between neighbouring rows.
        if (i > 0 && (velocities[i] > 0) != (velocities[i - 1] > 0)) ++turns;
    }
    const double n = double(velocities.size());
    // Both ways must be present, and each must hold at least kMinWayShare of all rows; an empty
    // list fails here.
    if (forward.empty() || backward.empty() || double(forward.size()) < kMinWayShare * n ||
        double(backward.size()) < kMinWayShare * n)
        return false;
    // turns times minRun may not exceed n, so runs average at least minRun rows. With 20 rows and
    // minRun 5, at most 4 turns pass. Each way must also agree on its velocity.
    if (double(turns) * std::max(minRun, 1) > n || !rowsAgree(forward) || !rowsAgree(backward)) return false;
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0.0;
        for (double x : v)
            sum += x;
        return sum / double(v.size());
    };
    // The mean of each way goes through a * x + b.
    pattern->forward = a * mean(forward) + b;
    pattern->backward = a * mean(backward) + b;
    // Shares are percentages of all rows and sum to 100.
    pattern->forwardShare = 100.0 * double(forward.size()) / n;
    pattern->backwardShare = 100.0 * double(backward.size()) / n;
    return true;
}
