/*
 * Tests CColourPalette: its defaults, the 256-entry grey ramp and spectrum built by Init, how the
 * reversed and window-colour-first flags reorder entries and when setting them rebuilds, and
 * loading colours from a bitmap colour table. Window colour is set through a static setter, so a
 * later rebuild picks up whatever was last set.
 */
#include <vector>

#include <gtest/gtest.h>

#include "signal/ColourPalette.h"

namespace {
// Init-built entries carry PC_NOCOLLAPSE, while bitmap-loaded entries carry 0 in the flag byte.
PaletteEntry rgb(int r, int g, int b) {
    return PaletteEntry{uint8_t(r), uint8_t(g), uint8_t(b), PC_NOCOLLAPSE};
}
} // namespace

TEST(PaletteTest, NewPaletteIsEmptyWithSpectrumDefaults) {
    CColourPalette p;
    EXPECT_EQ(p.entries, 0);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.reversed, 0);
    EXPECT_EQ(p.windowColourFirst, 0);
    EXPECT_TRUE(p.Entries().empty());
}

TEST(PaletteTest, SpectrumEntriesSegmentBySegment) {
    CColourPalette p;
    EXPECT_TRUE(p.Init(1, false, false));
    ASSERT_EQ(p.entries, 256);
    const struct {
        int index;
        PaletteEntry e;
    } cases[] = {
        {0, rgb(0, 0, 255)},     {31, rgb(0, 186, 255)},  {32, rgb(0, 192, 255)},  {63, rgb(0, 254, 255)},
        {64, rgb(0, 255, 255)},  {95, rgb(0, 255, 193)},  {96, rgb(0, 255, 191)},  {127, rgb(0, 255, 5)},
        {128, rgb(0, 255, 0)},   {159, rgb(186, 255, 0)}, {160, rgb(192, 255, 0)}, {191, rgb(254, 255, 0)},
        {192, rgb(255, 255, 0)}, {223, rgb(255, 193, 0)}, {224, rgb(255, 191, 0)}, {255, rgb(255, 5, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.Entries()[size_t(c.index)], c.e) << c.index;
    EXPECT_EQ(p.ColourAt(255), RGB(255, 5, 0));
}

TEST(PaletteTest, GreyRampAndAnyNonZeroTypeIsTheSpectrum) {
    CColourPalette p;
    p.Init(0, false, false);
    for (int i : {0, 1, 128, 254, 255})
        EXPECT_EQ(p.Entries()[size_t(i)], rgb(i, i, i)) << i;
    // The type is stored as given, yet 236 builds the same spectrum as 1.
    p.SetType(236);
    EXPECT_EQ(p.type, 236);
    EXPECT_EQ(p.Entries()[0], rgb(0, 0, 255));
    EXPECT_EQ(p.Entries()[128], rgb(0, 255, 0));
}

TEST(PaletteTest, ReversedAndWindowColourFirst) {
    CColourPalette p;
    p.Init(1, false, false);
    p.SetReversed(true);
    EXPECT_EQ(p.Entries()[0], rgb(255, 5, 0));
    EXPECT_EQ(p.Entries()[255], rgb(0, 0, 255));

    CColourPalette::SetSystemWindowColour(RGB(10, 20, 30));
    CColourPalette g;
    // Entry 0 becomes the window colour; the reversed ramp keeps the rest, so entry 1 is still
    // 254.
    g.Init(0, true, false);
    g.SetWindowColourFirst(true);
    EXPECT_EQ(g.Entries()[0], rgb(10, 20, 30));
    EXPECT_EQ(g.Entries()[1], rgb(254, 254, 254));
    EXPECT_EQ(g.Entries()[255], rgb(0, 0, 0));
}

TEST(PaletteTest, SettingAStoredFlagAgainRebuildsNothing) {
    CColourPalette p;
    p.Init(1, true, false);
    // A rebuild would change the window colour entry; none must happen.
    CColourPalette::SetSystemWindowColour(RGB(1, 2, 3));
    // Written directly, so the later SetWindowColourFirst(true) sees no change.
    p.windowColourFirst = 1; // marked, but the entries were built without it
    // Already reversed by Init, so nothing is rebuilt.
    p.SetReversed(true);
    EXPECT_EQ(p.Entries()[0], rgb(255, 5, 0));
    p.SetWindowColourFirst(true);
    EXPECT_EQ(p.Entries()[0], rgb(255, 5, 0));
    p.SetReversed(false);
    EXPECT_EQ(p.Entries()[0], rgb(1, 2, 3)) << "a change rebuilds with both flags";
    EXPECT_EQ(p.Entries()[255], rgb(255, 5, 0));
}

TEST(PaletteTest, SecondInitKeepsTheEntriesAndChangesFlags) {
    CColourPalette p;
    p.Init(1, false, false);
    // A second Init keeps 256 entries but builds a reversed grey ramp.
    p.Init(0, true, false);
    EXPECT_EQ(p.entries, 256);
    EXPECT_EQ(p.Entries()[0], rgb(255, 255, 255));
    EXPECT_EQ(p.Entries()[255], rgb(0, 0, 0));
}

TEST(PaletteTest, BlackAndWhiteAndSecondGreyRamp) {
    CColourPalette p;
    p.Init(0, false, false);
    // Only entry 0 stays black; every other entry is white.
    p.BuildBlackAndWhite();
    EXPECT_EQ(p.Entries()[0], rgb(0, 0, 0));
    EXPECT_EQ(p.Entries()[1], rgb(255, 255, 255));
    EXPECT_EQ(p.Entries()[255], rgb(255, 255, 255));
    p.BuildGreyRamp2();
    EXPECT_EQ(p.Entries()[77], rgb(77, 77, 77));
}

TEST(PaletteTest, ColoursFromABitmapColourTable) {
    // 40-byte header, 1 bit per pixel: two 4-byte entries, blue first.
    std::vector<uint8_t> dib(40 + 8, 0);
    // A 40-byte header puts the bit count at offset 14; 1 bit gives two entries.
    dib[0] = 40;
    dib[14] = 1;
    const uint8_t colours[] = {1, 2, 3, 0, 40, 50, 60, 0};
    std::copy(std::begin(colours), std::end(colours), dib.begin() + 40);
    CColourPalette p;
    p.Init(1, false, false);
    EXPECT_EQ(p.SetFromDibColours(dib.data(), dib.size()), 0);
    EXPECT_EQ(p.entries, 2);
    // Stored blue, green, red, so the bytes 1, 2, 3 come out as red 3, green 2, blue 1.
    EXPECT_EQ(p.Entries()[0], (PaletteEntry{3, 2, 1, 0}));
    EXPECT_EQ(p.Entries()[1], (PaletteEntry{60, 50, 40, 0}));
    // 12-byte core header: 3-byte entries.
    std::vector<uint8_t> core(12 + 6, 0);
    // A 12-byte header puts the bit count at offset 10, with 3-byte entries.
    core[0] = 12;
    core[10] = 1;
    core[12] = 9, core[13] = 8, core[14] = 7;
    CColourPalette q;
    q.Init(0, false, false);
    q.SetFromDibColours(core.data(), core.size());
    EXPECT_EQ(q.Entries()[0], (PaletteEntry{7, 8, 9, 0}));
    // Null input returns 0 and leaves the two loaded entries in place.
    EXPECT_EQ(q.SetFromDibColours(nullptr, 0), 0);
    EXPECT_EQ(q.entries, 2);
}
