// The WAV file the synthetic source replays: 16-bit PCM, any rate and channel count.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "platform/sound/SyntheticDoppler.h"

namespace sound {

namespace {

// Longer files are refused rather than held in memory.
constexpr uint32_t kMaxDataBytes = 256u << 20;
// Samples after resampling: some five minutes at 96 kHz.
constexpr double kMaxSamples = 32 << 20;

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

bool readWavFirstChannel(const std::string& path, int rate, std::vector<int16_t>* out, std::string* why) {
    out->clear();
    why->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return *why = "the file cannot be opened", false;
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) ||
        std::string(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
        std::string(reinterpret_cast<char*>(riff) + 8, 4) != "WAVE")
        return *why = "not a WAV file", false;
    int channels = 0;
    uint32_t fileRate = 0;
    std::vector<int16_t> samples;
    unsigned char head[8];
    while (in.read(reinterpret_cast<char*>(head), 8)) {
        const std::string id(reinterpret_cast<char*>(head), 4);
        const uint32_t size = le32(head + 4);
        if (id == "fmt ") {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16))
                return *why = "damaged format chunk", false;
            const uint16_t tag = le16(fmt);
            channels = le16(fmt + 2);
            fileRate = le32(fmt + 4);
            const uint16_t bits = le16(fmt + 14);
            if ((tag != 1 && tag != 0xFFFE) || bits != 16 || channels < 1 || fileRate < 1)
                return *why = "not 16-bit PCM", false;
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (id == "data") {
            if (channels == 0) return *why = "data before the format chunk", false;
            if (size > kMaxDataBytes) return *why = "longer than 256 MiB", false;
            samples.resize(size / 2);
            in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
            samples.resize(size_t(in.gcount()) / 2); // a cut file keeps what is there
            break;
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
    }
    const size_t frames = channels > 0 ? samples.size() / size_t(channels) : 0;
    if (frames == 0) return *why = "no samples", false;
    // Little-endian file, little-endian machine; linear interpolation to the device rate.
    const double step = double(fileRate) / rate;
    const double length = double(frames) / step;
    // A file of a very low rate would swell at the device rate.
    if (length > kMaxSamples) return *why = "too long at the capture rate", false;
    const size_t n = std::max<size_t>(1, size_t(length));
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = double(i) * step;
        const size_t a = std::min(size_t(x), frames - 1);
        const size_t b = std::min(a + 1, frames - 1);
        const double f = x - double(a);
        (*out)[i] = int16_t(
            std::lround((1.0 - f) * samples[a * size_t(channels)] + f * samples[b * size_t(channels)]));
    }
    return true;
}

} // namespace sound
