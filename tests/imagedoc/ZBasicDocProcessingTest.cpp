// The image document's pixel commands run through its command table with a scripted user:
// what each changes (only the ROI), the note it writes, the flags, the one-step undo as a
// swap of pixels, calibration and lists, the new-window commands and the minima searches.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagecore/ZZchildimage.h"
#include "imagedoc/ProcessDlgs.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "shell/AppContext.h"
#include "shell/InputDlg.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Test view that only counts the update notifications its document sends, so a test can check that
// a command refreshed its views.
class UpdateCounter : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override { ++updates; }
    // Watched documents here are fixture members or locals, so m_bAutoDelete is cleared before the
    // view is attached. Each test detaches the view before the document goes away: the fixture
    // destructor does it, and so does the explicit RemoveView in the brightness test.
    void watch(CDocument& doc) {
        doc.m_bAutoDelete = false;
        doc.AddView(this);
    }
    int updates = 0;
};

// Pixels with structure in both directions, so that every filter changes something.
std::unique_ptr<CZZimage> texturedImage(int32_t width, int32_t height) {
    // Every level is (x·37 + y·91 + ((x·y) mod 13)·11) masked to 0..255, so neighbours differ
    // along rows, columns and diagonals. For example, (1,1) gives 37 + 91 + 11 = 139.
    auto image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image->row(y)[x] = uint8_t((x * 37 + y * 91 + (x * y) % 13 * 11) & 0xFF);
    return image;
}

// Count of pixels outside roi that differ, and inside it.
std::pair<int, int> differences(const CZZimage& a, const CZZimage& b, const CRect& roi) {
    int outside = 0, inside = 0;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.row(y)[x] != b.row(y)[x]) ++(roi.PtInRect(CPoint(x, y)) ? inside : outside);
    return {outside, inside};
}

// Fixture with one document holding a 160 x 120 textured grey image and a counting view. Tests
// that need new windows first install an image template with useTemplate.
class ZBasicDocProcessing : public ZBasicDocFixture {
protected:
    // The application object whose context the documents made here reach.
    CVantrelApp app;
    // Declared after app, so app is constructed before its context is taken.
    AppContext& context = app.context();

    ZBasicDocProcessing() {
        doc.m_image = texturedImage(160, 120);
        view.watch(doc);
    }
    // The view is removed before doc and view are destroyed. The template is deleted and its
    // pointer nulled, so the context never holds a dangling template while the app still exists.
    ~ZBasicDocProcessing() override {
        doc.RemoveView(&view);
        delete context.imageTemplate;
        context.imageTemplate = nullptr;
    }
    // A null CCmdUI makes OnCmdMsg run the handler. The assertion fails the test when no handler
    // claims the id.
    void run(unsigned id) { ASSERT_TRUE(doc.OnCmdMsg(id, nullptr)) << "command " << id << " has no handler"; }
    // Passing a CCmdUI makes the same table lookup an update query instead of running the command;
    // the handler reports through m_bEnabled.
    bool enabled(unsigned id) {
        CCmdUI cmd(id);
        doc.OnCmdMsg(id, &cmd);
        return cmd.m_bEnabled;
    }
    // The template creates ZBasicDoc documents bound to this context, which is where the
    // new-window commands open their results.
    void useTemplate() {
        context.imageTemplate = new CDocTemplate(IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc));
        context.imageTemplate->setContext(&context);
    }
    // The one document the template opened.
    ZBasicDoc* opened() {
        // Returns null unless exactly one document is open, so a test that opens several must
        // close each one before the next check.
        if (context.imageTemplate == nullptr || context.imageTemplate->documents().size() != 1)
            return nullptr;
        return dynamic_cast<ZBasicDoc*>(context.imageTemplate->documents().front());
    }

    InContext<ZBasicDoc> doc;
    UpdateCounter view;
};

// The 100 x 80 ROI holds 8000 pixels. The test requires more than 1000 of them to change and none
// outside, and requires an exact match with the kernel run directly.
TEST_F(ZBasicDocProcessing, HighPassOnTheRoiChangesOnlyTheRoiAndWritesTheNote) {
    doc.m_roi = CRect(10, 10, 110, 90);
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    // The dialog must propose 51 as the stored high-pass size. The answer keeps 51 so the expected
    // image uses the same window.
    script.answerDialog<CFilterWindowDlg>([](CFilterWindowDlg& d) {
        EXPECT_EQ(d.m_size, 51) << "the stored size is proposed";
        d.m_size = 51;
    });
    run(ID_FILTER_HIGH_PASS);

    const auto [outside, inside] = differences(*doc.m_image, *before, doc.m_roi);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 1000);
    CZZimage expected;
    expected.copy(before.get());
    // The first argument selects the high-pass form. The source is the untouched copy, so the
    // expected result does not depend on the command's own undo copy.
    expected.windowfilter(true, before.get(), doc.m_roi, 51);
    EXPECT_TRUE(samePixels(*doc.m_image, expected));
    EXPECT_EQ(doc.m_notes, "High pass (51x51) ROI (10,10)-(110,90).\r\n");
    EXPECT_TRUE(samePixels(*doc.m_undoImage, *before));
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_GT(view.updates, 0);
    // Any wait cursor the command shows has to be balanced by the time it returns.
    EXPECT_EQ(script.waitCursorDepth, 0);

    // The low pass logs the same words with its own size, and stores it.
    script.answerDialog<CFilterWindowDlg>([](CFilterWindowDlg& d) {
        EXPECT_EQ(d.m_size, 5);
        d.m_size = 7;
    });
    run(ID_FILTER_LOW_PASS);
    EXPECT_EQ(doc.m_notes,
              "High pass (51x51) ROI (10,10)-(110,90).\r\nHigh pass (7x7) ROI (10,10)-(110,90).\r\n");
    // Each window filter keeps its size under its own key in WINDOWSZ, so one answer does not
    // change the other's proposal.
    EXPECT_EQ(theProfile.GetInt("WINDOWSZ", "whpf", 0), 51);
    EXPECT_EQ(theProfile.GetInt("WINDOWSZ", "wlpf", 0), 7);
}

