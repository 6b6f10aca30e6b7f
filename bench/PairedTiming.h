#pragma once
// Our operation and a yardstick timed in the same benchmark loop. Each iteration times
// one batch of each, the side that goes first swapping every iteration, so neither always
// finds the other's data in the cache and both see the same load on the machine. Before
// each batch an untimed reset may restore the input (for in-place work), so copies that
// are not part of the work stay out of both sides, and after each batch an untimed check
// may ask whether it did its work (DidWork.h): a check that fails ends the loop, the
// benchmark reporting an error. Counters: ours_time and
// <yardstick>_time, the median time of one call of each, and ours_time/<yardstick>_time,
// the ratio of the two medians (below 1: ours is faster). The benchmark's own time is
// that of our batch alone (register it with UseManualTime()).

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "DidWork.h"

// A yardstick's plain loop (a free function, not a template) built as our kernels are:
// a copy for AVX2, taken where the processor has it, and a default one.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PAIRED_PLAIN_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PAIRED_PLAIN_LOOP
#endif

namespace paired {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    const size_t h = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(h), v.end());
    if (v.size() % 2) return v[h];
    return (v[h] + *std::max_element(v.begin(), v.begin() + ptrdiff_t(h))) / 2;
}

struct NoReset {
    void operator()() const {}
};

struct NoCheck {
    bool operator()() const { return true; }
};

struct Medians {
    double ours = 0, theirs = 0; // seconds per call
};

// batch: calls of each side per timed sample, for work near the clock's resolution. A
// check returns whether the batch before it did its work, through didWork.
template <class Ours, class Theirs, class OursReset = NoReset, class TheirsReset = NoReset,
          class OursCheck = NoCheck, class TheirsCheck = NoCheck>
Medians measure(benchmark::State& state, Ours ours, Theirs theirs, int batch = 1, OursReset oursReset = {},
                TheirsReset theirsReset = {}, OursCheck oursCheck = {}, TheirsCheck theirsCheck = {}) {
    using clock = std::chrono::steady_clock;
    std::vector<double> ourTimes, theirTimes;
    // The seconds of one batch into `seconds`; whether it did its work.
    const auto timeOf = [batch, &state](auto& reset, auto& run, auto& check, double& seconds) {
        reset();
        const auto t0 = clock::now();
        for (int r = 0; r < batch; ++r)
            run();
        benchmark::ClobberMemory();
        seconds = std::chrono::duration<double>(clock::now() - t0).count();
        return didWork(state, check(), "a batch of the paired loop");
    };
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        const bool worked =
            oursFirst ? timeOf(oursReset, ours, oursCheck, a) && timeOf(theirsReset, theirs, theirsCheck, b)
                      : timeOf(theirsReset, theirs, theirsCheck, b) && timeOf(oursReset, ours, oursCheck, a);
        if (!worked) break;
        oursFirst = !oursFirst;
        ourTimes.push_back(a / batch);
        theirTimes.push_back(b / batch);
        state.SetIterationTime(a);
    }
    return {median(ourTimes), median(theirTimes)};
}

inline void report(benchmark::State& state, const std::string& yardstick, Medians m) {
    state.counters["ours_time"] = m.ours;
    state.counters[yardstick + "_time"] = m.theirs;
    state.counters["ours_time/" + yardstick + "_time"] = m.theirs > 0 ? m.ours / m.theirs : 0.0;
}

template <class Ours, class Theirs, class OursReset = NoReset, class TheirsReset = NoReset,
          class OursCheck = NoCheck, class TheirsCheck = NoCheck>
void time(benchmark::State& state, const std::string& yardstick, Ours ours, Theirs theirs, int batch = 1,
          OursReset oursReset = {}, TheirsReset theirsReset = {}, OursCheck oursCheck = {},
          TheirsCheck theirsCheck = {}) {
    report(state, yardstick,
           measure(state, ours, theirs, batch, oursReset, theirsReset, oursCheck, theirsCheck));
}

} // namespace paired
