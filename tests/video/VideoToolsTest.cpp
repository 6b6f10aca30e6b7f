// The video view's measuring tools without a screen: the velocity prompt's answers and
// what a line's row keeps after each, the perpendicular a diameter is measured across,
// the FCD result into the notes, and the tools' settings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ZBasicDoc.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/LogCapture.h"
#include "support/SettingsTestSupport.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/VideoMeasure.h"
#include "video/VideoTools.h"

namespace {

class VideoToolsTest : public ZBasicDocFixture {
protected:
    void SetUp() override {
        // The document is kept from deleting itself before it opens, so the fixture's member
        // decides its lifetime.
        doc.m_bAutoDelete = false;
        ASSERT_TRUE(doc.OnNewDocument());
    }
    // A row as the view holds it once the line's diameter is measured.
    CResultRecord row() {
        CResultRecord r = velocityLineRecord("seq", "um");
        r.m_values[vvLine] = 2;
        r.m_values[vvDiameter] = 10.0;
        return r;
    }
    void answerPrompt(int answer) {
        // Queues a handler for the next dialog shown: it checks that the dialog is the result
        // prompt and returns answer as if the user had pressed that button.
        script.dialogs.push_back([answer](DialogData& data) {
            EXPECT_NE(dynamic_cast<CResultPromptDlg*>(&data), nullptr);
            return answer;
        });
    }
    // 800 um/s read between 0.5 and 4.5, 87.5 % good, average r 0.64, with no note; the message
    // prints the second bound first, "4.500 to 0.500".
    VelocityReading reading{800.0, 0.5, 4.5, 87.5, 0.64, "um/s", ""};
    InContext<ZBasicDoc> doc;
};

} // namespace

TEST_F(VideoToolsTest, AcceptStoresVelocityFlowCorrelationAndShareAndLabelsTheLine) {
    CResultRecord r = row();
    std::string label = "10.0 um ";
    answerPrompt(IDOK);
    EXPECT_EQ(askVelocity(1, reading, r, label), VelocityAnswer::accepted);
    EXPECT_EQ(label, "10.0 um 800.0 um/s");
    EXPECT_EQ(r.m_values[vvVelocity], 800.0);
    // Flow is the circular section times velocity: pi x 10 x 10 / 4 = 78.54 um2, times 800 um/s,
    // about 62832.
    EXPECT_NEAR(r.m_values[vvFlow], M_PI * 100 * 800 / 4, 1e-9);
    EXPECT_EQ(r.m_values[vvCorrelation], 0.64);
    EXPECT_EQ(r.m_values[vvGood], 87.5);
    EXPECT_EQ(velocityMessage(1, reading), "line 2 velocity = 800.0 um/s\n4.500 to 0.500 \npercent good = "
                                           "87.5 %\nwith average correlation = 0.64");
}

// Accepting a reading with no velocity still answers accepted, but the row stays missing and the
// label reads "no velocity" rather than a number.
TEST_F(VideoToolsTest, AScanWithoutAVelocityOffersNoneAndAcceptingItKeepsTheRowMissing) {
    VelocityReading none = reading;
    none.velocity = kNotMeasured;
    none.percentGood = 0.0;
    EXPECT_EQ(velocityMessage(0, none).rfind("line 1 velocity = no velocity\n", 0), 0u);
    VelocityReading back = reading;
    back.velocity = -12.25;
    // velocityText keeps one decimal, so -12.25 is printed as -12.2 with its sign.
    EXPECT_EQ(velocityText(back), "-12.2 um/s");
    CResultRecord r = row();
    std::string label = "w ";
    answerPrompt(IDOK);
    EXPECT_EQ(askVelocity(0, none, r, label), VelocityAnswer::accepted);
    EXPECT_EQ(label, "w no velocity");
    EXPECT_EQ(r.m_values[vvVelocity], kNotMeasured);
    EXPECT_EQ(r.m_values[vvFlow], kNotMeasured);
}

TEST_F(VideoToolsTest, SkipOrRejectKeepTheVelocityAndFlowMissing) {
    struct Case {
        int prompt;
        int question; // the answer to "change the selected part?", 0 when not asked
        VelocityAnswer expected;
        size_t messages;
    };
    // Cancel skips without a message; Reject asks whether to change the selected part, where No
    // skips and Yes adds the marking hint and asks for the line again.
    const Case cases[] = {
        {IDCANCEL, 0, VelocityAnswer::skipped, 0},
        {CResultPromptDlg::IDREJECT, IDNO, VelocityAnswer::skipped, 1},
        {CResultPromptDlg::IDREJECT, IDYES, VelocityAnswer::markAgain, 2},
    };
    for (const Case& c : cases) {
        // Cleared for each case so the count of messages checked belongs to that case alone.
        script.messages.clear();
        CResultRecord r = row();
        std::string label = "w";
        answerPrompt(c.prompt);
        if (c.question != 0) script.answers.push_back(c.question);
        EXPECT_EQ(askVelocity(1, reading, r, label), c.expected) << c.prompt;
        // No answer other than accept touches the label, velocity or flow, and the diameter
        // measured earlier stays.
        EXPECT_EQ(label, "w");
        EXPECT_EQ(r.m_values[vvVelocity], kNotMeasured) << "a skipped line is no measured 0";
        EXPECT_EQ(r.m_values[vvFlow], kNotMeasured);
        EXPECT_EQ(r.m_values[vvDiameter], 10.0);
        ASSERT_EQ(script.messages.size(), c.messages);
        if (c.messages > 0)
            EXPECT_EQ(script.messages[0].text,
                      "Velocity rejected. Do you want to change the selected part of the velocity trace?");
        if (c.messages > 1)
            EXPECT_EQ(script.messages[1].text, "Mark good part in linescan, then click on Calculate");
    }
}