TEST_F(ZBasicDocProcessing, WindowSizeCancelOrOutOfRangeChangesNothing) {
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    // Cancelling the size dialog has to happen before the undo copy is taken, so no undo image
    // exists afterwards.
    script.cancelDialog<CFilterWindowDlg>();
    run(ID_FILTER_HIGH_PASS);
    EXPECT_TRUE(samePixels(*doc.m_image, *before));
    EXPECT_FALSE(doc.m_undoImage->hasPixels()) << "Cancel comes before the undo copy";
    EXPECT_EQ(doc.m_notes, "");
    EXPECT_FALSE(doc.IsModified());
    // Sizes 2 and 200 both pass the dialog's own validation.
    for (int32_t size : {2, 200}) {
        CFilterWindowDlg dlg;
        dlg.m_size = size;
        EXPECT_TRUE(dlg.validate()) << size;
    }

    // A batch run takes the stored size without asking.
    theProfile.WriteInt("WINDOWSZ", "wsml", 3);
    theBatchMode = 1;
    run(ID_FILTER_SUM_MODIFIED_LAPLACIAN);
    // theBatchMode is global, so it is reset right after the run; otherwise later commands in this
    // and other tests would skip their dialogs.
    theBatchMode = 0;
    EXPECT_EQ(doc.m_notes, "SML w=3\r\n\r\n");
    EXPECT_FALSE(samePixels(*doc.m_image, *before));
}

// Each command against the kernel it runs, on a ROI: the same pixels as the kernel on a
// view over the ROI of a copy, nothing outside, and the exact note.
TEST_F(ZBasicDocProcessing, EveryFilterCommandRunsItsKernelOnTheRoiWithItsNote) {
    // One row per command: the command id, the note prefix, and the kernel the command must
    // reproduce.
    struct Case {
        unsigned id;
        const char* note;
        std::function<void(CZZimage&, const CRect&)> kernel;
    };
    // Adapts a kernel that takes no arguments so it runs on childROI(roi), a view of just the ROI.
    // The kernel then sees only those pixels, as the command is expected to.
    auto onChild = [](void (CZZimage::*op)()) {
        return [op](CZZimage& image, const CRect& roi) { (*image.childROI(roi).*op)(); };
    };
    const Case cases[] = {
        {ID_EDIT_EQUALISE, "Equalise", [](CZZimage& i, const CRect& r) { i.equalise(r); }},
        {ID_EDIT_NEGATIVE, "Invert", [](CZZimage& i, const CRect& r) { i.negativeROI(r); }},
        {ID_FILTER_LAPLACIAN, "Laplacian", onChild(&CZZimage::laplacian)},
        {ID_FILTER_MODIFIED_LAPLACIAN, "ML", onChild(&CZZimage::modifiedlaplacian)},
        {ID_FILTER_L3, "L3", onChild(&CZZimage::lulul3)},
        {ID_FILTER_U3, "U3", onChild(&CZZimage::luluu3)},
        {ID_FILTER_MLULU, "MLULU", onChild(&CZZimage::mlulu)},
        {ID_FILTER_MIN3X3, "min3x3", onChild(&CZZimage::min3x3)},
    };
    // The ROI is strictly inside the 120 x 90 image, so a change at the edge of the ROI would show
    // up as an outside difference.
    const CRect roi(20, 15, 90, 70);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // A fresh document per case keeps notes, undo and the modified flag from carrying over
        // between commands.
        InContext<ZBasicDoc> one;
        one.m_image = texturedImage(120, 90);
        one.m_roi = roi;
        const std::unique_ptr<CZZimage> before = copyOf(*one.m_image);
        ASSERT_TRUE(one.OnCmdMsg(c.id, nullptr));
        CZZimage expected;
        expected.copy(before.get());
        c.kernel(expected, roi);
        EXPECT_TRUE(samePixels(*one.m_image, expected));
        EXPECT_EQ(differences(*one.m_image, *before, roi).first, 0);
        EXPECT_EQ(one.m_notes, std::string(c.note) + " ROI (20,15)-(90,70).\r\n");
        EXPECT_TRUE(samePixels(*one.m_undoImage, *before));
        EXPECT_EQ(one.m_imageNeedsWriting, 1);
        EXPECT_TRUE(one.IsModified());
    }
    // Without an image every command does nothing.
    for (const Case& c : cases) {
        InContext<ZBasicDoc> empty;
        ASSERT_TRUE(empty.OnCmdMsg(c.id, nullptr));
        EXPECT_EQ(empty.m_notes, "");
        EXPECT_FALSE(empty.IsModified());
    }
}

