// The image document's display commands, run through its command table as the menu and
// the keys run them: the ten palettes and their wrap, zero as black, the automatic
// contrast switch, the level keys and their limits, the colour weighting dialog, and the
// zero-as-black flag reaching a loaded image.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "imagecore/DisplayPalettes.h"
#include "imagedoc/RgbWeightingDlg.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Document.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Element i is the command that selects palette i: the tests compare m_paletteIndex with the
// position in this array, and palette 2, ID_PALETTE_RED, is the red ramp, so the order must follow
// the palette indices.
constexpr unsigned kPaletteIds[kDisplayPalettes] = {
    ID_PALETTE_GREYLEVEL, ID_PALETTE_COLOUR,      ID_PALETTE_RED,      ID_PALETTE_GREEN,
    ID_PALETTE_BLUE,      ID_PALETTE_MULTICOLOUR, ID_PALETTE_CONTOUR2, ID_PALETTE_CONTOUR4,
    ID_PALETTE_CONTOUR8,  ID_PALETTE_CONTOUR16};

// These are the four level keys; the random walk picks one with rng() % 4 and the enable test
// checks all of them.
constexpr unsigned kLevelIds[] = {ID_DISPLAY_BRIGHTNESS_UP, ID_DISPLAY_BRIGHTNESS_DOWN,
                                  ID_DISPLAY_DARKNESS_UP, ID_DISPLAY_DARKNESS_DOWN};

// Counts the redraws the document asks for.
class CountingView : public CView {
public:
    // Clearing m_bAutoDelete before AddView keeps the document, which the fixture holds as a
    // member, from being deleted through its view.
    explicit CountingView(CDocument& doc) {
        doc.m_bAutoDelete = false;
        doc.AddView(this);
    }
    // Each redraw request adds one, so a test reads the count before a command and expects before
    // + 1 after a command that redraws, or before after one that does nothing.
    void OnUpdate(CView*, intptr_t, CObject*) override { ++updates; }
    int updates = 0;
};

// The switch and the levels are the context's; every test starts from a new one.
class DisplayCommandsTest : public ZBasicDocFixture {
protected:
    DisplayCommandsTest() {
        doc.SetContext(&context);
        doc.m_image = patternImage(64, 48);
    }

    // With a null CCmdUI, OnCmdMsg runs the command's handler and returns whether one was found.
    bool run(unsigned id) { return doc.OnCmdMsg(id, nullptr); }
    // With a CCmdUI, the update handler fills m_nCheck and m_bEnabled; the EXPECT_TRUE reports any
    // command that has no update handler.
    CCmdUI state(unsigned id) {
        CCmdUI cmd(id);
        EXPECT_TRUE(doc.OnCmdMsg(id, &cmd)) << id;
        return cmd;
    }
    // Display colour of grey value v.
    RGBQUAD colourOf(uint8_t v) {
        ImageDisplayBits bits;
        // preparedraw takes the context's contrast, so the colour returned reflects the palette,
        // the zero-as-black flag, the automatic switch and the levels together.
        EXPECT_TRUE(doc.GetImage()->preparedraw(&bits, context.displayContrast));
        return bits.colours[v];
    }

    // Members are built in declaration order, so context exists before doc, and view, whose
    // initializer uses doc, must stay declared after doc.
    AppContext context;
    InContext<ZBasicDoc> doc;
    CountingView view{doc};
};

TEST_F(DisplayCommandsTest, EachPaletteCommandSelectsItsPaletteAndChecksOnlyItself) {
    // Before each command the modified flag is cleared and the update count taken, so one command
    // is shown to mark the document and ask for exactly one redraw; the inner loop then checks all
    // ten marks, only index checked.
    for (int32_t index = kDisplayPalettes - 1; index >= 0; --index) {
        SCOPED_TRACE(index);
        doc.SetModifiedFlag(false);
        const int before = view.updates;
        ASSERT_TRUE(run(kPaletteIds[index]));
        EXPECT_EQ(doc.m_paletteIndex, index);
        EXPECT_EQ(doc.GetImage()->paletteIndex(), index);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(view.updates, before + 1);
        for (int32_t k = 0; k < kDisplayPalettes; ++k)
            EXPECT_EQ(state(kPaletteIds[k]).m_nCheck, k == index ? 1 : 0) << k;
    }
    // The image shows through the chosen table: palette 2 is the red ramp.
    run(ID_PALETTE_RED);
    // Through the red ramp grey 200 becomes (200, 0, 0).
    const RGBQUAD c = colourOf(200);
    EXPECT_EQ(c.rgbRed, 200);
    EXPECT_EQ(c.rgbGreen, 0);
    EXPECT_EQ(c.rgbBlue, 0);
}