TEST(VideoToolsPerpendicular, ThreeLineWidthsLongAndAsWideAsTheLine) {
    struct Case {
        int32_t width, length, perpendicularWidth;
    };
    // Widths whose triple passes INT32_MAX give the longest perpendicular an int holds.
    const Case cases[] = {{1, 60, 20},
                          {0, 60, 20},
                          {10, 30, 10},
                          {7, 21, 7},
                          {715827883, INT32_MAX, 715827883},
                          {INT32_MAX, INT32_MAX, INT32_MAX}};
    for (const Case& c : cases) {
        CDimLine line = lineOf({{100, 100}, {200, 100}}, c.width);
        const std::unique_ptr<CDimLine> p(diameterPerpendicular(line));
        ASSERT_NE(p, nullptr);
        // A width of 0 or 1 gives a perpendicular 20 wide and 60 long, while widths 7 and 10 keep
        // their own width at three times the length.
        EXPECT_NEAR(p->GetLength(1.0, 1.0), c.length, 1.0) << c.width;
        EXPECT_EQ(p->width, c.perpendicularWidth) << c.width;
        double x = 0, y = 0;
        // The perpendicular is centred on the horizontal line's midpoint, (150, 100).
        p->GetCentre(&x, &y);
        EXPECT_NEAR(x, 150, 1.0);
        EXPECT_NEAR(y, 100, 1.0);
    }
}

TEST_F(VideoToolsTest, DensityGoesToTheNotesWhenTheUserTakesIt) {
    // The 100 x 80 image must be present: once it is reset the report returns false.
    doc.m_image = std::make_unique<CZZimage>(100, 80, -1, 0, ZZ_GREY);
    doc.CurrentList().AddCopy(makeDim<CDimLine>({{10, 10}, {10, 50}}).get());
    doc.m_roi = CRect(0, 0, 50, 100);
    doc.SetModifiedFlag(false);
    // 40 px of line in the 50 x 100 ROI gives 40 x 1000 / 5000 = 8.0; cancelling the prompt leaves
    // the notes and the modified flag as they were.
    answerPrompt(IDCANCEL);
    EXPECT_TRUE(reportCapillaryDensity(doc));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_notes.find("functional"), std::string::npos);

    answerPrompt(IDOK);
    EXPECT_TRUE(reportCapillaryDensity(doc));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NE(doc.m_notes.find("functional capillary density = 8.0 "), std::string::npos) << doc.m_notes;

    doc.m_image.reset();
    EXPECT_FALSE(reportCapillaryDensity(doc));
}

TEST_F(VideoToolsTest, TheToolsAreTheSettingsOrLinesAndFreehandLines) {
    // With nothing saved the defaults load: 9 for lines and 11 for density.
    EXPECT_EQ(loadVideoToolSettings(), VideoToolSettings{});
    EXPECT_EQ(VideoToolSettings{}.linetype, 9);
    EXPECT_EQ(VideoToolSettings{}.FCDtype, 11);
    struct Case {
        int32_t linetype, FCDtype, expectLine, expectFcd;
        bool logged;
    };
    // Only the line tools are taken; any other number is its setting's default.
    const Case cases[] = {
        {10, 9, 10, 9, false},
        {11, 10, 11, 10, false},
        {9, 11, 9, 11, false},
        {3, 8, 9, 11, true},
        {12, 0, 9, 11, true},
        {-1, 18, 9, 11, true},
        {INT32_MAX, INT32_MIN, 9, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linetype);
        // Each case captures its own log, so the "is no line tool" check sees only that case's
        // load.
        const LogCapture log;
        // Saved through the settings table, then read back: numbers outside 9 to 11 come back as
        // defaults and are logged.
        saveSettings(videoToolSettingsTable(), VideoToolSettings{c.linetype, c.FCDtype});
        EXPECT_EQ(loadVideoToolSettings(), (VideoToolSettings{c.expectLine, c.expectFcd}));
        EXPECT_EQ(log.contains("is no line tool"), c.logged);
    }
}
