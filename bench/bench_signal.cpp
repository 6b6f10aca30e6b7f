// Speed of the signal model's bulk paths: conversion copies, statistics,
// resampling and the binary export of a trace.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "DidWork.h"
#include "platform/framework/Archive.h"
#include "signal/CdoubleVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/ZZTrace.h"

namespace {

constexpr uint32_t kFrame = 2048 * 1536; // one full camera frame

// Values that are not all alike, cheap to make.
template <class V> void fillPattern(V& v, uint32_t modulo) {
    uint32_t x = 12345;
    for (uint32_t i = 0; i < v.count; ++i) {
        x = x * 1103515245u + 12345u;
        v.set(i, double((x >> 8) % modulo));
    }
}

// Whether dst holds src's values, every one: a copy that did not run leaves zeros.
template <class S, class D> bool copiedWhole(benchmark::State& state, const S& src, const D& dst) {
    bool same = dst.count == src.count;
    for (uint32_t i = 0; same && i < src.count; ++i)
        same = double(dst.elements[i]) == double(src.elements[i]);
    return didWork(state, same, "every value copied");
}

// u16 to double over a camera frame: the converting copy.
void BM_ConvertU16ToDouble(benchmark::State& state) {
    Cubyte2Vect src(kFrame, 1);
    fillPattern(src, 65536);
    CdoubleVect dst(kFrame, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.getcopy(dst.elements, 0, kFrame, 1));
        benchmark::ClobberMemory();
    }
    copiedWhole(state, src, dst);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrame);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrame * (sizeof(uint16_t) + sizeof(double)));
}
BENCHMARK(BM_ConvertU16ToDouble)->Unit(benchmark::kMillisecond);

// The same through the converting assignment, allocation included.
void BM_AssignU16ToDouble(benchmark::State& state) {
    Cubyte2Vect src(kFrame, 1);
    fillPattern(src, 65536);
    CdoubleVect dst;
    for (auto _ : state) {
        dst = src;
        benchmark::DoNotOptimize(dst.elements);
    }
    copiedWhole(state, src, dst);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrame);
}
BENCHMARK(BM_AssignU16ToDouble)->Unit(benchmark::kMillisecond);

// Same type: a block copy.
void BM_CopyU16ToU16(benchmark::State& state) {
    Cubyte2Vect src(kFrame, 1);
    fillPattern(src, 65536);
    Cubyte2Vect dst(kFrame, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.getcopy(dst.elements, 0, kFrame, 1));
        benchmark::ClobberMemory();
    }
    copiedWhole(state, src, dst);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrame * sizeof(uint16_t) * 2);
}
BENCHMARK(BM_CopyU16ToU16)->Unit(benchmark::kMillisecond);

// The other direction of the rule: truncation and low bits.
void BM_ConvertDoubleToU16(benchmark::State& state) {
    CdoubleVect src(kFrame, 1);
    fillPattern(src, 100000);
    Cubyte2Vect dst(kFrame, 1);
    uint32_t copied = 0;
    for (auto _ : state) {
        copied = src.getcopy(dst.elements, 0, kFrame, 1);
        benchmark::DoNotOptimize(copied);
        benchmark::ClobberMemory();
    }
    didWork(state, copied == kFrame && holdsValues(dst.elements, kFrame), "every value converted");
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrame);
}
BENCHMARK(BM_ConvertDoubleToU16)->Unit(benchmark::kMillisecond);

// Mean and standard deviation of 3.1 million bytes, over the whole ring.
void BM_MeanSDU8(benchmark::State& state) {
    constexpr uint32_t kCount = 3100000;
    Cubyte1Vect v(kCount, 1);
    fillPattern(v, 256);
    double spread = 0;
    for (auto _ : state) {
        double mean = 0, min = 0, max = 0, sd = 0;
        benchmark::DoNotOptimize(v.getMeanSD(&mean, &min, &max, &sd, 0, 0));
        benchmark::DoNotOptimize(sd);
        spread = sd;
    }
    didWork(state, spread > 0, "a deviation of the bytes");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_MeanSDU8)->Unit(benchmark::kMicrosecond);

// resampleFrom: 512 samples stretched over 1024.
void BM_Resample512To1024(benchmark::State& state) {
    CdoubleVect src(512, 1);
    fillPattern(src, 1000);
    CdoubleVect dst(1024, 1);
    for (auto _ : state) {
        dst.resampleFrom(&src);
        benchmark::DoNotOptimize(dst.elements);
        benchmark::ClobberMemory();
    }
    didWork(state, holdsValues(dst.elements, dst.count), "the samples stretched");
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_Resample512To1024);

// Binary export of a wrapped trace of 10 million u16 samples, with the header,
// into memory (the file system is not what is measured).
void BM_ExportBinary10M(benchmark::State& state) {
    constexpr uint32_t kSamples = 10000000;
    ZZTrace trace(4, kSamples);
    fillPattern(*static_cast<Cubyte2Vect*>(trace.data), 65536);
    trace.wrap = 1;
    trace.head = kSamples / 3;
    trace.name = "benchmark";
    CMemStream out;
    for (auto _ : state) {
        out.rewind();
        benchmark::DoNotOptimize(trace.exportBinary(out, true, -1, 0)); // negative: the whole ring
    }
    didWork(state, out.bytes().size() >= kSamples * sizeof(uint16_t), "every sample exported");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
    state.SetBytesProcessed(int64_t(state.iterations()) * (kSamples * int64_t(sizeof(uint16_t)) + 128));
}
BENCHMARK(BM_ExportBinary10M)->Unit(benchmark::kMillisecond);

} // namespace
