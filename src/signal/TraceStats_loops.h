// The scan of a selection through the artifact filter, built once per copy of the
// kernels (KernelCopies.h) by TraceStats.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

// Blocks of samples that all pass the filter's fixed limits, taken in one pass
// the compiler vectorises.
template <class E> class BlockScan {
public:
    static constexpr size_t kBlock = 64;

    explicit BlockScan(const ArtifactFilterRun& f)
        : m_lo(f.lowLimit()), m_hi(f.highLimit()), m_marker(f.invalidMarker()),
          m_whole(wholeLimits<E>(m_lo, m_hi, m_marker)) {}

    // Adds the block when every sample passes; false, and nothing added, otherwise.
    bool take(const E* b, UsedStats<E>& acc) const {
        if constexpr (kWholeSum<E>) {
            // |x| < 2^16, so 64 of them sum in 32 bits.
            int32_t sum = 0, hits = 0;
            E lo = b[0], hi = b[0];
            for (size_t k = 0; k < kBlock; ++k) {
                sum += b[k];
                lo = b[k] < lo ? b[k] : lo;
                hi = b[k] > hi ? b[k] : hi;
                hits += int32_t(b[k]) == m_whole.marker;
            }
            if (lo < m_whole.lo || hi > m_whole.hi || hits) return false;
            acc.sum += sum;
            if (hi > acc.max) acc.max = hi;
            if (lo < acc.min) acc.min = lo;
            acc.used += kBlock;
        } else {
            int fails = 0;
            for (size_t k = 0; k < kBlock; ++k) {
                const double v = double(b[k]);
                fails |= int(v < m_lo) | int(v > m_hi) | int(v == m_marker);
            }
            if (fails) return false;
            for (size_t k = 0; k < kBlock; ++k)
                acc.add(double(b[k]));
        }
        return true;
    }

    // For whole elements: a chunk of kChunk samples (a multiple of kBlock) in one pass,
    // which stays a plain reduction: the limits are tested on its extremes, and only the
    // marker is looked for sample by sample (not at all when no element can equal it).
    static constexpr size_t kChunk = 4096; // 4096 x 65535 < 2^31

    bool takeChunk(const E* b, UsedStats<E>& acc) const {
        int32_t sum = 0;
        E lo = b[0], hi = b[0];
        if (!chunkOf(b, sum, lo, hi) || lo < m_whole.lo || hi > m_whole.hi) return false;
        acc.sum += sum;
        if (hi > acc.max) acc.max = hi;
        if (lo < acc.min) acc.min = lo;
        acc.used += kChunk;
        return true;
    }

private:
    // Sum and extremes of a chunk; false when the marker is among its samples.
    bool chunkOf(const E* b, int32_t& sum, E& lo, E& hi) const {
#if VANTREL_KERNEL_COPY_AVX2
        // Signed 16-bit samples, the usual ones: pairs summed by one multiply-add.
        if constexpr (std::is_same_v<E, int16_t>) return chunkOfShorts(b, sum, lo, hi);
#endif
        if (m_whole.marker < int32_t(std::numeric_limits<E>::lowest()) ||
            m_whole.marker > int32_t(std::numeric_limits<E>::max())) {
            for (size_t k = 0; k < kChunk; ++k) {
                sum += b[k];
                lo = b[k] < lo ? b[k] : lo;
                hi = b[k] > hi ? b[k] : hi;
            }
            return true;
        }
        const E marker = E(m_whole.marker);
        int hits = 0;
        for (size_t k = 0; k < kChunk; ++k) {
            sum += b[k];
            lo = b[k] < lo ? b[k] : lo;
            hi = b[k] > hi ? b[k] : hi;
            hits |= int(b[k] == marker);
        }
        return hits == 0;
    }

#if VANTREL_KERNEL_COPY_AVX2
    // Sum and extremes of a chunk of shorts; false when the marker is among them.
    bool chunkOfShorts(const int16_t* b, int32_t& sum, int16_t& lo, int16_t& hi) const {
        const __m256i ones = _mm256_set1_epi16(1);
        const bool markerOn = m_whole.marker >= -32768 && m_whole.marker <= 32767;
        const __m256i marker = _mm256_set1_epi16(int16_t(markerOn ? m_whole.marker : 0));
        __m256i s0 = _mm256_setzero_si256(), s1 = s0, hits = s0;
        __m256i low = _mm256_set1_epi16(32767), high = _mm256_set1_epi16(-32768);
        for (size_t k = 0; k < kChunk; k += 32) {
            const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
            const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k + 16));
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(x0, ones));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(x1, ones));
            low = _mm256_min_epi16(low, _mm256_min_epi16(x0, x1));
            high = _mm256_max_epi16(high, _mm256_max_epi16(x0, x1));
            hits = _mm256_or_si256(
                hits, _mm256_or_si256(_mm256_cmpeq_epi16(x0, marker), _mm256_cmpeq_epi16(x1, marker)));
        }
        if (markerOn && !_mm256_testz_si256(hits, hits)) return false;
        alignas(32) int32_t sums[8];
        alignas(32) int16_t lows[16], highs[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), _mm256_add_epi32(s0, s1));
        _mm256_store_si256(reinterpret_cast<__m256i*>(lows), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(highs), high);
        for (int32_t v : sums)
            sum += v;
        for (size_t k = 0; k < 16; ++k) {
            lo = lows[k] < lo ? lows[k] : lo;
            hi = highs[k] > hi ? highs[k] : hi;
        }
        return true;
    }
#endif

    double m_lo, m_hi, m_marker;
    WholeLimits m_whole;
};

// A run of samples through the filter into the statistics: while the limits do
// not follow the last valid value, whole chunks (of whole elements) or blocks that
// pass at once; any other block, and the rest, sample by sample.
template <class E> void scanRun(std::span<const E> run, UsedStats<E>& acc, ArtifactFilterRun& filter) {
    const auto one = [&](E x) {
        double v = double(x);
        if (filter.sample(&v)) acc.add(v);
    };
    const E* p = run.data();
    const size_t n = run.size();
    size_t i = 0;
    if (filter.fixedLimits()) {
        constexpr size_t kBlock = BlockScan<E>::kBlock;
        const BlockScan<E> scan(filter);
        const auto blocks = [&](size_t end) {
            for (; i + kBlock <= end; i += kBlock) {
                const E* b = p + i;
                if (scan.take(b, acc)) {
                    filter.passedUpTo(double(b[kBlock - 1]));
                } else {
                    for (size_t k = 0; k < kBlock; ++k)
                        one(b[k]);
                }
            }
        };
        if constexpr (kWholeSum<E>) {
            constexpr size_t kChunk = BlockScan<E>::kChunk;
            while (i + kChunk <= n) {
                if (scan.takeChunk(p + i, acc)) {
                    i += kChunk;
                    filter.passedUpTo(double(p[i - 1]));
                } else {
                    blocks(i + kChunk);
                }
            }
        }
        blocks(n);
    }
    for (; i < n; ++i)
        one(p[i]);
}

constexpr StatsKernels statsTable = {{&scanRun<int8_t>, &scanRun<uint8_t>, &scanRun<int16_t>,
                                      &scanRun<uint16_t>, &scanRun<int32_t>, &scanRun<uint32_t>,
                                      &scanRun<float>, &scanRun<double>}};

} // namespace VANTREL_KERNEL_COPY
