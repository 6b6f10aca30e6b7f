#pragma once
// Our operation and a yardstick timed in the same benchmark loop. Each iteration times
// one batch of each, the side that goes first swapping every iteration, so neither always
// finds the other's data in the cache and both see the same load on the machine. Before
// each batch an untimed reset may restore the input (for in-place work), so copies that
// are not part of the work stay out of both sides. Counters: ours_time and
// <yardstick>_time, the median time of one call of each, and ours_time/<yardstick>_time,
// the ratio of the two medians (below 1: ours is faster). The benchmark's own time is
// that of our batch alone (register it with UseManualTime()).

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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

struct Medians {
    double ours = 0, theirs = 0; // seconds per call
};

// batch: calls of each side per timed sample, for work near the clock's resolution.
template <class Ours, class Theirs, class OursReset = NoReset, class TheirsReset = NoReset>
Medians measure(benchmark::State& state, Ours ours, Theirs theirs, int batch = 1, OursReset oursReset = {},
                TheirsReset theirsReset = {}) {
    using clock = std::chrono::steady_clock;
    std::vector<double> ourTimes, theirTimes;
    const auto timeOf = [batch](auto& reset, auto& run) {
        reset();
        const auto t0 = clock::now();
        for (int r = 0; r < batch; ++r)
            run();
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(clock::now() - t0).count();
    };
    bool oursFirst = true;
    for (auto _ : state) {
        double a, b;
        if (oursFirst) {
            a = timeOf(oursReset, ours);
            b = timeOf(theirsReset, theirs);
        } else {
            b = timeOf(theirsReset, theirs);
            a = timeOf(oursReset, ours);
        }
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

template <class Ours, class Theirs, class OursReset = NoReset, class TheirsReset = NoReset>
void time(benchmark::State& state, const std::string& yardstick, Ours ours, Theirs theirs, int batch = 1,
          OursReset oursReset = {}, TheirsReset theirsReset = {}) {
    report(state, yardstick, measure(state, ours, theirs, batch, oursReset, theirsReset));
}

} // namespace paired
