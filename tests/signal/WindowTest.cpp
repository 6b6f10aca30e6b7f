#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/WindowFunc.h"

namespace {
constexpr double kT = 6.2831854820251465;
constexpr double kF = 12.566370964050293;
} // namespace

TEST(WindowTest, ValuesOfEachTypeAtAFewPoints) {
    const struct {
        int type, n, i;
        double value;
    } cases[] = {
        {0, 8, 0, 1.0},
        {0, 8, 7, 1.0},
        // Triangular: i 2 / D below n / 2, 2 - i 2 / D from there (D = 8).
        {1, 9, 0, 0.0},
        {1, 9, 3, 0.75},
        {1, 9, 4, 2.0 - 8.0 / 8.0},
        {1, 9, 8, 0.0},
        {1, 8, 3, 6.0 / 7.0},
        {1, 8, 4, 2.0 - 8.0 / 7.0},
        // Hann with single-precision 2 pi.
        {2, 9, 0, 0.0},
        {2, 9, 4, (1.0 - std::cos(4 * kT / 8)) * 0.5},
        {2, 9, 2, (1.0 - std::cos(2 * kT / 8)) * 0.5},
        {3, 9, 0, 0.54 - 0.46},
        {3, 9, 4, 0.54 - 0.46 * std::cos(4 * kT / 8)},
        {4, 9, 0, 0.42 - 0.5 + 0.08},
        {4, 9, 3, 0.42 - 0.5 * std::cos(3 * kT / 8) + 0.08 * std::cos(3 * kF / 8)},
    };
    for (const auto& c : cases) {
        CWindowFunc w;
        ASSERT_TRUE(w.Set(c.type, c.n));
        EXPECT_EQ(w.type, c.type);
        EXPECT_EQ(w.table[c.i], c.value) << c.type << " " << c.n << " " << c.i;
    }
    // The middle of a Hann window is 1 to within the single-precision 2 pi.
    CWindowFunc hann;
    hann.Set(2, 9);
    EXPECT_NEAR(hann.table[4], 1.0, 1e-13);
    EXPECT_NE(hann.table[4], 1.0 - 0.0); // not the double-precision value
}

TEST(WindowTest, ApplyMultipliesInPlaceExceptForTheRectangularWindow) {
    std::vector<double> data(4, 2.0);
    CWindowFunc none;
    EXPECT_EQ(none.Apply(data.data()), data.data());
    EXPECT_EQ(data, std::vector<double>(4, 2.0));
    CWindowFunc rect;
    rect.Set(0, 4);
    rect.Apply(data.data());
    EXPECT_EQ(data, std::vector<double>(4, 2.0));
    CWindowFunc tri;
    tri.Set(1, 4);
    tri.Apply(data.data());
    EXPECT_EQ(data, (std::vector<double>{0.0, 2.0 * 2.0 / 3.0, 2.0 * (2.0 - 4.0 / 3.0), 2.0 * (2.0 - 2.0)}));
}

TEST(WindowTest, SetKeepsRefillsOrReallocates) {
    CWindowFunc w;
    EXPECT_FALSE(w.Set(2, 0));
    EXPECT_EQ(w.table, nullptr);
    ASSERT_TRUE(w.Set(2, 256));
    double* first = w.table;
    // Same type and size: nothing is rebuilt, so a marked entry survives.
    w.table[5] = -7.0;
    EXPECT_TRUE(w.Set(2, 256));
    EXPECT_EQ(w.table, first);
    EXPECT_EQ(w.table[5], -7.0);
    // Another type refills the same table.
    EXPECT_TRUE(w.Set(3, 256));
    EXPECT_EQ(w.table[5], 0.54 - 0.46 * std::cos(5 * kT / 255));
    // Another size builds a new table of the new length.
    EXPECT_TRUE(w.Set(3, 128));
    EXPECT_EQ(w.n, 128);
    EXPECT_EQ(w.type, 3);
    EXPECT_EQ(w.table[127], 0.54 - 0.46 * std::cos(127 * kT / 127));
    EXPECT_FALSE(w.Set(1, -3));
    EXPECT_EQ(w.n, 128);
    EXPECT_EQ(w.type, 3);
}

TEST(WindowTest, UnknownTypeBuildsRectangularWithAMessage) {
    CWindowFunc w;
    TextCatcher catcher;
    EXPECT_TRUE(w.Set(7, 16));
    EXPECT_EQ(catcher.stderrText(), "unknown windowfunc type!\n");
    EXPECT_EQ(w.type, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w.table[i], 1.0);
}

TEST(WindowTest, BuildersNeedATable) {
    CWindowFunc w;
    w.MakeHann();
    EXPECT_EQ(w.type, 0);
    EXPECT_EQ(w.table, nullptr);
}
