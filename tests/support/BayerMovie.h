#pragma once
// A movie file of Bayer mosaic frames as a colour camera records them: the movie marker, one
// header for every frame, the frames' bytes, then the count. Sites follow the mosaic the
// program reads: red where x and y are even, blue where both are odd, green elsewhere.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imagecore/Movie.h"
#include "imagecore/MovieFile.h"
#include "imagecore/ZZimage.h"

enum class BayerSite { red, green, blue };

inline BayerSite bayerSite(int x, int y) {
    if (x % 2 == 0 && y % 2 == 0) return BayerSite::red;
    if (x % 2 == 1 && y % 2 == 1) return BayerSite::blue;
    return BayerSite::green;
}

// count frames of w x h; value(frame, x, y) is the byte at each site.
template <class Value> void writeBayerMovie(const std::string& path, int count, int w, int h, Value value) {
    CZZimage frame;
    frame.colourset(ZZ_BAYER);
    ASSERT_TRUE(frame.resize(w, h, 1));
    ImageFileHeader header;
    frame.makeheader(&header);
    CMovieFile file;
    ASSERT_TRUE(file.open(path, CMovieFile::createTruncate));
    ASSERT_TRUE(file.writeInt(kMovieMarker));
    ASSERT_TRUE(CZZimage::writeheader(&file, &header));
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.row(y)[x] = uint8_t(value(i, x, y));
        ASSERT_TRUE(frame.writepixels(&file));
    }
    // A ring that did not wrap: the slot written next is the oldest.
    ASSERT_TRUE(file.writeInt(count));
    ASSERT_TRUE(file.writeInt(count));
    ASSERT_TRUE(file.close());
}
