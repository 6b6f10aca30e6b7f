#pragma once
// A smoke run (scripts/bench-smoke sets VANTREL_BENCH_SMOKE) shows that every benchmark
// still works, not how fast: what a benchmark fixes for steady figures (a number of
// iterations, a least time, a costly setup's size or its yardstick's planning) shrinks to
// the least that runs the same code.

#include <cstdlib>

inline bool smokeRun() {
    static const bool on = std::getenv("VANTREL_BENCH_SMOKE") != nullptr;
    return on;
}

// steady, or smoke in a smoke run.
template <class T> T steadyOrSmoke(T steady, T smoke) {
    return smokeRun() ? smoke : steady;
}
