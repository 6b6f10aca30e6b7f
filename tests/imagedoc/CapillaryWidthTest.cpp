// The width of a capillary across a line: the method chosen by the settings, the
// calibrated width, the prompt's three answers and Find capillary width over a list.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryWidth.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"

namespace {

// Recalc runs once every point is in, so what it derives sees the whole line; one point, or the
// same point twice, gives the point and flat lines that NothingToMeasureIsZeroWithoutAWord uses.
CDimLine measuredLine(std::vector<CPoint> points, int32_t width = 1) {
    CDimLine line;
    line.width = width;
    for (const CPoint& p : points)
        line.AddPoint(p);
    line.Recalc();
    return line;
}

// A bright image with a dark vertical band of the given columns.
std::unique_ptr<CZZimage> bandImage(int32_t width, int32_t height, int32_t from, int32_t to) {
    // The dark columns are the half-open range from..to: bandImage(200, 40, 90, 110) darkens
    // columns 90 to 109, the 20 pixels that ABandAcrossTheLineComesBackWithItsEdges expects back.
    auto image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image->row(y)[x] = x >= from && x < to ? 40 : 200;
    return image;
}

// A profile whose band the three methods measure differently: soft edges of unequal slopes.
Cubyte1Vect softBand() {
    // Forty samples: 200 up to index 9, a fall over indices 10-13 to 40, then a rise over indices
    // 25-32 back to 200, twice as long as the fall, so a level, a slope and a valley give three
    // different widths.
    const uint8_t v[] = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 180, 120, 60, 40,
                         40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  50,  70, 100,
                         130, 160, 180, 195, 200, 200, 200, 200, 200, 200, 200, 200};
    Cubyte1Vect profile(uint32_t(sizeof v), 1);
    for (uint32_t i = 0; i < sizeof v; ++i)
        profile.elements[i] = v[i];
    return profile;
}

// installed is declared after script and takes it, so it is built after script and torn down
// before it.
class CapillaryWidthTest : public ::testing::Test {
protected:
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
};

TEST_F(CapillaryWidthTest, TheSettingsChooseTheMethod) {
    const Cubyte1Vect profile = softBand();
    int32_t l = 0, r = 0;
    // l and r are written over by each call; only the three widths are kept.
    const int32_t edges = profile.measureWidthEdges(0.5, &l, &r);
    const int32_t mean = profile.measureWidthMean(0.5, &l, &r);
    const int32_t valley = profile.measureWidthValley(0.5, &l, &r);
    // Only a profile the three tell apart shows which one ran.
    ASSERT_NE(edges, mean);
    ASSERT_NE(edges, valley);
    ASSERT_NE(mean, valley);
    struct Case {
        int32_t method;
        int32_t width;
    };
    // Methods 0 and 3 both measure edges; 4 and -1 are no method and give width 0.
    const Case cases[] = {{0, edges}, {1, mean}, {2, valley}, {3, edges}, {4, 0}, {-1, 0}};
    for (const Case& c : cases) {
        const ProfileBand band = profileBand(profile, {c.method, 0.5});
        EXPECT_EQ(band.width, c.width) << "method " << c.method;
        // For the threshold method right lies one past the band, so its width is right - left - 1;
        // for the other methods it is right - left.
        if (c.width > 0) EXPECT_EQ(band.right - band.left - (c.method == 1 ? 1 : 0), c.width);
    }
    // The level reaches the threshold method.
    EXPECT_EQ(profileBand(profile, {1, 0.9}).width, profile.measureWidthMean(0.9, &l, &r));
    EXPECT_NE(profileBand(profile, {1, 0.9}).width, profileBand(profile, {1, 0.1}).width);
}

