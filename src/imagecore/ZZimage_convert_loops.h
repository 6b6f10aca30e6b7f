// The green-filling row loops of the Bayer-to-grey conversion, built once per copy of the
// kernels (KernelCopies.h) by ZZimage_convert.cpp. No include guard.
//
// A row is taken as byte pairs, even x in the low byte of a 16-bit lane, so every lane
// holds one green and one red or blue: the green becomes the mean of its four
// neighbours, the other byte stays, and no lane needs a byte from a place of its own.

namespace VANTREL_KERNEL_COPY {

// Sixteen byte pairs: 32 pixels.
typedef uint16_t Pairs __attribute__((vector_size(32)));
constexpr int32_t kPairPixels = 32;

// Through references: a 32-byte vector passed by value would change the default copy's ABI.
[[gnu::always_inline]] inline void load(Pairs& v, const uint8_t* p) {
    std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void store(uint8_t* p, const Pairs& v) {
    std::memcpy(p, &v, sizeof v);
}

// A blue row (blue at odd x): each green at even x from 2 to w - 2 becomes the truncated
// mean of the reds above and below and the blues to its left and right.
void blueRowGreens(uint8_t* mid, const uint8_t* up, const uint8_t* down, int32_t w) {
    // Vectors from x = 2 while all 32 pixels lie in the row, taken from the right: the
    // left blues are read from x - 2 on, which the vector to the left has not yet
    // written (reading what a store has just written costs a stall).
    const int32_t vectors = w >= 2 ? (w - 2) / kPairPixels : 0;
    for (int32_t i = vectors - 1; i >= 0; --i) {
        const int32_t x = 2 + kPairPixels * i;
        Pairs here, left, above, under;
        load(here, mid + x);
        load(left, mid + x - 2);
        load(above, up + x);
        load(under, down + x);
        const Pairs sum = (above & 0xFF) + (under & 0xFF) + (left >> 8) + (here >> 8);
        store(mid + x, (here & 0xFF00) | (sum >> 2));
    }
    for (int32_t x = 2 + kPairPixels * vectors; x <= w - 2; x += 2)
        mid[x] = uint8_t((up[x] + down[x] + mid[x - 1] + mid[x + 1]) >> 2);
}

// A red row (red at even x): each green at odd x from 1 to w - 3 becomes the truncated mean
// of the blues above and below and the reds to its left and right.
void redRowGreens(uint8_t* down, const uint8_t* mid, const uint8_t* below, int32_t w) {
    // Pairs from even x - 1; a vector reads the reds up to 33 pixels on, within the row.
    const int32_t vectors = w >= 2 ? (w - 2) / kPairPixels : 0;
    for (int32_t i = 0; i < vectors; ++i) {
        const int32_t p = kPairPixels * i;
        Pairs here, right, above, under;
        load(here, down + p);
        load(right, down + p + 2);
        load(above, mid + p);
        load(under, below + p);
        const Pairs sum = (above >> 8) + (under >> 8) + (here & 0xFF) + (right & 0xFF);
        store(down + p, (here & 0xFF) | ((sum >> 2) << 8));
    }
    for (int32_t x = kPairPixels * vectors + 1; x <= w - 3; x += 2)
        down[x] = uint8_t((mid[x] + below[x] + down[x - 1] + down[x + 1]) >> 2);
}

constexpr BayerGreyKernels bayerGreyTable = {&blueRowGreens, &redRowGreens};

} // namespace VANTREL_KERNEL_COPY
