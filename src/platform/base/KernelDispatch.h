#pragma once
// The hot loops of the transforms, the filters and the image kernels come in two copies:
// one for any x86-64 processor (SSE2) and one for processors with AVX2 (KernelCopies.h
// builds them). Each kernel keeps its entry points in one table per copy and runs the
// AVX2 table where the processor has AVX2. Both copies give the same bits: the integer
// loops are exact, the float loops keep their order of operations, and neither copy
// fuses a multiply and an add (AVX2 brings no FMA).

#include <atomic>
#include <string>
#include <vector>

#include "platform/base/KernelLoop.h"

enum class KernelCopy { Default, Avx2 };

// Whether the processor, and the system with it, runs AVX2 code.
bool ProcessorHasAvx2();

// The best copy the kernels may take from now on: Avx2 (the start) lets each take the
// best the processor runs, Default holds every kernel to the default copy.
void LimitKernelCopies(KernelCopy best);
KernelCopy KernelCopyLimit();

namespace kernel_dispatch {
bool detectAvx2();
// Read at every call of a kernel, so kept where an inline function reaches them. Before
// its initialiser has run the flag is false: a kernel called that early takes the default
// copy, which gives the same results.
inline const bool processorHasAvx2 = detectAvx2();
inline std::atomic<KernelCopy> copyLimit{KernelCopy::Avx2};
} // namespace kernel_dispatch

// Whether a kernel with an AVX2 copy (or without one) runs it now.
inline bool KernelTakesAvx2(bool hasAvx2Copy) {
    return hasAvx2Copy && kernel_dispatch::processorHasAvx2 &&
           kernel_dispatch::copyLimit.load(std::memory_order_relaxed) == KernelCopy::Avx2;
}

// "avx2" or "default": the copy the kernel of that name runs now; "" when no kernel of
// that name is linked into the program.
std::string KernelVariant(const std::string& name);
// The names of the kernels linked into the program, sorted.
std::vector<std::string> KernelNames();

// Adds a kernel to the ones KernelVariant knows; returns true, for a static initialiser.
bool RegisterKernel(const char* name, bool hasAvx2Copy);

// A kernel's table of entry points (Table: a struct of function pointers) in both copies;
// avx2 is null in a build without an AVX2 copy. Constant, so usable before any static
// initialiser has run.
template <class Table> struct DispatchedKernel {
    const char* name;
    const Table* avx2;
    const Table* fallback;
    const Table& get() const { return KernelTakesAvx2(avx2 != nullptr) ? *avx2 : *fallback; }
};

// Defines `var`, the DispatchedKernel of the tables `table` of this file's copies
// (avx2::table, where the build has that copy, and plain::table; KernelCopies.h), and
// makes it known to KernelVariant under `name`.
#define VANTREL_DISPATCHED_KERNEL(var, Table, table, name)                                                   \
    constexpr DispatchedKernel<Table> var{name, VANTREL_AVX2_COPY_OF(table), &plain::table};                 \
    [[maybe_unused]] const bool var##Registered = RegisterKernel(name, var.avx2 != nullptr)
