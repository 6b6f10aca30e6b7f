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

private:
    double m_lo, m_hi, m_marker;
    WholeLimits m_whole;
};

// A run of samples through the filter into the statistics: while the limits do
// not follow the last valid value, whole blocks that pass at once; any other
// block, and the rest, sample by sample.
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
        for (; i + kBlock <= n; i += kBlock) {
            const E* b = p + i;
            if (scan.take(b, acc)) {
                filter.passedUpTo(double(b[kBlock - 1]));
            } else {
                for (size_t k = 0; k < kBlock; ++k)
                    one(b[k]);
            }
        }
    }
    for (; i < n; ++i)
        one(p[i]);
}

constexpr StatsKernels statsTable = {{&scanRun<int8_t>, &scanRun<uint8_t>, &scanRun<int16_t>,
                                      &scanRun<uint16_t>, &scanRun<int32_t>, &scanRun<uint32_t>,
                                      &scanRun<float>, &scanRun<double>}};

} // namespace VANTREL_KERNEL_COPY
