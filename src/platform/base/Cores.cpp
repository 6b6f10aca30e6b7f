/*
 * Counts the cores this process may use and runs bands of work side by side: band 0 on the calling
 * thread, the others on threads started for them. A thread-local flag, set while a BandsInTurn
 * lives and restored when it goes, stops any threads being started.
 */
#include "platform/base/Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {
thread_local bool bandsInTurn = false;
} // namespace

BandsInTurn::BandsInTurn() : m_before(bandsInTurn) {
    bandsInTurn = true;
}

BandsInTurn::~BandsInTurn() {
    bandsInTurn = m_before;
}

bool RunBandsSideBySide(int bands, const std::function<bool(int band, bool ownThread)>& work) {
    if (bands < 1) return true;
    // -1 marks a band not yet run or whose thread threw; the final check needs every entry to be
    // 1.
    std::vector<char> done(size_t(bands), -1); // -1: not done yet
    std::vector<std::thread> workers;
    try {
        workers.reserve(size_t(bands));
        // Threads must all be joined before the retries below, which rerun the bands still at -1.
        for (int b = 1; b < bands && !bandsInTurn; ++b)
            workers.emplace_back([&, b] {
                try {
                    done[size_t(b)] = work(b, true);
                } catch (...) {
                    done[size_t(b)] = -1;
                }
            });
    } catch (...) {
        // No more threads to be had: the bands left are done here after the others.
    }
    done[0] = work(0, false);
    for (std::thread& t : workers)
        t.join();
    for (int b = 1; b < bands; ++b)
        if (done[size_t(b)] < 0) done[size_t(b)] = work(b, false);
    return std::all_of(done.begin(), done.end(), [](char v) { return v == 1; });
}