// Method 1 shows as button 0, 2 as button 1, and both 0 and 3 as button 2; stored back, button i
// is method i + 1, so a stored 0 comes back as 3, the same edge method.
TEST_F(CapillaryWidthTest, TheDialogShowsAndStoresTheMethod) {
    struct Case {
        int32_t method, index;
    };
    // A stored number of no method selects no button.
    for (const Case c : {Case{0, 2}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, -1}, Case{-1, -1},
                         Case{INT32_MIN, -1}, Case{INT32_MAX, -1}})
        EXPECT_EQ(capWidthMethodIndex(c.method), c.index) << c.method;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(capWidthMethodOf(i), i + 1);

    struct Check {
        int32_t index;
        double level;
        bool ok;
    };
    // validate accepts only buttons 0 to 2 and a level from 0 to 1 inclusive; NaN fails; no value
    // returned means valid.
    const Check checks[] = {{0, 0.0, true},  {2, 1.0, true},    {1, 0.5, true},   {-1, 0.5, false},
                            {3, 0.5, false}, {1, -0.01, false}, {1, 1.01, false}, {1, std::nan(""), false}};
    for (const Check& c : checks) {
        CCapWidthMethodDlg dlg;
        dlg.m_method = c.index;
        dlg.m_level = c.level;
        EXPECT_EQ(!dlg.validate().has_value(), c.ok) << c.index << " " << c.level;
    }
    // A fresh dialog has no button selected and level 0.
    const CCapWidthMethodDlg fresh;
    EXPECT_EQ(fresh.m_method, -1);
    EXPECT_EQ(fresh.m_level, 0.0);
}

TEST_F(CapillaryWidthTest, SettingsReadWithTheirDefaults) {
    // With nothing written the defaults are method 2 at level 0.9; the level is stored as text
    // under "pointonrise" and read back as a number.
    EXPECT_EQ(loadCapWidthSettings(), (CapWidthSettings{2, 0.9}));
    theProfile.WriteInt("capwidth", "method", 1);
    theProfile.WriteString("capwidth", "pointonrise", "0.25");
    EXPECT_EQ(loadCapWidthSettings(), (CapWidthSettings{1, 0.25}));
}

