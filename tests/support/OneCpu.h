#pragma once
// The calling thread kept to one processor for a scope, as if the machine had one core:
// FFmpeg and x264 count the processors by the thread's affinity, and the threads they start
// inherit it. The thread's own affinity comes back afterwards.

#include <sched.h>

class OneCpu {
public:
    OneCpu() {
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &one);
                break;
            }
        m_held = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu() {
        if (m_held) sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

    // Whether the thread is kept to one processor.
    bool held() const { return m_held; }
    // The processors the calling thread may run on.
    static int usable() {
        cpu_set_t set;
        return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    }

private:
    cpu_set_t m_before{};
    bool m_held = false;
};
