// The display header, the ten palettes, zero-as-black, the automatic contrast stretch
// and what a painter is given to draw.

#include <gtest/gtest.h>

#include <vector>

#include "KernelTestSupport.h"
#include "imagecore/DisplayPalettes.h"
#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"

namespace {

// Checks what CZZimage hands to a display: the BITMAPINFO from makebitmapinfo and the cached one
// behind displayHeader, the palette tables setpalette builds with or without zero-as-black, the
// contraststretch table, and the pointer, stride and target rectangle that preparedraw fills.
// Palette calls take either the `plain` settings or a DisplayContrast; with automatic contrast
// switched on, palette 0 is stretched between the dark and bright levels read from the image.
// refreshlut rewrites the cached table in place, so a pointer taken from displayHeader sees each
// refresh.
class Display : public PlainDisplayTest {};

// One expected colour-table slot: the palette index, the slot within the 256 entries, the
// zero-as-black flag set before the palette, and the four RGBQUAD bytes expected there.
struct PaletteCase {
    int32_t palette;
    int entry;
    uint8_t zeroblack;
    int r, g, b, reserved;
};

class PaletteTable : public Display, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(PaletteTable, Entry) {
    const PaletteCase c = GetParam();
    CZZimage image(4, 4, -1, 0, ZZ_GREY);
    image.setzeroblack(c.zeroblack, plain);
    image.setpalette(c.palette, plain);
    ASSERT_NE(image.displayHeader(), nullptr);
    const RGBQUAD q = image.displayHeader()->bmiColors[c.entry];
    EXPECT_EQ(q.rgbRed, c.r);
    EXPECT_EQ(q.rgbGreen, c.g);
    EXPECT_EQ(q.rgbBlue, c.b);
    EXPECT_EQ(q.rgbReserved, c.reserved);
}

// Palette 1 entry 0 reads blue (0, 0, 255) with zeroblack 0 and black with zeroblack 1, which
// shows the flag acts on slot 0. Palettes 2, 3 and 4 put the index into red, green or blue alone.
// Palettes 6 to 9 give a non-zero reserved byte for some entries, so all four bytes are compared.
INSTANTIATE_TEST_SUITE_P(
    Image, PaletteTable,
    ::testing::Values(PaletteCase{0, 77, 1, 77, 77, 77, 0}, PaletteCase{1, 127, 1, 0, 254, 1, 0},
                      PaletteCase{1, 128, 1, 0, 255, 0, 0}, PaletteCase{1, 255, 1, 254, 1, 0, 0},
                      PaletteCase{1, 0, 0, 0, 0, 255, 0}, PaletteCase{1, 0, 1, 0, 0, 0, 0},
                      PaletteCase{2, 200, 1, 200, 0, 0, 0}, PaletteCase{3, 200, 1, 0, 200, 0, 0},
                      PaletteCase{4, 200, 1, 0, 0, 200, 0}, PaletteCase{5, 0, 0, 0, 0, 255, 0},
                      PaletteCase{5, 16, 1, 0, 255, 0, 0}, PaletteCase{5, 32, 1, 255, 0, 0, 0},
                      PaletteCase{5, 48, 1, 0, 255, 0, 0}, PaletteCase{5, 63, 1, 0, 15, 240, 0},
                      PaletteCase{5, 64, 1, 0, 0, 255, 0}, PaletteCase{6, 2, 1, 2, 1, 1, 1},
                      PaletteCase{6, 3, 1, 3, 2, 2, 2}, PaletteCase{6, 4, 1, 4, 4, 4, 0},
                      PaletteCase{7, 4, 1, 4, 3, 3, 3}, PaletteCase{8, 8, 1, 8, 6, 6, 6},
                      PaletteCase{9, 255, 1, 255, 191, 191, 191}, PaletteCase{9, 15, 1, 15, 15, 15, 0}));

TEST_F(Display, SetpaletteWrapsAndKeepsTheHeaderForTheSameIndex) {
    CZZimage image(4, 4, -1, 0, ZZ_GREY);
    // The returned index shows the wrap: 10 becomes 0 and -2 becomes 9, while -1 is kept for
    // rebuilding with the present index.
    EXPECT_EQ(image.setpalette(10, plain), 0);
    EXPECT_EQ(image.setpalette(-2, plain), 9);
    EXPECT_EQ(image.paletteIndex(), 9);
    const BITMAPINFO* header = image.displayHeader();
    ASSERT_NE(header, nullptr);
    const RGBQUAD before = header->bmiColors[16];
    EXPECT_EQ(image.setpalette(9, plain), 9);
    // Asking again for the palette already in use keeps the same header pointer.
    EXPECT_EQ(image.displayHeader(), header);
    EXPECT_EQ(image.setpalette(3, plain), 3);
    EXPECT_EQ(image.displayHeader()->bmiColors[16].rgbRed, 0);
    // Under palette 9, slot 16 had red 16; palette 3 leaves red at 0 and holds the 16 in green.
    EXPECT_EQ(before.rgbRed, 16);
    EXPECT_EQ(image.setpalette(-1, plain), 3); // rebuilds with the present index
    EXPECT_EQ(image.displayHeader()->bmiColors[16].rgbGreen, 16);
}

TEST_F(Display, HeaderFields) {
    CZZimage grey(5, 3, -1, 0, ZZ_GREY);
    auto g = grey.makebitmapinfo(plain);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bmiHeader.biSize, 40u);
    EXPECT_EQ(g->bmiHeader.biWidth, 5);
    // The negative height is the top-down convention of BITMAPINFOHEADER, so stored row 0 is drawn
    // at the top.
    EXPECT_EQ(g->bmiHeader.biHeight, -3);
    EXPECT_EQ(g->bmiHeader.biBitCount, 8);
    EXPECT_EQ(g->bmiHeader.biClrUsed, 256u);
    // 15 is 5 × 3, the unpadded row bytes times rows; the stride of 8 would give 24.
    EXPECT_EQ(g->bmiHeader.biSizeImage, 15u);

