// Builds a file of hot loops twice: once for processors with AVX2, in namespace avx2, and
// once for any processor, in namespace plain. The including file names the loops' file
// first:
//
//   #define VANTREL_KERNEL_FILE "signal/Fft_loops.h"
//   #include "platform/base/KernelCopies.h"
//
// The loops' file puts everything in namespace VANTREL_KERNEL_COPY, ending with the
// copy's table of entry points for VANTREL_DISPATCHED_KERNEL (KernelDispatch.h);
// VANTREL_KERNEL_COPY_AVX2 is 1 in the AVX2 copy, for intrinsics of its own.
// Every function declared in the AVX2 copy, template or not, is compiled for AVX2; what
// it calls from elsewhere (the standard library, the caller's helpers) keeps the default
// copy and is inlined or called as it is, so no AVX2 code leaks into shared symbols.
// No include guard: included once per file of loops, inside the including file's
// anonymous namespace.

#if !defined(VANTREL_HAVE_AVX2_COPY) || !defined(VANTREL_DISPATCHED_KERNEL)
#error "include platform/base/KernelDispatch.h and platform/base/KernelLoop.h at the top of the file"
#endif
#ifndef VANTREL_KERNEL_FILE
#error "VANTREL_KERNEL_FILE names the file of loops to build twice"
#endif

#if VANTREL_HAVE_AVX2_COPY
#define VANTREL_KERNEL_COPY avx2
#define VANTREL_KERNEL_COPY_AVX2 1
VANTREL_AVX2_BEGIN
#include VANTREL_KERNEL_FILE
VANTREL_AVX2_END
#undef VANTREL_KERNEL_COPY_AVX2
#undef VANTREL_KERNEL_COPY
#endif

#define VANTREL_KERNEL_COPY plain
#define VANTREL_KERNEL_COPY_AVX2 0
VANTREL_PLAIN_BEGIN
#include VANTREL_KERNEL_FILE
VANTREL_PLAIN_END
#undef VANTREL_KERNEL_COPY_AVX2
#undef VANTREL_KERNEL_COPY

#undef VANTREL_KERNEL_FILE
