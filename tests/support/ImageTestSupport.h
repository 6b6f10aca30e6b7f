#pragma once
// Small hand-made images and byte fixtures for the image tests, and the program log
// captured in a temporary folder.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

// An image of the given mode whose rows hold the bytes given (row bytes each).
inline void fillRows(CZZimage& image, const std::vector<std::vector<uint8_t>>& rows) {
    for (size_t y = 0; y < rows.size() && int32_t(y) < image.height(); ++y)
        for (size_t i = 0; i < rows[y].size() && int32_t(i) < image.rowBytes(); ++i)
            image.row(int32_t(y))[i] = rows[y][i];
}

inline void makeImage(CZZimage& image, int32_t colourmode, const std::vector<std::vector<uint8_t>>& rows) {
    const int32_t bpp = colourmode == ZZ_RGB ? 3 : 1;
    const int32_t width = rows.empty() ? 0 : int32_t(rows[0].size()) / bpp;
    image.colourset(colourmode);
    image.resize(width, int32_t(rows.size()), bpp);
    fillRows(image, rows);
}

// Every row's data bytes, without the stride's padding.
inline std::vector<std::vector<uint8_t>> rowsOf(const CZZimage& image) {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < image.height(); ++y)
        rows.emplace_back(image.row(y), image.row(y) + image.rowBytes());
    return rows;
}

// A grey image whose pixel (x, y) is f(x, y).
template <class F> void fillGrey(CZZimage& image, int32_t width, int32_t height, F f) {
    image.colourset(ZZ_GREY);
    image.resize(width, height, 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.row(y)[x] = uint8_t(f(x, y));
}