    CZZimage rgb(5, 3, -1, 0, ZZ_RGB);
    auto c = rgb.makebitmapinfo(plain);
    EXPECT_EQ(c->bmiHeader.biBitCount, 24);
    EXPECT_EQ(c->bmiHeader.biClrUsed, 0u);
    EXPECT_EQ(c->bmiHeader.biSizeImage, 45u);
    EXPECT_EQ(PaletteSize(c->bmiHeader), 0u);
    CZZimage bayer(5, 3, -1, 0, ZZ_BAYER);
    EXPECT_EQ(bayer.makebitmapinfo(plain)->bmiHeader.biBitCount, 24);

    // The cached header follows the size on each update.
    grey.updatebitmapinfo(plain);
    grey.resize(8, 2, 1);
    grey.updatebitmapinfo(plain);
    EXPECT_EQ(grey.displayHeader()->bmiHeader.biWidth, 8);
    EXPECT_EQ(grey.displayHeader()->bmiHeader.biHeight, -2);
    EXPECT_EQ(grey.displayHeader()->bmiHeader.biSizeImage, 16u);
}

TEST_F(Display, ContrastStretchTable) {
    RGBQUAD table[256];
    // Both spans are 160 wide, so entries 40..200 move up by 30 (120 becomes 150), and entries
    // below 40 climb from 0 to 68 under the output's dark limit.
    contraststretch(table, 40, 200, 70, 230);
    struct Want {
        int entry, value;
    };
    for (const Want w :
         {Want{0, 0}, Want{39, 68}, Want{40, 70}, Want{120, 150}, Want{199, 229}, Want{200, 230}}) {
        EXPECT_EQ(table[w.entry].rgbRed, w.value) << w.entry;
        EXPECT_EQ(table[w.entry].rgbBlue, w.value) << w.entry;
    }
    for (int i = 1; i < 256; ++i)
        ASSERT_GE(table[i].rgbRed, table[i - 1].rgbRed) << i;

    // Limits outside 0..255 from the settings are clamped, not wrapped.
    contraststretch(table, 10, 20, 300, 400);
    // Both output limits clamp to 255, so entry 15, which lies between 10 and 20, reads 255.
    EXPECT_EQ(table[15].rgbRed, 255);
    contraststretch(table, 0, 255, 70, 230); // no dark segment, no bright one
    EXPECT_EQ(table[0].rgbRed, 0);
    EXPECT_EQ(table[128].rgbRed, 80);
}

