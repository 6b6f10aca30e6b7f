#pragma once
// Whether a benchmark's timed runs did the work it names. A path that skips the work (a
// reset that restores nothing, a file that does not open, a search that finds nothing, a
// frame that is not decoded) would still report a figure, of nothing. A benchmark checks
// what its runs left after the loop, or between the runs (PairedTiming.h), never within
// the time; when the work was not done it ends with an error, which fails a smoke run.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

#include <benchmark/benchmark.h>

// Returns ok; when it is false the benchmark ends with an error naming the work (what) the
// runs did not do.
inline bool didWork(benchmark::State& state, bool ok, std::string_view what) {
    if (!ok && !state.error_occurred())
        state.SkipWithError(("a timed run did not do its work: " + std::string(what)).c_str());
    return ok;
}

// Whether the n values at v hold a result: not all 0, as an output a kernel never wrote is,
// and none NaN.
template <class T> bool holdsValues(const T* v, size_t n) {
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if constexpr (std::is_floating_point_v<T>)
            if (std::isnan(v[i])) return false;
        any = any || v[i] != 0;
    }
    return any;
}

// The bytes of the file at path; 0 when there is none.
inline uintmax_t fileBytes(const std::string& path) {
    std::error_code failed;
    const uintmax_t bytes = std::filesystem::file_size(path, failed);
    return failed ? 0 : bytes;
}
