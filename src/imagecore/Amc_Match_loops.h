// The squared-difference loops of the movement correction, built once per copy of the
// kernels (KernelCopies.h) by Amc_Match.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

// Sum of (a[i] - b[i])^2 over n bytes: the inner loop of every score here.
uint64_t ssdRow(const uint8_t* a, const uint8_t* b, int32_t n) {
    uint64_t total = 0;
    int32_t i = 0;
#if VANTREL_KERNEL_COPY_AVX2
    const __m256i zero8 = _mm256_setzero_si256();
    while (n - i >= 32) {
        // 2048 blocks of 32 add at most 4 x 65025 x 2048 to a lane: within 31 bits.
        const int32_t end = i + std::min((n - i) & ~31, 1 << 16);
        __m256i acc = zero8;
        for (; i < end; i += 32) {
            const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
            const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
            const __m256i lo =
                _mm256_sub_epi16(_mm256_unpacklo_epi8(va, zero8), _mm256_unpacklo_epi8(vb, zero8));
            const __m256i hi =
                _mm256_sub_epi16(_mm256_unpackhi_epi8(va, zero8), _mm256_unpackhi_epi8(vb, zero8));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(lo, lo));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(hi, hi));
        }
        alignas(32) uint32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
        for (uint32_t lane : lanes)
            total += lane;
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        // 2048 blocks of 16 add at most 4 x 65025 x 2048 to a lane: within 31 bits.
        const int32_t end = i + std::min((n - i) & ~15, 1 << 15);
        __m128i acc = zero;
        for (; i < end; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
            const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(lo, lo));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(hi, hi));
        }
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
        total += uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; i < n; ++i) {
        const int32_t d = int32_t(a[i]) - int32_t(b[i]);
        total += uint32_t(d * d);
    }
    return total;
}

// acc[k] = sum over samples s in [start, end) of (first[off[s] + k * res] - value[s])^2,
// for k < n; at most kSampleBatch samples, so that 32 bits hold every sum.
void batchSums(const uint8_t* first, int32_t res, int32_t n, const int64_t* off, const uint8_t* value,
               size_t start, size_t end, uint32_t* acc) {
    int32_t k0 = 0;
#if VANTREL_KERNEL_COPY_AVX2
    if (res == 1) {
        // 32 displacements at a time.
        const __m256i zero = _mm256_setzero_si256();
        for (; k0 + 32 <= n; k0 += 32) {
            __m256i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
            for (size_t s = start; s < end; ++s) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + off[s] + k0));
                const __m256i b = _mm256_set1_epi16(value[s]);
                __m256i lo = _mm256_sub_epi16(_mm256_unpacklo_epi8(v, zero), b);
                __m256i hi = _mm256_sub_epi16(_mm256_unpackhi_epi8(v, zero), b);
                lo = _mm256_mullo_epi16(lo, lo);
                hi = _mm256_mullo_epi16(hi, hi);
                a0 = _mm256_add_epi32(a0, _mm256_unpacklo_epi16(lo, zero));
                a1 = _mm256_add_epi32(a1, _mm256_unpackhi_epi16(lo, zero));
                a2 = _mm256_add_epi32(a2, _mm256_unpacklo_epi16(hi, zero));
                a3 = _mm256_add_epi32(a3, _mm256_unpackhi_epi16(hi, zero));
            }
            // Unpacking works within each 16-byte half: a0 holds displacements 0-3 and
            // 16-19, a1 4-7 and 20-23, a2 8-11 and 24-27, a3 12-15 and 28-31.
            auto* out = reinterpret_cast<__m256i*>(acc + k0);
            _mm256_storeu_si256(out, _mm256_permute2x128_si256(a0, a1, 0x20));
            _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(a2, a3, 0x20));
            _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(a0, a1, 0x31));
            _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(a2, a3, 0x31));
        }
    }
#endif
#if defined(__SSE2__)
    if (res == 1) {
        const __m128i zero = _mm_setzero_si128();
        for (; k0 + 16 <= n; k0 += 16) {
            __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
            for (size_t s = start; s < end; ++s) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + off[s] + k0));
                const __m128i b = _mm_set1_epi16(value[s]);
                __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(v, zero), b);
                __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(v, zero), b);
                lo = _mm_mullo_epi16(lo, lo); // at most 65025: fits unsigned 16 bits
                hi = _mm_mullo_epi16(hi, hi);
                a0 = _mm_add_epi32(a0, _mm_unpacklo_epi16(lo, zero));
                a1 = _mm_add_epi32(a1, _mm_unpackhi_epi16(lo, zero));
                a2 = _mm_add_epi32(a2, _mm_unpacklo_epi16(hi, zero));
                a3 = _mm_add_epi32(a3, _mm_unpackhi_epi16(hi, zero));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + k0), a0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + k0 + 4), a1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + k0 + 8), a2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + k0 + 12), a3);
        }
    }
#endif
    for (size_t s = start; s < end; ++s) {
        const uint8_t* p = first + off[s];
        const int32_t b = value[s];
        for (int32_t k = k0; k < n; ++k) {
            const int32_t d = int32_t(p[size_t(k) * size_t(res)]) - b;
            acc[size_t(k)] += uint32_t(d * d);
        }
    }
}

constexpr AmcKernels amcTable = {&ssdRow, &batchSums};

} // namespace VANTREL_KERNEL_COPY