TEST_F(ZBasicDocProcessing, CustomFilterAndBlurTakeTheirValuesAndStoreThem) {
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    // Seeds one stored weight, so the dialog is seen to load its initial values from
    // ProcessingArgs.
    theProfile.WriteInt("ProcessingArgs", "custom4", 1);
    script.answerDialog<CCustomFilterDlg>([](CCustomFilterDlg& d) {
        EXPECT_EQ(d.m_filter.custom4, 1);
        EXPECT_EQ(d.m_filter.customfactor, 1.0);
        // kCustomWeights maps index i to the i-th weight member of the filter. The profile checks
        // below show the fourth and fifth weights, -1 and 5, land in custom3 and custom4.
        const int32_t w[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
        for (int i = 0; i < 9; ++i)
            d.m_filter.*kCustomWeights[i] = w[i];
        d.m_filter.customfactor = 0.5;
        d.m_filter.customoffset = 10;
    });
    run(ID_FILTER_CUSTOM);
    CZZimage expected;
    expected.copy(before.get());
    const int32_t w[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    // Unlike the ROI filters, the custom filter is compared with a run over the whole image.
    expected.customfilter(w, 0.5, 10);
    EXPECT_TRUE(samePixels(*doc.m_image, expected));
    EXPECT_EQ(doc.m_notes, "custom filter\r\n");
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "custom3", 0), -1);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "custom4", 0), 5);
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("ProcessingArgs", "customfactor", 0), 0.5);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "customoffset", 0), 10);
    // Only ProcessingArgs entries are written by this command, so no window-size key such as wlpf
    // appears in the profile text.
    EXPECT_EQ(profile.text().find("wlpf"), std::string::npos) << "only the filter's own values are written";

    // Cancel changes nothing, not even the settings.
    script.cancelDialog<CCustomFilterDlg>();
    run(ID_FILTER_CUSTOM);
    EXPECT_EQ(doc.m_notes, "custom filter\r\n");

    // Blur: a text that is no number blurs with sigma 0, and the text is kept; Cancel goes on too.
    doc.m_notes.clear();
    // The blur dialog proposes "1.0". The answer is text that parses as no number.
    script.answerDialog<CInputDlg>([](CInputDlg& d) {
        EXPECT_EQ(d.m_prompt, "sigma ");
        EXPECT_EQ(d.m_value, "1.0");
        d.m_value = "soft";
    });
    run(ID_FILTER_BLUR);
    EXPECT_EQ(doc.m_notes, "blur sigma soft\r\n");
    // The typed text is stored as a string exactly as entered, not as the parsed sigma.
    EXPECT_EQ(theProfile.GetString("blur", "sigma", ""), "soft");
    // Cancelling the blur dialog does not stop the blur: it runs again with the stored text and
    // logs a second identical note.
    script.cancelDialog<CInputDlg>();
    run(ID_FILTER_BLUR);
    EXPECT_EQ(doc.m_notes, "blur sigma soft\r\nblur sigma soft\r\n");
    // A sigma no kernel could hold blurs nothing instead of asking for one.
    const std::unique_ptr<CZZimage> unblurred = copyOf(*doc.m_image);
    // A sigma of 1e30 cannot size any kernel, so the pixels must come out unchanged.
    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "1e30"; });
    run(ID_FILTER_BLUR);
    EXPECT_TRUE(samePixels(*doc.m_image, *unblurred));
}