TEST_F(DisplayCommandsTest, KeysCAndShiftCStepThroughThePalettesAndWrapAtBothEnds) {
    run(ID_PALETTE_CONTOUR16);
    // From index 9, next wraps to 0 and previous from 0 wraps back to 9; ten nexts from 9 end at
    // 9, and three previous steps go 9, 8, 7, 6.
    ASSERT_EQ(doc.m_paletteIndex, 9);
    run(ID_NEXT_PALETTE);
    EXPECT_EQ(doc.m_paletteIndex, 0);
    EXPECT_EQ(doc.GetImage()->paletteIndex(), 0);
    run(ID_PREVIOUS_PALETTE);
    EXPECT_EQ(doc.m_paletteIndex, 9);
    EXPECT_EQ(doc.GetImage()->paletteIndex(), 9);
    // Ten steps either way come back to where they started.
    for (int i = 0; i < kDisplayPalettes; ++i)
        run(ID_NEXT_PALETTE);
    EXPECT_EQ(doc.m_paletteIndex, 9);
    for (int i = 0; i < 3; ++i)
        run(ID_PREVIOUS_PALETTE);
    EXPECT_EQ(doc.m_paletteIndex, 6);
    // Called directly, an index past either end wraps the same way.
    doc.SetPalette(-1);
    EXPECT_EQ(doc.m_paletteIndex, 9);
    doc.SetPalette(10);
    EXPECT_EQ(doc.m_paletteIndex, 0);
}

TEST_F(DisplayCommandsTest, WithoutAnImageThePaletteCommandsOnlyMarkTheDocument) {
    doc.m_image.reset();
    // Index 4 is the blue palette; without an image the red command marks the document yet keeps
    // index 4, and the check marks still follow m_paletteIndex.
    doc.m_paletteIndex = 4;
    run(ID_PALETTE_RED);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_paletteIndex, 4);
    EXPECT_EQ(state(ID_PALETTE_BLUE).m_nCheck, 1);
    EXPECT_EQ(state(ID_PALETTE_RED).m_nCheck, 0);

    doc.SetModifiedFlag(false);
    const int before = view.updates;
    // Next and previous without an image neither mark the document nor redraw.
    run(ID_NEXT_PALETTE);
    run(ID_PREVIOUS_PALETTE);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(view.updates, before);
    EXPECT_EQ(doc.m_paletteIndex, 4);
}

TEST_F(DisplayCommandsTest, ZeroAsBlackTurnsGreyZeroBlackInAColourPalette) {
    run(ID_PALETTE_COLOUR); // entry 0 of the colour palette is blue
    // Zero-as-black is on here; entry 0 of the colour palette, blue 255, shows with blue 0 while
    // it is on.
    ASSERT_EQ(doc.m_zeroAsBlack, 1);
    EXPECT_EQ(colourOf(0).rgbBlue, 0);
    EXPECT_EQ(state(ID_PALETTE_ZERO_BLACK).m_nCheck, 1);

    doc.SetModifiedFlag(false);
    // Each run turns the flag, on the document and on its image, and marks the document.
    run(ID_PALETTE_ZERO_BLACK);
    EXPECT_EQ(doc.m_zeroAsBlack, 0);
    EXPECT_EQ(doc.GetImage()->zeroBlack(), 0);
    EXPECT_EQ(colourOf(0).rgbBlue, 255);
    EXPECT_EQ(state(ID_PALETTE_ZERO_BLACK).m_nCheck, 0);
    EXPECT_TRUE(doc.IsModified());

    run(ID_PALETTE_ZERO_BLACK);
    EXPECT_EQ(doc.m_zeroAsBlack, 1);
    EXPECT_EQ(colourOf(0).rgbBlue, 0);

    // Without an image the flag still turns, for the next image.
    doc.m_image.reset();
    run(ID_PALETTE_ZERO_BLACK);
    EXPECT_EQ(doc.m_zeroAsBlack, 0);
    EXPECT_EQ(state(ID_PALETTE_ZERO_BLACK).m_nCheck, 0);
}

TEST_F(DisplayCommandsTest, KeyATurnsTheAutomaticContrastOnlyWithAnImage) {
    // The automatic contrast starts on; turning it off asks for one redraw and leaves the plain
    // ramp, grey 90 showing green 90.
    EXPECT_EQ(state(ID_VIEW_AUTO_ADJUST).m_nCheck, 1);
    const int before = view.updates;
    run(ID_VIEW_AUTO_ADJUST);
    EXPECT_FALSE(context.displayContrast.autoContrast);
    EXPECT_EQ(state(ID_VIEW_AUTO_ADJUST).m_nCheck, 0);
    EXPECT_EQ(view.updates, before + 1);
    // Off: the plain grey ramp.
    EXPECT_EQ(colourOf(90).rgbGreen, 90);
    run(ID_VIEW_AUTO_ADJUST);
    EXPECT_TRUE(context.displayContrast.autoContrast);

    doc.m_image.reset();
    // Without an image the command leaves the switch on, yet its check mark reads 0.
    run(ID_VIEW_AUTO_ADJUST);
    EXPECT_TRUE(context.displayContrast.autoContrast);
    EXPECT_EQ(state(ID_VIEW_AUTO_ADJUST).m_nCheck, 0);
}

