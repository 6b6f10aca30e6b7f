// Colour tables as grey: the grey ramp keeps the bytes, grey entries in another order give
// their own level exactly, colours go through the weights, and indices past a short table
// are black.

#include <gtest/gtest.h>

#include <vector>

#include "imagecore/PaletteGrey.h"

TEST(PaletteGrey, RampKeepsBytesOtherTablesMapThroughTheirColours) {
    std::vector<PaletteColour> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    EXPECT_FALSE(PaletteGreyLevels(ramp, ColourWeights{}).has_value());
    // A short ramp (a 16-colour grey table) is a ramp too.
    EXPECT_FALSE(PaletteGreyLevels(std::span(ramp).first(16), ColourWeights{}).has_value());

    // Grey levels in reverse order: every entry its own level, none a level short.
    std::vector<PaletteColour> reversed(256);
    for (int i = 0; i < 256; ++i)
        reversed[size_t(i)] = {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i)};
    const auto levels = PaletteGreyLevels(reversed, ColourWeights{});
    ASSERT_TRUE(levels.has_value());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ((*levels)[size_t(i)], 255 - i) << "index " << i;

    const std::vector<PaletteColour> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    const auto mapped = PaletteGreyLevels(colours, ColourWeights{});
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ((*mapped)[0], 76);  // 255 x 0.299
    EXPECT_EQ((*mapped)[1], 149); // 255 x 0.587
    EXPECT_EQ((*mapped)[2], 29);  // 255 x 0.114
    EXPECT_EQ((*mapped)[3], 18);  // 2.99 + 11.74 + 3.42
    EXPECT_EQ((*mapped)[200], 0) << "past the table";

    uint8_t bytes[] = {3, 0, 1, 2, 3};
    MapThroughLevels(bytes, sizeof bytes, *mapped);
    EXPECT_EQ(std::vector<uint8_t>(std::begin(bytes), std::end(bytes)),
              (std::vector<uint8_t>{18, 76, 149, 29, 18}));
}
