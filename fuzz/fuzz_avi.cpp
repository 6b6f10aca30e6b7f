// Reads the fuzzer's bytes as an AVI file held in memory: the reader taken backwards
// through the first frames, then, as a movie, its first, last and a middle frame read.
// The bytes are opened once, on one decoder thread: setting up a decoder (and a pool of
// threads for it) is most of the time an input takes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "imagecore/AviFile.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto reader = std::make_unique<CAviReader>();
    reader->setDecoderThreads(1);
    if (reader->open(std::span<const uint8_t>(data, size))) {
        CZZimage image;
        for (int i = std::min(reader->frameCount(), 4) - 1; i >= 0; --i)
            if (reader->readFrame(i, &image, ColourWeights{}) &&
                (image.width() != reader->width() || image.height() != reader->height()))
                __builtin_trap();
    }
    CZZMovie movie;
    if (movie.openReader(std::move(reader))) {
        const int n = movie.frameCount();
        CZZimage image;
        for (int i : {0, n - 1, n / 2}) {
            movie.getFrame(i, &image);
            if (image.width() != movie.currentImage()->width()) __builtin_trap();
        }
    }
    return 0;
}
