#pragma once
// CZZchildimage: an image viewing pixels it does not own (a rectangle of another image,
// a frame in a movie's buffer, a camera buffer). It never frees or reallocates them,
// and it knows how many bytes from its first pixel it may touch.

#include "imagecore/ZZimage.h"

class CZZchildimage : public CZZimage {
public:
    CZZchildimage();
    // A view of width x height rows at the given stride (the row bytes when below 1);
    // capacity is what the memory holds from pixels on. A view that does not fit its
    // memory is left empty, with a log line.
    CZZchildimage(int32_t width, int32_t height, uint8_t* pixels, int32_t stride, int32_t fieldnumber,
                  int32_t interlace, int32_t colourmode, size_t capacity);
    ~CZZchildimage() override;

    bool resize(int32_t width, int32_t height, int32_t bpp) override {
        return resizedata(width, height, bpp);
    }
    // Only inside the borrowed memory: the row must fit the stride and the rows the capacity.
    bool resizedata(int32_t width, int32_t height, int32_t bpp);
    void usedataof(CZZimage* parent);
    // Points the view at other memory (a camera's next buffer); the size is set with
    // setsize afterwards. A stride below 1 keeps the present one.
    void pointTo(uint8_t* pixels, size_t capacity, int32_t stride);
    bool isView() const override { return true; }
};
