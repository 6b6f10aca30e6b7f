// Opens the fuzzer's bytes as a movie file and visits every frame forwards and by
// random access, then saves it: damaged counts, trailers and headers must neither
// crash nor allocate beyond what the file holds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FuzzTempFolder.h"
#include "imagecore/Movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTempFolder& dir = fuzzTempFolder("fuzz_mve");
    const std::string path = dir.file("in.mve"), out = dir.file("out.mve");
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    {
        CZZMovie movie;
        if (movie.open(path.c_str())) {
            CZZimage copy;
            for (int i = 0; i < movie.frameCount() && i < 64; ++i) {
                movie.goToFrame(i);
                movie.getFrame(movie.frameCount() - 1 - i, &copy);
            }
            movie.elapsedFields();
            if (movie.frameCount() <= 64) movie.dosave(out.c_str(), 0, -1);
        }
    }
    unlink(out.c_str());
    unlink(path.c_str());
    return 0;
}
