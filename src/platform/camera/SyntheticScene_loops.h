// The sensor's pass over each row of a frame, built once per copy of the kernels
// (KernelCopies.h) by SyntheticScene.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

void sensorRow(const uint8_t* __restrict src, const int8_t* __restrict noise, uint8_t* __restrict dst, int n,
               int gain, int noiseScale) {
    for (int x = 0; x < n; ++x)
        dst[x] = sensorValue(src[x] * gain, noise[x] * noiseScale);
}

// The same row written right to left: mirrored in the one pass, not reversed after it.
void sensorRowMirrored(const uint8_t* __restrict src, const int8_t* __restrict noise, uint8_t* __restrict dst,
                       int n, int gain, int noiseScale) {
    uint8_t* end = dst + n - 1;
    for (int x = 0; x < n; ++x)
        end[-x] = sensorValue(src[x] * gain, noise[x] * noiseScale);
}

constexpr SensorKernels sensorTable{sensorRow, sensorRowMirrored};

} // namespace VANTREL_KERNEL_COPY