// A row with a plateau over 41..181 and twice as many of 182: levels gives dark 40 and
// bright 200, and the stretch maps them to the settings' limits.
TEST_F(Display, AutomaticContrastFromTheImagesLevels) {
    CZZimage image;
    std::vector<uint8_t> row;
    for (int v = 41; v <= 181; ++v)
        row.insert(row.end(), 4, uint8_t(v));
    row.insert(row.end(), 8, uint8_t(182));
    fillGrey(image, int32_t(row.size()), 33, [&](int x, int) { return row[size_t(x)]; });
    uint8_t mode = 0, dark = 0, bright = 0;
    // Every row is identical, so whichever rows levels samples, it sees the same 572 values.
    image.levels(32, &mode, &dark, &bright, 10);
    ASSERT_EQ(dark, 40);
    ASSERT_EQ(bright, 200);

    DisplayContrast contrast; // switched on, limits 70 and 230
    image.setpalette(-1, contrast);
    // t points into the cached header; the refreshlut calls below rewrite this same table, so t is
    // read again after each one.
    const RGBQUAD* t = image.displayHeader()->bmiColors;
    EXPECT_EQ(image.lutApplied(), 1);
    EXPECT_EQ(t[39].rgbGreen, 68);
    EXPECT_EQ(t[40].rgbGreen, 70);
    EXPECT_EQ(t[199].rgbGreen, 229);
    EXPECT_EQ(t[200].rgbGreen, 230);

    contrast.limits.adjustpaldark = 10; // a stepped limit takes effect on refresh
    image.refreshlut(contrast);
    EXPECT_EQ(t[40].rgbGreen, 10);

    contrast.autoContrast = false; // switched off: the plain ramp comes back
    image.refreshlut(contrast);
    EXPECT_EQ(image.lutApplied(), 0);
    EXPECT_EQ(t[40].rgbGreen, 40);
    EXPECT_EQ(t[200].rgbGreen, 200);

    contrast.autoContrast = true; // only palette 0 is stretched
    image.setpalette(2, contrast);
    EXPECT_EQ(image.lutApplied(), 0);
    EXPECT_EQ(image.displayHeader()->bmiColors[40].rgbRed, 40);
}

TEST_F(Display, DrawBitsAndTarget) {
    CZZimage field(12, 200, -1, 1, ZZ_GREY); // 100 stored rows
    field.setOrigin(7, 0);
    field.setframeoriginy(40);
    ImageDisplayBits bits;
    ASSERT_TRUE(field.preparedraw(&bits, plain));
    // The target is in frame coordinates: x runs from origin 7 across 12 pixels, and y runs from
    // frame origin 40 across all 200 frame rows, though only 100 rows are stored.
    EXPECT_EQ(bits.target, CRect(7, 40, 19, 240));
    EXPECT_EQ(bits.bits, field.pixels()); // shown in place
    EXPECT_EQ(bits.bytesPerLine, 12);
    EXPECT_TRUE(bits.indexed);
    EXPECT_TRUE(bits.converted.empty());

    CZZimage rgb(5, 2, -1, 0, ZZ_RGB);
    ASSERT_TRUE(rgb.preparedraw(&bits, plain));
    EXPECT_FALSE(bits.indexed);
    EXPECT_EQ(bits.bytesPerLine, 24);
    EXPECT_EQ(bits.bits, rgb.pixels());

    CZZimage bayer;
    fillGrey(bayer, 8, 6, [](int, int) { return 50; });
    bayer.colourset(ZZ_BAYER);
    ASSERT_TRUE(bayer.preparedraw(&bits, plain));
    EXPECT_FALSE(bits.indexed);
    EXPECT_EQ(bits.bytesPerLine, 24);
    ASSERT_EQ(bits.converted.size(), 8u * 6 * 3);
    // Bayer pixels are converted into bits.converted, 8 × 6 pixels of 3 bytes each, and bits
    // points there instead of at the image.
    EXPECT_EQ(bits.bits, bits.converted.data());
    // Offset 3 × 8 × 2 + 3 × 2 = 54 is pixel (2, 2) of the 8-pixel-wide 24-bit copy.
    EXPECT_EQ(bits.converted[3 * 8 * 2 + 3 * 2 + 1], 50);
    const uint8_t* memory = bits.converted.data();
    bayer.row(2)[2] = 0; // the next draw shows the change in the same memory
    ASSERT_TRUE(bayer.preparedraw(&bits, plain));
    EXPECT_EQ(bits.converted.data(), memory);
    EXPECT_EQ(bits.converted[3 * 8 * 2 + 3 * 2 + 2], 0);
    EXPECT_EQ(bits.converted[0], 0);

    CZZimage empty;
    EXPECT_FALSE(empty.preparedraw(&bits, plain));
}

TEST_F(Display, RgbHeaderHasNoTableButAPaletteChangeRebuildsIt) {
    CZZimage rgb(4, 4, -1, 0, ZZ_RGB);
    rgb.setpalette(1, plain);
    const BITMAPINFO* first = rgb.displayHeader();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bmiHeader.biClrUsed, 0u);
    // setpalette still accepts and returns an index for an RGB image, while the header stays
    // 24-bit without a table.
    EXPECT_EQ(rgb.setpalette(2, plain), 2);
    EXPECT_EQ(rgb.displayHeader()->bmiHeader.biBitCount, 24);
}

} // namespace