TEST_F(CapillaryWidthTest, TheWidthInCalibratedUnits) {
    struct Case {
        const char* what;
        std::vector<CPoint> points;
        int32_t samples;
        double sx, sy;
        double width;
    };
    // The width is samples times the calibrated length of one pixel along the line: for
    // (0,0)-(30,40) at scale 2 that is 100 / 50 = 2, so 10 samples give 20; a line of no length
    // gives 0, not a division by zero.
    const Case cases[] = {
        {"200 pixels of 100 um", {{0, 0}, {200, 0}}, 40, 0.5, 0.5, 20.0},
        {"uncalibrated", {{10, 10}, {10, 60}}, 7, 1.0, 1.0, 7.0},
        {"only y counts on a vertical line", {{10, 10}, {10, 60}}, 10, 3.0, 0.5, 5.0},
        {"a diagonal", {{0, 0}, {30, 40}}, 10, 2.0, 2.0, 20.0},
        {"no length", {{5, 5}, {5, 5}}, 3, 1.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        const CDimLine line = measuredLine(c.points);
        const double w = calibratedWidth(c.samples, line, c.sx, c.sy);
        EXPECT_TRUE(std::isfinite(w)) << c.what;
        EXPECT_NEAR(w, c.width, 1e-9) << c.what;
    }
    // One decimal, the unit, then a trailing space; 7.25 prints as 7.2.
    EXPECT_EQ(widthText(20.0, "um"), "20.0 um ");
    EXPECT_EQ(widthText(7.25, "pixel"), "7.2 pixel ");
}

TEST_F(CapillaryWidthTest, ABandAcrossTheLineComesBackWithItsEdges) {
    // The line starts at column 40, so the dark columns 90-109 are samples 50-69 along it.
    const auto image = bandImage(200, 40, 90, 110);
    const CDimLine line = measuredLine({{40, 20}, {160, 20}}, 3);
    // A sharp band 50-69 along the line: the outer edges lie a little outside it.
    struct Case {
        int32_t method, width, left, right;
    };
    // Threshold gives 49 and 70, a sample outside on each side; steepest slope gives 49 and 69;
    // outer edges give 48 and 71, three wider.
    for (const Case c : {Case{1, 20, 49, 70}, Case{2, 20, 49, 69}, Case{3, 23, 48, 71}}) {
        SCOPED_TRACE(c.method);
        CapillaryWidthInput input{image.get(), 0.5, 0.5, "um", {c.method, 0.5}, {}};
        std::string text;
        double width = 0.0;
        // left and right start at -5 so the test sees that they are written.
        int32_t left = -5, right = -5;
        EXPECT_EQ(measureCapillaryWidth(input, &line, &text, &width, true, &left, &right), c.width);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        // 20 samples at 0.5 um a pixel along a horizontal line give 10 um.
        EXPECT_DOUBLE_EQ(width, c.width * 0.5);
        EXPECT_EQ(text, widthText(c.width * 0.5, "um"));
    }
    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(script.dialogsShown.empty());
}

TEST_F(CapillaryWidthTest, ThePromptDecides) {
    const auto image = bandImage(200, 40, 90, 110);
    const CDimLine line = measuredLine({{40, 20}, {160, 20}});
    const CapillaryWidthInput input{image.get(), 1.0, 1.0, "pixel", {2, 0.9}, {}};
    int32_t found = 0;
    // A quiet run with null text and width first gives the width that each prompt should show.
    ASSERT_GT(found = measureCapillaryWidth(input, &line, nullptr, nullptr, true), 0);
    struct Case {
        int answer;
        int32_t result;
        bool textSet;
    };
    // OK returns the width and sets the text; reject returns -1 and cancel 0, both leaving the
    // text as it was.
    const Case cases[] = {{IDOK, found, true}, {CResultPromptDlg::IDREJECT, -1, false}, {IDCANCEL, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string shown;
        script.dialogs.push_back([&](DialogData& data) {
            shown = dynamic_cast<CResultPromptDlg&>(data).m_result;
            return c.answer;
        });
        std::string text = "before";
        double width = 0.0;
        EXPECT_EQ(measureCapillaryWidth(input, &line, &text, &width, false), c.result);
        EXPECT_EQ(shown, "diameter = " + widthText(found, "pixel"));
        EXPECT_EQ(text, c.textSet ? widthText(found, "pixel") : "before");
        // The width is written whatever the answer.
        EXPECT_DOUBLE_EQ(width, found);
    }
}

TEST_F(CapillaryWidthTest, NothingToMeasureIsZeroWithoutAWord) {
    const auto image = bandImage(200, 40, 90, 110);
    const CDimLine point = measuredLine({{50, 20}});
    const CDimLine flat = measuredLine({{50, 20}, {50, 20}});
    const CDimLine off = measuredLine({{500, 20}, {700, 20}});
    const CapillaryWidthInput withImage{image.get(), 1.0, 1.0, "pixel", {2, 0.9}, {}};
    const CapillaryWidthInput withoutImage{nullptr, 1.0, 1.0, "pixel", {2, 0.9}, {}};
    std::string text = "kept";
    // A null line, one point, a flat line and no image all return 0 with the text kept and no
    // prompt, even when not quiet.
    EXPECT_EQ(measureCapillaryWidth(withImage, nullptr, &text, nullptr, false), 0);
    EXPECT_EQ(measureCapillaryWidth(withImage, &point, &text, nullptr, false), 0);
    EXPECT_EQ(measureCapillaryWidth(withImage, &flat, &text, nullptr, false), 0);
    EXPECT_EQ(measureCapillaryWidth(withoutImage, &off, &text, nullptr, false), 0);
    // Off the image every sample is 0: no band between brighter sides.
    EXPECT_LE(measureCapillaryWidth(withImage, &off, &text, nullptr, true), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(script.dialogsShown.empty());
}

// Answers each measurement from a queue and notes how it was asked.
struct ScriptedWidths {
    struct Answer {
        int32_t result;
        double width;
        std::string text;
    };
    std::vector<Answer> answers;
    std::vector<bool> quiet;
    std::vector<const CDim*> lines;
    std::vector<int32_t> currentAtCall;
    const CDimList* list = nullptr;

    CapillaryWidthMeasurer measurer() {
        return [this](const CDim& line, std::string* text, double* width, bool q) {
            quiet.push_back(q);
            lines.push_back(&line);
            currentAtCall.push_back(list->current);
            const Answer a = answers.at(quiet.size() - 1);
            *width = a.width;
            // The text is written only on a positive result, as a measured width would be.
            if (a.result > 0) *text = a.text;
            return a.result;
        };
    }
};

TEST_F(CapillaryWidthTest, FindMeasuresTheCurrentLineWithThePromptOrEveryLineQuietly) {
    CDimList list;
    for (int32_t i = 0; i < 3; ++i) {
        list.AddNew(CPoint(10 * i, 5), CDimList::line);
        list.GetAt(i)->AddPoint(CPoint(10 * i + 30, 5));
        list.GetAt(i)->label = "old";
    }
    std::vector<CResultRecord> rows;
    auto onRow = [&](const CResultRecord& r) { rows.push_back(r); };

    // No line highlighted: every line, quietly, whatever item the list made last; the second
    // finds no band.
    ASSERT_EQ(list.current, 2);
    ScriptedWidths all;
    all.answers = {{12, 6.0, "6.0 um "}, {-1, 0.0, ""}, {9, 4.5, "4.5 um "}};
    all.list = &list;
    findCapillaryWidths(list, -1, "image", "um", all.measurer(), onRow);
    EXPECT_EQ(all.quiet, (std::vector<bool>{true, true, true}));
    // Each line is made current while it is measured, and the current item is restored afterwards.
    EXPECT_EQ(all.currentAtCall, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(all.lines[2], list.GetAt(2));
    EXPECT_EQ(list.current, 2);
    EXPECT_EQ(list.GetAt(0)->label, "w=6.0 um ");
    // A failed measurement clears the old label; a success labels the line "w=" followed by its
    // text.
    EXPECT_EQ(list.GetAt(1)->label, "");
    EXPECT_EQ(list.GetAt(2)->label, "w=4.5 um ");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].m_text1, "image");
    EXPECT_EQ(rows[0].m_text2, "um");
    EXPECT_EQ(rows[0].m_values, (std::vector<double>{1, 6.0}));
    EXPECT_EQ(rows[1].m_values, (std::vector<double>{3, 4.5}));

    // The highlighted line only, with the prompt; a skip leaves it unlabelled and adds no row.
    rows.clear();
    list.GetAt(1)->label = "old";
    ScriptedWidths one;
    one.answers = {{0, 3.0, "3.0 um "}};
    one.list = &list;
    findCapillaryWidths(list, 1, "image", "um", one.measurer(), onRow);
    EXPECT_EQ(one.quiet, (std::vector<bool>{false}));
    EXPECT_EQ(one.lines, (std::vector<const CDim*>{list.GetAt(1)}));
    // A skip, result 0, clears the label just as a failure does.
    EXPECT_EQ(list.GetAt(1)->label, "");
    EXPECT_EQ(list.GetAt(0)->label, "w=6.0 um ");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(list.current, 2);
    // A highlight beyond the list (a list emptied under it) is none.
    ScriptedWidths beyond;
    beyond.answers = {{0, 0.0, ""}, {0, 0.0, ""}, {0, 0.0, ""}};
    beyond.list = &list;
    // Index 3 equals the count of items, so it is no highlight: all three lines are measured
    // quietly.
    findCapillaryWidths(list, 3, "image", "um", beyond.measurer(), onRow);
    EXPECT_EQ(beyond.quiet, (std::vector<bool>{true, true, true}));
}

} // namespace
