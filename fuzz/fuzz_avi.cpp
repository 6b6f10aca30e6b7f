// Reads the fuzzer's bytes as an AVI file: opened as a movie, its first, last and a
// middle frame read, then the reader alone taken backwards through the frames.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/AviFile.h"
#include "image/Movie.h"
#include "image/ZZimage.h"

namespace {

// The demuxer reads files, so the bytes go to one first.
class TempAvi {
public:
    TempAvi(const uint8_t* data, size_t size) {
        char name[] = "/tmp/fuzz_avi_XXXXXX.avi";
        const int fd = mkstemps(name, 4);
        if (fd < 0) return;
        const bool written = size == 0 || write(fd, data, size) == ssize_t(size);
        ::close(fd);
        m_path = name;
        if (!written) m_path.clear();
    }
    ~TempAvi() {
        if (!m_path.empty()) std::remove(m_path.c_str());
    }
    TempAvi(const TempAvi&) = delete;
    TempAvi& operator=(const TempAvi&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempAvi file(data, size);
    if (file.path().empty()) return 0;
    {
        CZZMovie movie;
        if (movie.open(file.path().c_str())) {
            const int n = movie.frameCount();
            CZZimage image;
            for (int i : {0, n - 1, n / 2}) {
                movie.getFrame(i, &image);
                if (image.width() != movie.currentImage()->width()) __builtin_trap();
            }
        }
    }
    CAviReader reader;
    if (reader.open(file.path())) {
        CZZimage image;
        for (int i = std::min(reader.frameCount(), 4) - 1; i >= 0; --i)
            if (reader.readFrame(i, &image) && (image.width() != reader.width() || image.height() != reader.height()))
                __builtin_trap();
    }
    return 0;
}
