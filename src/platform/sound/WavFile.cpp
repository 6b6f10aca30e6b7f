// The WAV file the synthetic source replays: 16-bit PCM, any rate and channel count.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/base/RegularFile.h"

#include "platform/sound/SyntheticDoppler.h"

namespace sound {

namespace {

// Longer files are refused rather than held in memory.
constexpr uint32_t kMaxDataBytes = 256u << 20;
// The data and whatever chunks come with it.
constexpr size_t kMaxFileBytes = size_t(kMaxDataBytes) + (1u << 20);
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
    // Never blocks on a pipe or device named as the file.
    std::string bytes;
    const FileReadResult read = readRegularFile(path, bytes, kMaxFileBytes);
    if (read.status == FileReadResult::Status::tooLarge) return *why = "longer than 256 MiB", false;
    if (!read.ok()) return *why = "the file cannot be opened", false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t total = bytes.size();
    if (total < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return *why = "not a WAV file", false;
    int channels = 0;
    uint32_t fileRate = 0;
    std::vector<int16_t> samples;
    for (size_t at = 12; total - at >= 8;) {
        const std::string id(bytes, at, 4);
        const uint32_t size = le32(data + at + 4);
        at += 8;
        const size_t left = total - at;
        if (id == "fmt ") {
            if (size < 16 || left < 16) return *why = "damaged format chunk", false;
            const unsigned char* fmt = data + at;
            const uint16_t tag = le16(fmt);
            channels = le16(fmt + 2);
            fileRate = le32(fmt + 4);
            const uint16_t bits = le16(fmt + 14);
            if ((tag != 1 && tag != 0xFFFE) || bits != 16 || channels < 1 || fileRate < 1)
                return *why = "not 16-bit PCM", false;
        } else if (id == "data") {
            if (channels == 0) return *why = "data before the format chunk", false;
            if (size > kMaxDataBytes) return *why = "longer than 256 MiB", false;
            // A cut file keeps what is there.
            samples.resize(std::min<size_t>(size, left) / 2);
            if (!samples.empty()) std::memcpy(samples.data(), data + at, samples.size() * 2);
            break;
        }
        const size_t skip = size_t(size) + (size & 1);
        if (skip >= left) break;
        at += skip;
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