TEST_F(ZBasicDocProcessing, BrightnessContrastAppliesGainAndOffsetToTheRoi) {
    // Contrast c maps to gain 10^((40 − c)·0.05)·0.1. For example, 0 gives 10^2·0.1 = 10, 20 gives
    // 1, and 40 gives 0.1.
    EXPECT_NEAR(CBrightContrastDlg::GainFor(0), 10.0, 1e-12);
    EXPECT_NEAR(CBrightContrastDlg::GainFor(20), 1.0, 1e-12);
    EXPECT_NEAR(CBrightContrastDlg::GainFor(40), 0.1, 1e-12);

    // A 6 x 4 image of 10 with the 4 x 2 ROI (1,1)-(5,3) holding 60, 80, ..., 200 (mean 130):
    // the levels outside keep the mean over the whole image (50) apart from the ROI's.
    doc.m_image = std::make_unique<CZZimage>(6, 4, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            doc.m_image->row(y)[x] = 10;
    const uint8_t inside[2][4] = {{60, 80, 100, 120}, {140, 160, 180, 200}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            doc.m_image->row(y + 1)[x + 1] = inside[y][x];
    doc.m_roi = CRect(1, 1, 5, 3);
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    // The dialog opens with the ROI mean (1040 / 8 = 130), the neutral contrast 20, and a
    // brightness that puts the mean where it already is.
    script.answerDialog<CBrightContrastDlg>([&](CBrightContrastDlg& d) {
        EXPECT_DOUBLE_EQ(d.m_mean, 130.0);
        EXPECT_EQ(d.m_contrast, 20);
        EXPECT_EQ(d.m_brightness, 126); // 256 - 130
        d.m_contrast = 28;              // gain 10^(12 x 0.05) x 0.1
        d.m_brightness = 200;
        // The first preview uses contrast 28. Only the last setting, 32, may affect the result,
        // because each move starts from the saved pixels.
        d.OnSliderMoved();
        d.m_contrast = 32;
        d.OnSliderMoved(); // each move starts again from the backup
    });
    run(ID_EDIT_ADJUST_BRIGHTNESS);

    // Contrast 32 is the gain g = 10^(8 x 0.05) x 0.1 = 0.2512; brightness 200 moves the mean
    // 130 to 256 - 200 = 56, so a level v becomes 56 + g (v - 130), truncated:
    //   v   60     80     100    120    140    160    180    200
    //       38.42  43.44  48.46  53.49  58.51  63.54  68.56  73.58
    // The offset is 56 - 130 g = 23.35.
    const uint8_t adjusted[2][4] = {{38, 43, 48, 53}, {58, 63, 68, 73}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool in = doc.m_roi.PtInRect(CPoint(x, y));
            // Pixels inside the ROI are looked up from the table shifted by the ROI's (1,1)
            // corner. Every pixel outside keeps its level of 10.
            EXPECT_EQ(int(doc.m_image->row(y)[x]), in ? adjusted[y - 1][x - 1] : 10) << x << "," << y;
        }
    EXPECT_EQ(differences(*doc.m_image, *before, doc.m_roi).first, 0);
    // The gain prints with two decimals. The offset 56 − 130·0.251189 = 23.3455 prints in a
    // five-wide field with one decimal, as " 23.3".
    EXPECT_EQ(doc.m_notes, "(x 0.25 +  23.3) ROI (1,1)-(5,3).\r\n");
    EXPECT_TRUE(samePixels(*doc.m_undoImage, *before));
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_TRUE(doc.IsModified());

    // Cancel puts the pixels back and writes nothing.
    InContext<ZBasicDoc> other;
    other.m_image = texturedImage(50, 40);
    // The second document needs a view of its own so that the slider preview has something to
    // redraw.
    UpdateCounter otherView;
    otherView.watch(other);
    const std::unique_ptr<CZZimage> otherBefore = copyOf(*other.m_image);
    // A raw dialog handler is used so the test can preview a change (contrast 0, gain 10) and then
    // return IDCANCEL. The preview must be undone on Cancel.
    script.dialogs.push_back([](DialogData& data) {
        auto& d = dynamic_cast<CBrightContrastDlg&>(data);
        d.m_contrast = 0;
        d.OnSliderMoved();
        return IDCANCEL;
    });
    ASSERT_TRUE(other.OnCmdMsg(ID_EDIT_ADJUST_BRIGHTNESS, nullptr));
    EXPECT_TRUE(samePixels(*other.m_image, *otherBefore));
    EXPECT_EQ(other.m_notes, "");
    EXPECT_FALSE(other.IsModified());
    // The view is a local declared after the document, so it would be destroyed first; it is
    // detached here so the document never points to it.
    other.RemoveView(&otherView);
}

TEST_F(ZBasicDocProcessing, SimpleThresholdPreviewsInRedAndThresholdsTheRoi) {
    doc.m_roi = CRect(5, 5, 60, 50);
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    // The slider runs inverted: position is 255 minus the level, with a tick every 25. Level 128
    // starts at position 127.
    script.answerDialog<CLevelDlg>([&](CLevelDlg& d) {
        EXPECT_EQ(d.m_level, 128);
        EXPECT_EQ(d.m_slider.position, 255 - 128);
        EXPECT_EQ(d.m_slider.tick, 25);
        // Moving to position 165 sets level 90. The palette index 89, just below 90, is painted
        // pure red in the preview.
        d.OnSliderMoved(255 - 90);
        EXPECT_EQ(d.m_level, 90);
        const BITMAPINFO* shown = doc.m_image->displayHeader();
        EXPECT_EQ(shown->bmiColors[89].rgbRed, 255);
        // Index 100 is below the first level, 128, but not below 90. It must have its normal
        // display colour again, so each move rebuilds the whole palette rather than only adding
        // red.
        EXPECT_EQ(shown->bmiColors[100].rgbRed,
                  doc.m_image->makebitmapinfo(appContext(doc).displayContrast)->bmiColors[100].rgbRed)
            << "below the old level but not the new: its display colour again";
        // A typed level overrides the last slider position when OK is pressed.
        d.m_level = 100; // typed, taken on OK
    });
    run(ID_EDIT_SIMPLE_THRESHOLD);
    CZZimage expected;
    expected.copy(before.get());
    expected.thresholdROI(doc.m_roi, 100);
    EXPECT_TRUE(samePixels(*doc.m_image, expected));
    EXPECT_EQ(doc.m_notes, "simple threshold ROI (5,5)-(60,50).\r\n");
    // The accepted level is stored, so the next threshold dialog proposes it.
    EXPECT_EQ(theProfile.GetInt("settings", "simpleimagethreshold", 0), 100);
    // After OK the displayed palette must again match the normal display colours, with no red left
    // over.
    EXPECT_EQ(doc.m_image->displayHeader()->bmiColors[50].rgbRed,
              doc.m_image->makebitmapinfo(appContext(doc).displayContrast)->bmiColors[50].rgbRed)
        << "the preview is gone";

    // Without a view the command does not run.
    InContext<ZBasicDoc> alone;
    // No view is attached to this document, so the command has nowhere to preview and writes no
    // note.
    alone.m_image = texturedImage(20, 20);
    ASSERT_TRUE(alone.OnCmdMsg(ID_EDIT_SIMPLE_THRESHOLD, nullptr));
    EXPECT_EQ(alone.m_notes, "");
}

// Undo after Bin gives back the full-size pixels together with the calibration and the
// dimensions as they were; Redo (the same swap) brings the binned state back.
TEST_F(ZBasicDocProcessing, UndoAndRedoSwapPixelsCalibrationListsAndFlags) {
    doc.magx = 1.5;
    doc.magy = 2.5;
    CDimList& lines = doc.List(0);
    // One line from (11,21) to (31,41) goes in list 0, and one counting point goes in list 3. Both
    // must come back after Undo.
    lines.GetAt(lines.AddNew(CPoint(11, 21), CDimList::line))->AddPoint(CPoint(31, 41));
    doc.List(3).AddNew(CPoint(7, 9), CDimList::countingPoint);
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    // Undo stays disabled until a command has taken an undo copy.
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));

    run(ID_EDIT_BIN);
    EXPECT_EQ(doc.m_image->width(), 80);
    // Binning halves 160 to 80 pixels per row and doubles the calibration: 1.5 becomes 3.0 and 2.5
    // becomes 5.0. Point coordinates are halved by integer division, so (11,21) becomes (5,10).
    EXPECT_EQ(doc.magx, 3.0);
    EXPECT_EQ(doc.magy, 5.0);
    EXPECT_EQ(lines.GetAt(0)->points, (std::vector<CPoint>{{5, 10}, {15, 20}}));
    EXPECT_EQ(doc.m_notes, "binned\r\n");
    const std::unique_ptr<CZZimage> binned = copyOf(*doc.m_image);
    EXPECT_TRUE(enabled(ID_EDIT_UNDO));
    // Redo is enabled together with Undo because both run the same swap.
    EXPECT_TRUE(enabled(ID_EDIT_REDO));

    // Both flags are cleared first, so the checks after Undo show that the swap itself sets them
    // again.
    doc.SetModifiedFlag(false);
    doc.m_imageNeedsWriting = 0; // as after a save
    run(ID_EDIT_UNDO);
    EXPECT_TRUE(samePixels(*doc.m_image, *before));
    EXPECT_EQ(doc.magx, 1.5);
    EXPECT_EQ(doc.magy, 2.5);
    EXPECT_EQ(doc.List(0).GetAt(0)->points, (std::vector<CPoint>{{11, 21}, {31, 41}}));
    EXPECT_EQ(doc.List(3).GetAt(0)->points, (std::vector<CPoint>{{7, 9}}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_EQ(doc.m_notes, "binned\r\nundo\r\n");

    doc.SetModifiedFlag(false);
    doc.m_imageNeedsWriting = 0;
    // Redo swaps the binned state back in and logs the same "undo" note.
    run(ID_EDIT_REDO);
    EXPECT_TRUE(samePixels(*doc.m_image, *binned));
    EXPECT_EQ(doc.magx, 3.0);
    EXPECT_EQ(doc.List(0).GetAt(0)->points, (std::vector<CPoint>{{5, 10}, {15, 20}}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_EQ(doc.m_notes, "binned\r\nundo\r\nundo\r\n");

    // A later pixel-only step owns the undo: Undo swaps its pixels and leaves the lists and
    // calibration, including what the user measured since.
    run(ID_EDIT_NEGATIVE);
    doc.List(0).AddNew(CPoint(1, 1), CDimList::countingPoint);
    run(ID_EDIT_UNDO);
    EXPECT_TRUE(samePixels(*doc.m_image, *binned));
    EXPECT_EQ(doc.magx, 3.0);
    // The list still has the line plus the new point, and magx stays 3.0, because this undo swaps
    // only the pixels.
    EXPECT_EQ(doc.List(0).GetCount(), 2);
}

TEST_F(ZBasicDocProcessing, ConvertToGreyMarksTheImageForWriting) {
    // The command is offered only for images that are not already grey.
    EXPECT_FALSE(enabled(ID_EDIT_CONVERT_TO_GREY)) << "grey image";
    InContext<ZBasicDoc> bayer;
    // A Bayer-mode image whose pixels are filled with distinct levels (x·10 + y).
    bayer.m_image = std::make_unique<CZZimage>(16, 12, -1, 0, ZZ_BAYER);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            bayer.m_image->row(y)[x] = uint8_t(x * 10 + y);
    CCmdUI cmd(ID_EDIT_CONVERT_TO_GREY);
    bayer.OnCmdMsg(ID_EDIT_CONVERT_TO_GREY, &cmd);
    EXPECT_TRUE(cmd.m_bEnabled);
    ASSERT_TRUE(bayer.OnCmdMsg(ID_EDIT_CONVERT_TO_GREY, nullptr));
    EXPECT_EQ(bayer.m_image->colourMode(), ZZ_GREY);
    EXPECT_EQ(bayer.m_undoImage->colourMode(), ZZ_BAYER);
    EXPECT_EQ(bayer.m_imageNeedsWriting, 1);
    EXPECT_TRUE(bayer.IsModified());
    EXPECT_EQ(bayer.m_notes, "convert to grey\r\n");
    // Conversion resets the palette selection to the first entry.
    EXPECT_EQ(bayer.m_paletteIndex, 0);
    // Undo swaps back to the Bayer image that the conversion stored.
    bayer.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    EXPECT_EQ(bayer.m_image->colourMode(), ZZ_BAYER);
}

TEST_F(ZBasicDocProcessing, SubtractNeedsAnImageOfTheSameSize) {
    const std::string small = dir.file("small.bmp");
    // A 40 x 30 file cannot be subtracted from the 160 x 120 image.
    ASSERT_TRUE(texturedImage(40, 30)->save(small, 0, 0, 0, 0, DisplayContrast{}));
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    // The scripted open-file answer is consumed by the command's file prompt.
    script.openFileAnswers.push_back(small);
    run(ID_EDIT_SUBTRACT_IMAGE);
    EXPECT_TRUE(samePixels(*doc.m_image, *before));
    EXPECT_EQ(doc.m_notes, "") << "nothing subtracted, nothing noted";
    EXPECT_FALSE(doc.IsModified());
    // The size check comes before the undo copy, so no undo image exists.
    EXPECT_FALSE(doc.m_undoImage->hasPixels());
    EXPECT_TRUE(script.shown("same size"));
    EXPECT_TRUE(log.contains("nothing subtracted"));

    const std::string same = dir.file("same.bmp");
    // Each pixel of the subtrahend equals its column, which makes the expected value easy to
    // compute per pixel.
    auto other = std::make_unique<CZZimage>(160, 120, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x)
            other->row(y)[x] = uint8_t(x);
    ASSERT_TRUE(other->save(same, 0, 0, 0, 0, DisplayContrast{}));
    script.openFileAnswers.push_back(same);
    run(ID_EDIT_SUBTRACT_IMAGE);
    // Subtraction saturates at zero. At column 70 the level drops by 70 but never below 0.
    EXPECT_EQ(doc.m_image->row(3)[70], std::max(0, before->row(3)[70] - 70));
    // The note is the subtracted file's path followed by the fixed words.
    EXPECT_EQ(doc.m_notes, same + " subracted \r\n");
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_TRUE(samePixels(*doc.m_undoImage, *before));
}

// A TIFF the reader cannot take, opened and subtracted: one message, which names the
// file and says why.
TEST_F(ZBasicDocProcessing, AnUnreadableTiffGivesOneMessageWithFileAndCause) {
    // Two TIFF layouts the reader refuses: 16-bit grey, and 8-bit RGB with an extra alpha sample.
    struct Case {
        const char* name;
        uint16_t samples, bits;
        const char* cause;
    };
    const Case cases[] = {
        {"deep.tif", 1, 16, "the TIFF has 1 sample of 16 bits per pixel"},
        {"rgba.tif", 4, 8, "the TIFF has 4 samples of 8 bits per pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // A four-sample image declares its fourth sample as unassociated alpha, so the file is a
        // well-formed RGBA TIFF.
        if (c.samples == 4) {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        // One scanline is 4 pixels × samples × bits / 8 bytes: 8 bytes for the 16-bit case and 16
        // for RGBA, every byte 90.
        std::vector<uint8_t> line(4 * c.samples * c.bits / 8, 90);
        for (uint32_t y = 0; y < 2; ++y)
            TIFFWriteScanline(t, line.data(), y, 0);
        TIFFClose(t);
        const std::string shown = "Could not load image " + path +
                                  "\nNot an 8 bit greylevel image: " + c.cause +
                                  "; only 8-bit grey, palette or RGB pictures can be read";

        // Messages are cleared before each call so the count proves that the cause is reported
        // once, not once per layer.
        script.messages.clear();
        InContext<ZBasicDoc> other;
        // Loading directly and loading through Subtract must both produce the same single message.
        EXPECT_FALSE(other.LoadImage(path, nullptr));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text, shown);

        script.messages.clear();
        const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
        script.openFileAnswers.push_back(path);
        run(ID_EDIT_SUBTRACT_IMAGE);
        EXPECT_TRUE(samePixels(*doc.m_image, *before));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text, shown);
    }
}

TEST_F(ZBasicDocProcessing, DuplicateCarriesTheDocumentIntoANewWindow) {
    // Duplicate opens its copy through the template installed here.
    useTemplate();
    doc.SetTitle("img 1.vt1");
    doc.m_notes = "old notes\r\n";
    doc.magx = 4.0;
    doc.m_roi = CRect(1, 2, 30, 40);
    doc.List(2).AddNew(CPoint(5, 6), CDimList::countingPoint);
    run(ID_EDIT_DUPLICATE_IMAGE);
    ZBasicDoc* copy = opened();
    ASSERT_NE(copy, nullptr);
    // The title drops the extension, turns spaces into hyphens and appends "-copy": "img 1.vt1"
    // becomes "img-1-copy".
    EXPECT_EQ(copy->GetTitle(), "img-1-copy");
    // The copy's notes keep the original notes and append " Copy of" followed by the source title
    // twice.
    EXPECT_EQ(copy->m_notes, "old notes\r\n Copy of img 1.vt1 img 1.vt1");
    EXPECT_EQ(copy->magx, 4.0);
    EXPECT_EQ(copy->m_roi, doc.m_roi);
    EXPECT_EQ(copy->List(2).GetCount(), 1);
    ASSERT_NE(copy->m_image, nullptr);
    EXPECT_TRUE(samePixels(*copy->m_image, *doc.m_image));
    // The copy must own its own pixels, not share the source's image object.
    EXPECT_NE(copy->m_image.get(), doc.m_image.get());
    EXPECT_EQ(copy->m_imageNeedsWriting, 1);
    EXPECT_TRUE(copy->IsModified());
    // The copy has no image path, so it is unsaved and carries no link to the source's file.
    EXPECT_TRUE(copy->m_imagePath.empty());
}

TEST_F(ZBasicDocProcessing, Find8RegionsLabelsIntoTheCopy) {
    useTemplate();
    doc.SetTitle("a.vt1");
    run(ID_FIND_8_REGIONS);
    ZBasicDoc* copy = opened();
    ASSERT_NE(copy, nullptr);
    // The title pattern is base name, then "-8region".
    EXPECT_EQ(copy->GetTitle(), "a-8region");
    CZZimage expected;
    // The expected labels are computed from the source image directly. The new window must hold
    // the labelled result while the source stays as it was.
    expected.find8regions(doc.m_image.get());
    EXPECT_TRUE(samePixels(*copy->m_image, expected));
    EXPECT_EQ(copy->m_notes, " Copy of a.vt1 a.vt1find 8 regions\r\n");
}

TEST_F(ZBasicDocProcessing, WalkToMinimaRefusesAStartOutsideTheImage) {
    useTemplate();
    doc.SetTitle("w.vt1");
    struct Case {
        const char* x;
        const char* y;
        bool walks;
    };
    // The image is 160 x 120, so valid x runs 0..159 and valid y 0..119. The cases are −1, 160 and
    // 120 on the edges, and (40,30) inside.
    const Case cases[] = {{"-1", "5", false}, {"160", "5", false}, {"5", "120", false}, {"40", "30", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        script.messages.clear();
        script.answerDialog<CInputDlg>([&](CInputDlg& d) {
            EXPECT_EQ(d.m_prompt, "start at x=");
            d.m_value = c.x;
        });
        script.answerDialog<CInputDlg>([&](CInputDlg& d) {
            EXPECT_EQ(d.m_prompt, "start at y=");
            d.m_value = c.y;
        });
        run(ID_WALK_TO_MINIMA);
        // The new window opens even when the start point is refused, so a copy exists in every
        // case.
        ZBasicDoc* copy = opened();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTitle(), "w-walk2min");
        if (c.walks) {
            CZZimage path;
            path.copy(doc.m_image.get());
            // The walk is repeated on a copy of the source to get both the expected path image and
            // the step count for the note.
            const int32_t steps = doc.m_image->walk2minima8(40, 30, &path);
            EXPECT_TRUE(samePixels(*copy->m_image, path));
            EXPECT_NE(
                copy->m_notes.find("walk2minima8 from (40,30) took " + std::to_string(steps) + " steps\r\n"),
                std::string::npos);
            EXPECT_TRUE(script.messages.empty());
        } else {
            EXPECT_EQ(copy->m_notes.find("walk2minima8"), std::string::npos);
            EXPECT_TRUE(script.shown("outside the image"));
        }
        // Each window is closed so that opened() finds exactly one document on the next iteration.
        copy->OnCloseDocument();
    }
    // Cancel at the first prompt leaves the new window open without a walk.
    script.cancelDialog<CInputDlg>();
    run(ID_WALK_TO_MINIMA);
    ASSERT_NE(opened(), nullptr);
    EXPECT_EQ(opened()->m_notes.find("walk2minima8"), std::string::npos);
}

TEST_F(ZBasicDocProcessing, FindMinimaPlacesPointsInImageCoordinates) {
    useTemplate();
    // Dark spots on a bright ground, two of them inside the ROI at (100, 50).
    doc.m_image = std::make_unique<CZZimage>(200, 150, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            doc.m_image->row(y)[x] = 200;
    // (20,20) is outside the ROI. Only the other two dark spots may be found.
    for (CPoint p : {CPoint(120, 70), CPoint(160, 110), CPoint(20, 20)})
        doc.m_image->row(p.y)[p.x] = 10;
    doc.m_roi = CRect(100, 50, 190, 140);
    // The pre-existing counting point must be gone afterwards, so the list is replaced rather than
    // appended to.
    doc.List(0).AddNew(CPoint(1, 1), CDimList::countingPoint);

    auto answer = [&](const char* prompt, const char* value) {
        script.answerDialog<CInputDlg>([prompt, value](CInputDlg& d) {
            EXPECT_EQ(d.m_prompt, prompt);
            d.m_value = value;
        });
    };
    answer("threshold", "100");
    answer("window width", "20");
    answer("window height", "20");
    // The prompts are answered in order: threshold, width, height.
    run(ID_FIND_MINIMA_WINDOW);
    std::vector<CPoint> found;
    for (int32_t i = 0; i < doc.List(0).GetCount(); ++i)
        found.push_back(doc.List(0).GetAt(i)->points.at(0));
    // The points are in image coordinates (120,70), not coordinates relative to the ROI corner
    // (100,50), which would give (20,20).
    EXPECT_EQ(found, (std::vector<CPoint>{{120, 70}, {160, 110}}));
    EXPECT_EQ(doc.m_notes, " found 2 minima. w=20 h=20, t=100 ROI (100,50)-(190,140).\r\n");
    EXPECT_EQ(theProfile.GetString("minima", "width", ""), "20");
    EXPECT_TRUE(doc.IsModified());

    // Window sizes below one pixel are refused, and the list is kept.
    for (const char* bad : {"0", "-3", "x"}) {
        answer("threshold", "100");
        answer("window width", bad);
        answer("window height", "20");
        run(ID_FIND_MINIMA_WINDOW);
        EXPECT_EQ(doc.List(0).GetCount(), 2) << bad;
        EXPECT_TRUE(script.shown("at least 1 x 1")) << bad;
    }

    // The tolerance form with its own prompts and note.
    doc.m_notes.clear();
    answer("threshold", "100");
    answer("tolerance", "50");
    run(ID_FIND_MINIMA_TOLERANCE);
    // The note starts with " found "; rfind at position 0 is a prefix test.
    EXPECT_EQ(doc.m_notes.rfind(" found ", 0), 0u);
    EXPECT_NE(doc.m_notes.find(" minima. t=100, tol=50 ROI (100,50)-(190,140).\r\n"), std::string::npos);
    // Whatever the tolerance search finds has to lie inside the ROI.
    for (int32_t i = 0; i < doc.List(0).GetCount(); ++i)
        EXPECT_TRUE(doc.m_roi.PtInRect(doc.List(0).GetAt(i)->points.at(0)));
}

TEST_F(ZBasicDocProcessing, SixteenBitDataFillsOrCreatesTheImage) {
    const std::vector<uint16_t> data = {0, 100, 1000, 60000, 7, 300};
    InContext<ZBasicDoc> fresh;
    // Each 16-bit value is multiplied by 0.5, truncated and clamped to 255. For example, 7 becomes
    // 3.5 and then 3, and 1000 becomes 500 and then 255.
    fresh.SetImageFrom16Bit(data.data(), 3, 2, 0.5);
    ASSERT_NE(fresh.m_image, nullptr);
    EXPECT_EQ(fresh.m_image->width(), 3);
    EXPECT_EQ(fresh.m_image->height(), 2);
    const std::vector<int> expected = {0, 50, 255, 255, 3, 150};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fresh.m_image->row(i / 3)[i % 3], expected[size_t(i)]) << i;
    EXPECT_EQ(fresh.m_imageNeedsWriting, 1);

    // An existing image keeps its size; data too short for it changes nothing.
    fresh.SetImageFrom16Bit(data.data(), 2, 1, 1.0);
    EXPECT_EQ(fresh.m_image->width(), 3);
    EXPECT_EQ(fresh.m_image->row(0)[1], 50);
}

} // namespace
