/*
 * Fills 256-entry colour tables for grey images: a plain grey ramp, a three-segment contrast
 * stretch, and the ten palettes that fillpalette chooses by index. Every table passed in must hold
 * 256 entries; fillpalette and contraststretch write all of them, markbitplane only the entries it
 * marks, over a ramp already there.
 */
#include "imagecore/DisplayPalettes.h"

#include "imagecore/PixelClamp.h"

namespace {

RGBQUAD rgb(int r, int g, int b) {
    // RGBQUAD stores blue first, so the arguments go in reverse order; callers pass values 0..255.
    return RGBQUAD{uint8_t(b), uint8_t(g), uint8_t(r), 0};
}

} // namespace

void greyramp(RGBQUAD* table) {
    for (int i = 0; i < 256; ++i)
        table[i] = rgb(i, i, i);
}

void markbitplane(RGBQUAD* table, int32_t bitvalue) {
    for (int i = 0; i < 256; ++i) {
        if ((i & bitvalue) == 0) continue;
        const uint8_t q = uint8_t((3 * i) / 4);
        // For i = 200 this gives red 200, green, blue and reserved 150.
        table[i] = RGBQUAD{q, q, uint8_t(i), q};
    }
}

namespace {

RGBQUAD greyEntry(double v) {
    const uint8_t n = truncClamp(v);
    return RGBQUAD{n, n, n, 0};
}

} // namespace

void contraststretch(RGBQUAD* table, int32_t d, int32_t b, double dk, double lt) {
    // A b below d leaves the middle segment empty and the third starts at entry d.
    d = d < 0 ? 0 : d > 255 ? 255 : d;
    b = b < 0 ? 0 : b > 255 ? 255 : b;
    double v = 0.0;
    int32_t i = 0;
    // An empty segment adds nothing, and no step is taken after the last entry.
    const double step1 = d > 0 ? dk / d : 0.0;
    for (; i < d; ++i, v += step1)
        table[i] = greyEntry(v);
    const double step2 = b > d ? (lt - dk) / (b - d) : 0.0;
    for (; i < b; ++i, v += step2)
        table[i] = greyEntry(v);
    const double step3 = b < 255 ? (255.0 - lt) / (255 - b) : 0.0;
    for (; i < 256; ++i, v += step3)
        table[i] = greyEntry(v);
}

void fillpalette(int32_t index, RGBQUAD* table) {
    switch (index) {
    case 1: // blue to green, then green to red
        for (int i = 0; i < 128; ++i)
            table[i] = rgb(0, 2 * i, 255 - 2 * i);
        for (int i = 128; i < 256; ++i) {
            const int k = i - 128;
            table[i] = rgb(2 * k, 255 - 2 * k, 0);
        }
        break;
    case 2:
        for (int i = 0; i < 256; ++i)
            table[i] = rgb(i, 0, 0);
        break;
    case 3:
        for (int i = 0; i < 256; ++i)
            table[i] = rgb(0, i, 0);
        break;
    case 4:
        for (int i = 0; i < 256; ++i)
            table[i] = rgb(0, 0, i);
        break;
    case 5: // four cycles of four colour runs
        for (int i = 0; i < 256; ++i) {
            // For i = 100: run 2, v = 64, giving red 191, green 64.
            const int run = (i % 64) / 16;
            const int v = (i % 16) * 16;
            switch (run) {
            case 0:
                table[i] = rgb(0, v, 255 - v);
                break;
            case 1:
                table[i] = rgb(v, 255 - v, 0);
                break;
            case 2:
                table[i] = rgb(255 - v, v, 0);
                break;
            default:
                table[i] = rgb(0, 255 - v, v);
                break;
            }
        }
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        greyramp(table);
        // Indices 6 to 9 mark bit values 2, 4, 8 and 16.
        markbitplane(table, 1 << (index - 5));
        break;
    default:
        greyramp(table);
        break;
    }
}
