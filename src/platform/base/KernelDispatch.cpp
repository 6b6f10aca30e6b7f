/*
 * Records each kernel's name and whether it has an AVX2 copy. It answers which copy each kernel
 * runs now by combining that record with the processor check and the current limit, so its answers
 * follow LimitKernelCopies.
 */
#include "platform/base/KernelDispatch.h"

#include <map>

namespace {

// Filled by static initialisers, the same at every start.
std::map<std::string, bool>& registry() {
    // A function-local static is built at first use, so registrations from other files' static
    // initialisers find it ready.
    static std::map<std::string, bool> kernels;
    return kernels;
}

} // namespace

bool kernel_dispatch::detectAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Needed when this runs from a static initialiser, before the runtime's own CPU detection.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool ProcessorHasAvx2() {
    static const bool has = kernel_dispatch::detectAvx2();
    return has;
}

void LimitKernelCopies(KernelCopy best) {
    kernel_dispatch::copyLimit.store(best, std::memory_order_relaxed);
}

KernelCopy KernelCopyLimit() {
    return kernel_dispatch::copyLimit.load(std::memory_order_relaxed);
}

std::string KernelVariant(const std::string& name) {
    const auto& kernels = registry();
    const auto it = kernels.find(name);
    if (it == kernels.end()) return "";
    return KernelTakesAvx2(it->second) ? "avx2" : "default";
}

std::vector<std::string> KernelNames() {
    std::vector<std::string> names;
    for (const auto& [name, copy] : registry())
        names.push_back(name);
    return names;
}

bool RegisterKernel(const char* name, bool hasAvx2Copy) {
    registry()[name] = hasAvx2Copy;
    return true;
}
