// The row loops of the 3x3 minimum, built once per copy of the kernels (KernelCopies.h)
// by Kernels_NonLinearFilters.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

void minOfThree(uint8_t* __restrict d, const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        d[x] = std::min(std::min(a[x], b[x]), c[x]);
}

// Each pixel of the row c and its left and right neighbours inside the row.
void rowMin(uint8_t* d, const uint8_t* c, int32_t w) {
    if (w == 1) {
        d[0] = c[0];
        return;
    }
    d[0] = std::min(c[0], c[1]);
    minOfThree(d + 1, c, c + 1, c + 2, w - 2);
    d[w - 1] = std::min(c[w - 2], c[w - 1]);
}

constexpr MinimumKernels minimumTable = {&minOfThree, &rowMin};

} // namespace VANTREL_KERNEL_COPY
