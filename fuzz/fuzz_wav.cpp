// Reads the fuzzer's bytes as the WAV file the synthetic Doppler source replays, at both
// capture rates. A file that reads gives samples, never more than the reader's bound; one
// that does not gives none and a reason.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzTempFolder.h"
#include "platform/sound/SyntheticDoppler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTempFolder& folder = fuzzTempFolder("fuzz_wav");
    const std::string path = folder.file("input.wav");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const int rate : {96000, 48000}) {
        std::vector<int16_t> out;
        std::string why;
        const bool read = sound::readWavFirstChannel(path, rate, &out, &why);
        if (read != why.empty()) __builtin_trap();
        if (read ? out.empty() || out.size() > (size_t(32) << 20) : !out.empty()) __builtin_trap();
    }
    unlink(path.c_str());
    return 0;
}