TEST_F(DisplayCommandsTest, EachLevelKeyMovesOneLevelByOneInsideItsLimits) {
    struct Case {
        unsigned id;
        int dark, bright;         // before
        int wantDark, wantBright; // after
    };
    // The limits traced here: brightness stays at most 255 and at least darkness + 10, darkness at
    // least 1; so brightness down at 70/81 gives 80 but at 70/80 stays, darkness up at 69/80 gives
    // 70 but at 70/80 stays, and darkness down at 2 gives 1 but at 1 stays.
    const Case cases[] = {
        {ID_DISPLAY_BRIGHTNESS_UP, 70, 230, 70, 231},   {ID_DISPLAY_BRIGHTNESS_UP, 70, 255, 70, 255},
        {ID_DISPLAY_BRIGHTNESS_DOWN, 70, 230, 70, 229}, {ID_DISPLAY_BRIGHTNESS_DOWN, 70, 80, 70, 80},
        {ID_DISPLAY_BRIGHTNESS_DOWN, 70, 81, 70, 80},   {ID_DISPLAY_DARKNESS_UP, 70, 230, 71, 230},
        {ID_DISPLAY_DARKNESS_UP, 70, 80, 70, 80},       {ID_DISPLAY_DARKNESS_UP, 69, 80, 70, 80},
        {ID_DISPLAY_DARKNESS_DOWN, 70, 230, 69, 230},   {ID_DISPLAY_DARKNESS_DOWN, 1, 230, 1, 230},
        {ID_DISPLAY_DARKNESS_DOWN, 2, 230, 1, 230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.dark << "/" << c.bright);
        context.displayContrast.limits.adjustpaldark = c.dark;
        context.displayContrast.limits.adjustpallight = c.bright;
        run(c.id);
        EXPECT_EQ(context.displayContrast.limits.adjustpaldark, c.wantDark);
        EXPECT_EQ(context.displayContrast.limits.adjustpallight, c.wantBright);
    }
}

TEST_F(DisplayCommandsTest, LevelsStayInsideTheirLimitsWhateverKeysArePressed) {
    // A fixed seed repeats the same 5000 keys each run; after every key the three limits must
    // hold.
    std::mt19937 rng(23);
    for (int i = 0; i < 5000; ++i) {
        run(kLevelIds[rng() % 4]);
        ASSERT_GE(context.displayContrast.limits.adjustpaldark, 1) << i;
        ASSERT_LE(context.displayContrast.limits.adjustpaldark + 10,
                  context.displayContrast.limits.adjustpallight)
            << i;
        ASSERT_LE(context.displayContrast.limits.adjustpallight, 255) << i;
    }
    // Both ends can be reached.
    for (int i = 0; i < 300; ++i)
        run(ID_DISPLAY_BRIGHTNESS_UP);
    for (int i = 0; i < 300; ++i)
        run(ID_DISPLAY_DARKNESS_DOWN);
    // 300 steps outrun the whole range, so brightness stops at 255 and darkness at 1; darkness up
    // then stops at 255 - 10 = 245.
    EXPECT_EQ(context.displayContrast.limits.adjustpallight, 255);
    EXPECT_EQ(context.displayContrast.limits.adjustpaldark, 1);
    for (int i = 0; i < 300; ++i)
        run(ID_DISPLAY_DARKNESS_UP);
    EXPECT_EQ(context.displayContrast.limits.adjustpaldark, 245);
}

TEST_F(DisplayCommandsTest, TheLevelsReachTheDisplayedStretch) {
    uint8_t mode = 0, d = 0, b = 0;
    // The image's own d and b come from levels; contraststretch with them and the new levels gives
    // the colours the display must show.
    doc.GetImage()->levels(32, &mode, &d, &b, 10);
    ASSERT_LT(d, b);
    const int before = view.updates;
    for (int i = 0; i < 5; ++i)
        run(ID_DISPLAY_BRIGHTNESS_DOWN);
    run(ID_DISPLAY_DARKNESS_UP);
    EXPECT_EQ(view.updates, before + 6);
    // Five brightness-down steps reach 225 and one darkness-up step 71, which follows from
    // starting levels of 230 and 70; each of the six keys asks for a redraw.
    ASSERT_EQ(context.displayContrast.limits.adjustpallight, 225);
    ASSERT_EQ(context.displayContrast.limits.adjustpaldark, 71);
    RGBQUAD want[256];
    // The display is compared with the stretch at 0, d, the midpoint, b and 255.
    contraststretch(want, d, b, 71, 225);
    for (int v : {0, int(d), (d + b) / 2, int(b), 255})
        EXPECT_EQ(colourOf(uint8_t(v)).rgbGreen, want[v].rgbGreen) << v;
}

