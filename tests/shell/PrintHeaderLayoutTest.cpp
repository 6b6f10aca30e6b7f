// Where the printed page header puts its frame, fields and text boxes, for fixed
// font metrics.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "shell/PrintHeaderLayout.h"

namespace {

struct LayoutCase {
    const char* name;
    CRect page;
    int lineHeight, maxCharWidth, lines, columns;
    CRect header; // bottom = where the page's drawing continues
    int fieldLeft, columnWidth;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const std::vector<LayoutCase> kLayouts = {
    // 2 rows of title band and 3 of lines: 5 line heights.
    {"three lines one column from the top", {0, 0, 1000, 1400}, 20, 10, 3, 1, {0, 0, 1000, 100}, 10, 980},
    {"columns share the width between the margins", {0, 0, 1000, 1400}, 20, 10, 3, 4, {0, 0, 1000, 100}, 10, 245},
    {"column width rounds toward zero", {0, 0, 1002, 1400}, 20, 10, 1, 3, {0, 0, 1002, 60}, 10, 327},
    {"no lines leaves the title band", {0, 30, 800, 900}, 15, 8, 0, 2, {0, 30, 800, 60}, 8, 392},
    // The page's left edge is taken off the width three times.
    {"page away from the origin", {100, 50, 1100, 1500}, 17, 9, 2, 3, {100, 50, 1100, 118}, 109, 260},
    {"no columns counts as one", {0, 0, 500, 700}, 10, 5, 1, 0, {0, 0, 500, 30}, 5, 490},
};
// clang-format on

class PrintHeaderLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintHeaderLayoutTest, FrameMarginAndColumns) {
    const LayoutCase& c = GetParam();
    const PrintHeaderLayout l =
        PrintHeaderLayout::Make(c.page, c.lineHeight, c.maxCharWidth, c.lines, c.columns);
    EXPECT_EQ(l.header, c.header);
    EXPECT_EQ(l.pageTop(), c.header.bottom);
    EXPECT_EQ(l.fieldLeft, c.fieldLeft);
    EXPECT_EQ(l.columnWidth, c.columnWidth);
    EXPECT_EQ(l.lineHeight, c.lineHeight);
    EXPECT_EQ(l.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintHeaderLayoutTest, ::testing::ValuesIn(kLayouts));

TEST(PrintHeaderPositions, TitleBandAndFields) {
    // Header (100, 50)-(1100, 118): line height 17, field left 109, columns of 260.
    const PrintHeaderLayout l = PrintHeaderLayout::Make({100, 50, 1100, 1500}, 17, 9, 2, 3);
    EXPECT_EQ(l.titleBand(), CRect(100, 50, 1100, 84));
    EXPECT_EQ(l.titleAnchor(), CPoint(600, 58)); // half of 17 is 8
    EXPECT_EQ(l.fieldOrigin(0, 0), CPoint(109, 84));
    EXPECT_EQ(l.fieldOrigin(1, 2), CPoint(629, 101));
}

struct BoxCase {
    int lineHeight;
    CRect box, inner; // for line 1, column 1 of a 3-line, 2-column header on (0, 0, 1000, ...)
};

TEST(PrintHeaderTextBox, RunsToTheBottomAndShrinksByAThirdLineRoundedDown) {
    // clang-format off
    const BoxCase cases[] = {
        // 17 / 3 = 5 (not 6): bottom 85 - 5, inner shrunk by 5 on every side.
        {17, {500, 51, 999, 80}, {505, 56, 994, 75}},
        // 8 / 3 = 2 (not 3).
        {8, {500, 24, 999, 38}, {502, 26, 997, 36}},
        {9, {500, 27, 999, 42}, {503, 30, 996, 39}},
        // Too small to shrink: 2 / 3 = 0.
        {2, {500, 6, 999, 10}, {500, 6, 999, 10}},
    };
    // clang-format on
    for (const BoxCase& c : cases) {
        // Field left 1, columns of (1000 - 2) / 2 = 499.
        const PrintHeaderLayout l = PrintHeaderLayout::Make({0, 0, 1000, 2000}, c.lineHeight, 1, 3, 2);
        EXPECT_EQ(l.textBox(1, 1), c.box) << "line height " << c.lineHeight;
        EXPECT_EQ(l.textBoxInner(1, 1), c.inner) << "line height " << c.lineHeight;
    }
}

} // namespace
