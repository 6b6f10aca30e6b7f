#pragma once
// Hot loops are built in two copies (KernelCopies.h), the AVX2 one between
// VANTREL_AVX2_BEGIN and VANTREL_AVX2_END, and each kernel takes its copy at run time
// (KernelDispatch.h). Neither copy changes a result: the integer loops are exact and the
// float loops keep their order of operations (AVX2 alone brings no FMA, and the build
// passes -ffp-contract=off besides, so neither copy fuses a multiply and an add).
//
// VANTREL_KERNEL_LOOP marks a hot loop's function outside the two copies. With GCC it
// gets the vectoriser even in builds that do not use it elsewhere, and on x86-64 a second
// copy for AVX2 chosen at load time; clang vectorises at -O2 and cannot clone templates.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VANTREL_KERNEL_LOOP __attribute__((optimize("tree-vectorize"), target_clones("avx2", "default")))
#elif defined(__GNUC__) && !defined(__clang__)
#define VANTREL_KERNEL_LOOP __attribute__((optimize("tree-vectorize")))
#else
#define VANTREL_KERNEL_LOOP
#endif

#if defined(__x86_64__) && defined(__clang__)
#define VANTREL_HAVE_AVX2_COPY 1
#define VANTREL_AVX2_BEGIN                                                                                   \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define VANTREL_AVX2_END _Pragma("clang attribute pop")
#elif defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VANTREL_HAVE_AVX2_COPY 1
#define VANTREL_AVX2_BEGIN                                                                                   \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")") _Pragma("GCC optimize(\"tree-vectorize\")")
#define VANTREL_AVX2_END _Pragma("GCC pop_options")
#else
#define VANTREL_HAVE_AVX2_COPY 0
#define VANTREL_AVX2_BEGIN
#define VANTREL_AVX2_END
#endif

// The default copy: GCC gets its vectoriser there too.
#if defined(__GNUC__) && !defined(__clang__)
#define VANTREL_PLAIN_BEGIN _Pragma("GCC push_options") _Pragma("GCC optimize(\"tree-vectorize\")")
#define VANTREL_PLAIN_END _Pragma("GCC pop_options")
#else
#define VANTREL_PLAIN_BEGIN
#define VANTREL_PLAIN_END
#endif

// The AVX2 copy's object of that name, or null in a build without the copy.
#if VANTREL_HAVE_AVX2_COPY
#define VANTREL_AVX2_COPY_OF(name) (&avx2::name)
#else
#define VANTREL_AVX2_COPY_OF(name) nullptr
#endif
