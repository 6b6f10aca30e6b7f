#pragma once
// VANTREL_KERNEL_LOOP marks a hot loop's function. With GCC it gets the vectoriser even in
// builds that do not use it elsewhere, and on x86-64 a second copy for AVX2 chosen at load
// time (clang vectorises at -O2 and cannot clone templates). Neither changes a result: the
// integer loops are exact and the float loops keep their order of operations (AVX2 alone
// brings no FMA, so neither copy fuses a multiply and an add).

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VANTREL_KERNEL_LOOP __attribute__((optimize("tree-vectorize"), target_clones("avx2", "default")))
#elif defined(__GNUC__) && !defined(__clang__)
#define VANTREL_KERNEL_LOOP __attribute__((optimize("tree-vectorize")))
#else
#define VANTREL_KERNEL_LOOP
#endif
