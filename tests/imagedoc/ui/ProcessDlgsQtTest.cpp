// The processing dialogs on Qt: each shows its data, OK hands back only values the data
// takes (a refusal is a message and leaves the data alone), Cancel changes nothing, and
// the sliders of the level and brightness/contrast dialogs act on the picture as they move.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "imagecore/ZZimage.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ui/ProcessDlgsQt.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"

namespace {

// Every test's messages go to the scripted UI, so a refusal shows up as an entry in
// script.messages and never as a real message box.
class ProcessDlgsQt : public ::testing::Test {
protected:
    ScriptedUi script;
    ScopedUi installed{script};
};

// 2 and 200 lie just outside the range and "wide" is no number. Each keeps 51, leaves the result
// unchanged and shows one message, while 199 is taken and closes with IDOK.
TEST_F(ProcessDlgsQt, FilterWindowTakesOnlySizesFromThreeTo199) {
    CFilterWindowDlg data;
    data.m_size = 51;
    FilterWindowDlgQt dlg(data);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Filter Window Size");
    EXPECT_EQ(dlg.sizeEdit()->text().toStdString(), "51");
    struct Case {
        const char* text;
        int32_t kept;
        bool closes;
    };
    const Case cases[] = {{"2", 51, false}, {"200", 51, false}, {"wide", 51, false}, {"199", 199, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        script.messages.clear();
        // -1 marks "not closed": a refused accept must leave it, and a taken one turns it into
        // IDOK.
        dlg.setResult(-1);
        dlg.sizeEdit()->setText(QString::fromLatin1(c.text));
        dlg.accept();
        EXPECT_EQ(data.m_size, c.kept);
        EXPECT_EQ(dlg.result(), c.closes ? IDOK : -1);
        EXPECT_EQ(script.messages.empty(), c.closes);
    }
}

TEST_F(ProcessDlgsQt, CustomFilterShowsAndTakesTheGrid) {
    CCustomFilterDlg data;
    data.m_filter.custom4 = 1;
    data.m_filter.customfactor = 0.25;
    CustomFilterDlgQt dlg(data);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Custom filter");
    // weightEdit(i) stands for custom<i>: edit 4 shows custom4 = 1, and edits 0 and 8 are written
    // to custom0 and custom8.
    EXPECT_EQ(dlg.weightEdit(4)->text().toStdString(), "1");
    EXPECT_EQ(dlg.factorEdit()->text().toStdString(), "0.25");
    dlg.weightEdit(0)->setText(QStringLiteral("-2"));
    dlg.weightEdit(8)->setText(QStringLiteral("x"));
    // A single bad field refuses the whole OK, so custom0 stays 0 even though edit 0 already holds
    // -2.
    dlg.accept();
    EXPECT_EQ(data.m_filter.custom0, 0) << "a field that is no number keeps every value out";
    EXPECT_FALSE(script.messages.empty());
    dlg.weightEdit(8)->setText(QStringLiteral("3"));
    dlg.offsetEdit()->setText(QStringLiteral("7"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(data.m_filter.custom0, -2);
    EXPECT_EQ(data.m_filter.custom8, 3);
    EXPECT_EQ(data.m_filter.customoffset, 7);
}

TEST_F(ProcessDlgsQt, LevelSliderSetsTheLevelAndThePreview) {
    auto image = std::make_unique<CZZimage>(8, 8, -1, 0, ZZ_GREY);
    int redraws = 0;
    CLevelDlg data;
    data.m_level = 128;
    data.m_image = image.get();
    data.m_redraw = [&] { ++redraws; };
    data.Init();
    LevelDlgQt dlg(data);
    // The slider runs the other way from the level, value = 255 − level. Level 128 shows 127, and
    // moving the slider to 215 sets level 40, the edit text and the palette without waiting for
    // OK.
    EXPECT_EQ(dlg.slider()->value(), 127);
    EXPECT_EQ(dlg.levelEdit()->text().toStdString(), "128");
    dlg.slider()->setValue(255 - 40);
    EXPECT_EQ(data.m_level, 40);
    EXPECT_EQ(dlg.levelEdit()->text().toStdString(), "40");
    EXPECT_EQ(image->displayHeader()->bmiColors[39].rgbRed, 255);
    EXPECT_EQ(image->displayHeader()->bmiColors[60].rgbRed,
              image->makebitmapinfo(data.m_contrast)->bmiColors[60].rgbRed);
    EXPECT_GE(redraws, 2);

    // A typed level is taken only on OK, and only inside the range.
    dlg.levelEdit()->setText(QStringLiteral("300"));
    dlg.accept();
    EXPECT_EQ(data.m_level, 40);
    EXPECT_FALSE(script.messages.empty());
    dlg.levelEdit()->setText(QStringLiteral("77"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(data.m_level, 77);
}

TEST_F(ProcessDlgsQt, BrightContrastSlidersChangeTheTargetAtOnce) {
    auto source = std::make_unique<CZZimage>(10, 10, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            source->row(y)[x] = uint8_t(100 + x);
    CZZimage target;
    target.copy(source.get());
    CBrightContrastDlg data;
    data.m_source = source.get();
    data.m_target = &target;
    data.Init();
    BrightContrastDlgQt dlg(data);
    EXPECT_EQ(dlg.contrastSlider()->value(), 20);
    // The source holds the ramp 100..109 in every row, whose mean is 104.5. The brightness slider
    // starts at int(151.5) = 151.
    EXPECT_EQ(dlg.brightnessSlider()->value(), int(256 - 104.5));
    dlg.contrastSlider()->setValue(0);
    EXPECT_NEAR(data.m_gain, 10.0, 1e-12);
    // With the brightness slider still at 151: offset = (1 − 10)·104.5 + 105 − 104.5 = −940. The
    // pixel at x = 5 (105) then becomes 1050 − 940 = 110, already inside 0..255, and the target
    // holds it at once.
    const double offset = (1 - 10.0) * 104.5 + (256 - dlg.brightnessSlider()->value()) - 104.5;
    EXPECT_NEAR(data.m_offset, offset, 1e-9);
    EXPECT_EQ(target.row(0)[5], uint8_t(std::clamp(105 * 10.0 + offset, 0.0, 255.0)));
}

TEST_F(ProcessDlgsQt, ProcessingParametersShowAndTakeSixWholeNumbers) {
    CProcessingParametersDlg data;
    data.m_args.uw1 = -7;
    data.m_args.uw2 = 101;
    data.m_args.umin = 200;
    data.m_args.umax = 5000;
    ProcessingParametersDlgQt dlg(data);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Processing Parameters");
    QStringList labels;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(
        labels.contains("enter negative window size for lowpass (smoothing), and positive window size "
                        "for highpass (sharpen) or  zero for no filter."))
        << labels.join('|').toStdString();
    // Edits 0..5 show uw1, uw2, two fields left at zero, then umin and umax.
    const char* const shown[6] = {"-7", "101", "0", "0", "200", "5000"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dlg.edit(i)->text().toStdString(), shown[i]) << i;

    // A text that is no whole number is refused and nothing is taken.
    dlg.edit(0)->setText(QStringLiteral("-9"));
    dlg.edit(5)->setText(QStringLiteral("lots"));
    dlg.setResult(-1);
    // "lots" in edit 5 refuses the whole OK with exactly one message, so uw1 keeps -7 although
    // edit 0 holds -9.
    dlg.accept();
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_EQ(data.m_args.uw1, -7);
    EXPECT_EQ(script.messages.size(), 1u);

    // Once edit 5 holds a whole number, both typed values are taken (uw1 -9, umax 4000), and the
    // untouched umin keeps 200.
    dlg.edit(5)->setText(QStringLiteral("4000"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(data.m_args.uw1, -9);
    EXPECT_EQ(data.m_args.umax, 4000);
    EXPECT_EQ(data.m_args.umin, 200);
}

} // namespace