TEST_F(DisplayCommandsTest, LevelKeysAreOnlyForGreyImagesThroughTheGreyPaletteWithTheSwitchOn) {
    for (unsigned id : kLevelIds)
        EXPECT_TRUE(state(id).m_bEnabled) << id;

    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"switch off", [&] { context.displayContrast.autoContrast = false; }},
        {"palette 1", [&] { run(ID_PALETTE_COLOUR); }},
        {"RGB image", [&] { doc.m_image = std::make_unique<CZZimage>(8, 8, -1, 0, ZZ_RGB); }},
        {"Bayer image", [&] { doc.m_image = std::make_unique<CZZimage>(8, 8, -1, 0, ZZ_BAYER); }},
        {"no image", [&] { doc.m_image.reset(); }},
    };
    // Each case first restores the switch and a grey image, so only its one change disables the
    // four keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context.displayContrast.autoContrast = true;
        doc.m_image = patternImage(64, 48);
        c.set();
        for (unsigned id : kLevelIds)
            EXPECT_FALSE(state(id).m_bEnabled) << id;
    }
}

TEST_F(DisplayCommandsTest, ColourWeightingShowsTheStoredWeightsAndKeepsWhatOkGives) {
    // The app's context is used so the dialog and the weights go through theProfile.
    CVantrelApp app;
    doc.SetContext(&app.context());
    theProfile.WriteString("Settings", "red", "0.5");
    theProfile.WriteString("Settings", "green", "0.25");
    CRgbWeightingDlg shown;
    script.answerDialog<CRgbWeightingDlg>([&](CRgbWeightingDlg& d) {
        shown = d;
        // Neither checked nor normalised.
        d.m_red = 2.0;
        d.m_green = -1.0;
        d.m_blue = 0.0;
    });
    run(ID_SETTINGS_COLOUR_WEIGHTING);
    EXPECT_DOUBLE_EQ(shown.m_red, 0.5);
    EXPECT_DOUBLE_EQ(shown.m_green, 0.25);
    // Blue, not written to the profile here, shows 0.114.
    EXPECT_DOUBLE_EQ(shown.m_blue, 0.114);
    EXPECT_EQ(app.context().colourWeights, (ColourWeights{2.0, -1.0, 0.0}));
    // The weights OK gave go to the context and back under "Settings" as they are.
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("Settings", "red", 0.0), 2.0);
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("Settings", "green", 0.0), -1.0);
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("Settings", "blue", 1.0), 0.0);

    // Cancel keeps both.
    script.cancelDialog<CRgbWeightingDlg>();
    run(ID_SETTINGS_COLOUR_WEIGHTING);
    EXPECT_EQ(app.context().colourWeights, (ColourWeights{2.0, -1.0, 0.0}));
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("Settings", "red", 0.0), 2.0);
    // Cancel leaves both the weights and the profile; the count of two shows the dialog still
    // opened.
    EXPECT_EQ(script.dialogCount<CRgbWeightingDlg>(), 2);
    EXPECT_TRUE(state(ID_SETTINGS_COLOUR_WEIGHTING).m_bEnabled);
}

// The palette and zero-as-black flag are kept with the document; a loaded image shows what
// their check marks say.
TEST_F(DisplayCommandsTest, ALoadedImageTakesTheDocumentsPaletteAndZeroAsBlack) {
    const std::string path = dir.file("picture.tif");
    ASSERT_TRUE(patternImage(16, 12)->save(path, 0, 0, 0, 0, DisplayContrast{}));
    // For both values of the flag, the loaded image takes palette 5 and the flag from the
    // document.
    for (uint8_t zero : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(zero));
        InContext<ZBasicDoc> loaded;
        loaded.m_quiet = 1;
        loaded.m_paletteIndex = 5;
        loaded.m_zeroAsBlack = zero;
        ASSERT_TRUE(loaded.LoadImage(path, nullptr));
        EXPECT_EQ(loaded.GetImage()->paletteIndex(), 5);
        EXPECT_EQ(loaded.GetImage()->zeroBlack(), zero);
    }
    // An index no palette has, as a damaged file may hold, becomes the one the image shows.
    InContext<ZBasicDoc> damaged;
    damaged.m_quiet = 1;
    damaged.m_paletteIndex = 12;
    // Index 12 is past the ten palettes; after loading, the document and its image both hold 0.
    ASSERT_TRUE(damaged.LoadImage(path, nullptr));
    EXPECT_EQ(damaged.m_paletteIndex, 0);
    EXPECT_EQ(damaged.GetImage()->paletteIndex(), 0);
}

} // namespace
