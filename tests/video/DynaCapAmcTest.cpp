// Movement correction through the video document: runs started, stepped, stopped and
// finished over a jittered sequence of the synthetic camera, the offsets it recovers,
// the overlays moving with the tissue, refused starts, the parameters dialog, resetting
// and exporting the offsets, and the two diagnostic correlations.

#include <gtest/gtest.h>

#include <set>

#include "imagedoc/DimList.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/InputDlg.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/InContext.h"
#include "support/JitteredSequence.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/AmcCommands.h"
#include "video/DynaCapDoc.h"
#include "video/DynaCapViewLogic.h"

namespace {

// Stores a value in the "movement" section of the profile, where the tests below set what the next
// run, dialog or start check reads, such as step, ref, range, newRgnOld and showProgress.
void setMovementSetting(const char* key, const char* value) {
    theProfile.WriteString("movement", key, value);
}

// Each test gets an application and an image template of its own. The base documents and
// correlation maps that a run opens land in that template, and imageDocs() reads them from there.
class DynaCapAmc : public ZBasicDocFixture {
protected:
    // The application object whose context the documents made here reach.
    CVantrelApp app;
    // This binds to app, so app has to stay declared above it; members are initialised in
    // declaration order.
    AppContext& context = app.context();

    DynaCapAmc() {
        context.imageTemplate = new CDocTemplate(IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc));
        context.imageTemplate->setContext(&context);
    }
    ~DynaCapAmc() override {
        // Nulled after the delete so the context keeps no pointer to the freed template.
        delete context.imageTemplate;
        context.imageTemplate = nullptr;
    }

    // A new video document over count jittered frames w x h.
    void load(int count, int w = 1024, int h = 768, double jitter = 8.0) {
        // An ASSERT in a void helper returns only from load; the calling test goes on, and any
        // failure is still recorded.
        ASSERT_TRUE(doc.OnNewDocument());
        // truth gets the offset the fill gave each frame, one per frame; the tests compare it with
        // the offsets a run stores.
        truth = fillJitteredMovie(*doc.Movie(), count, w, h, jitter);
        // Makes the document's current image match the frames just filled in before any run reads
        // it.
        doc.UpdateCurrentImage();
    }
    // OnCmdMsg returns false when no handler takes the id, and the id is then added to the failure
    // text.
    void run(unsigned id) { ASSERT_TRUE(doc.OnCmdMsg(id, nullptr)) << "command " << id << " has no handler"; }
    std::vector<ZBasicDoc*> imageDocs() const {
        std::vector<ZBasicDoc*> out;
        for (CDocument* d : context.imageTemplate->documents())
            out.push_back(dynamic_cast<ZBasicDoc*>(d));
        return out;
    }
    InContext<CDynaCapDoc> doc;
    // Known per-frame offsets from the last load, in frame order.
    std::vector<CPoint> truth;
};

TEST_F(DynaCapAmc, SteppedRunRecoversEveryKnownOffsetWithinAPixel) {
    load(24);
    // true starts a run that shows progress; the loop below then drives it one StepAmc at a time.
    ASSERT_TRUE(doc.InitAmc(true));
    EXPECT_TRUE(doc.m_amc.ready) << "busy while it runs";
    // A second start while the first is running is refused.
    EXPECT_FALSE(doc.InitAmc(true)) << "one run at a time";
    int steps = 0;
    while (doc.StepAmc())
        ++steps;
    // With 24 frames, frame 0 is the base and 23 frames are aligned. The step that handles the
    // last frame returns false, so at least 22 true returns are counted.
    EXPECT_GE(steps, 22) << "the last frame's step ends the run; a renewed base matches a frame again";
    EXPECT_FALSE(doc.m_amc.ready);
    EXPECT_EQ(doc.m_amc.startFrame, -1);
    ASSERT_EQ(script.progresses.size(), 1u);
    EXPECT_EQ(script.progresses[0]->caption, "Calculating Movement Correction");
    EXPECT_TRUE(script.progresses[0]->closed);
    ASSERT_FALSE(script.progresses[0]->texts.empty());
    // The range text counts to one past the last frame: 24 frames give "0 to 24".
    EXPECT_EQ(script.progresses[0]->texts.front(), "aligning image 1 of range 0 to 24 to image 0");
    EXPECT_TRUE(doc.IsModified());

    const std::vector<CPoint> found = storedOffsets(*doc.Movie());
    EXPECT_LE(largestOffsetError(found, truth), 1);
    // The minimum is taken per axis, so x and y may come from different frames; finishing shifts
    // both to zero.
    int minX = found[0].x, minY = found[0].y;
    for (const CPoint& p : found) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    EXPECT_EQ(CPoint(minX, minY), CPoint(0, 0)) << "the smallest offset is moved to (0, 0)";
    EXPECT_EQ(doc.Movie()->currentFrame(), 0);
}

TEST_F(DynaCapAmc, RunWithoutDisplayRecoversTheSameOffsets) {
    load(24);
    run(ID_AMC_WITHOUT_DISPLAY);
    EXPECT_TRUE(script.progresses.empty());
    // With no display there is no progress window; the log line is the only trace that the run
    // happened.
    EXPECT_TRUE(log.contains("OnAMCin1\n"));
    EXPECT_LE(largestOffsetError(storedOffsets(*doc.Movie()), truth), 1);
    EXPECT_FALSE(doc.m_amc.ready);
    // The wait cursor must be taken and given back the same number of times.
    EXPECT_EQ(script.waitCursorDepth, 0);
}

// The video window's timers, ticked by the test.
struct TimerHost : DynaCapViewHost {
    // Records the id and reports success so the view logic believes its step timer runs; the test
    // ticks it through OnStepTimer.
    bool setTimer(unsigned id, unsigned) override {
        timers.insert(id);
        return true;
    }
    // The drawing and scrolling calls below do nothing: these tests check the document and the
    // script, not the window.
    void killTimer(unsigned id) override { timers.erase(id); }
    void setFrameScrollRange(int32_t) override {}
    void setFrameScrollPos(int32_t) override {}
    void frameChanged(int32_t) override {}
    void redrawNow() override {}
    void invalidate() override {}
    void cancelImageTool() override {}
    std::set<unsigned> timers;
};

// Tools > Automatic Movement Correction starts at the current frame: when that leaves
// selected frames before it uncorrected it says which frames it corrects and asks first,
// and the run shows in the progress window, with or without the view's display.
TEST_F(DynaCapAmc, TheWindowsCommandSaysWhichFramesItCorrectsAndShowsItsProgress) {
    load(12, 256, 192);
    TimerHost host;
    DynaCapViewLogic logic{doc, host};
    doc.Movie()->goToFrame(5);
    // Cancel answers the question, so nothing runs and the document stays unmodified.
    script.answers.push_back(IDCANCEL);
    EXPECT_FALSE(logic.OnAutoMovementCorrection());
    ASSERT_EQ(script.messages.size(), 1u);
    // From frame 5 of 12 the question names images 5 to 11, while the progress text below says
    // "range 5 to 12", one past the last.
    EXPECT_NE(script.lastMessage().find("aligns images 5 to 11"), std::string::npos) << script.lastMessage();
    EXPECT_NE(script.lastMessage().find("Images 0 to 4 keep their offsets"), std::string::npos);
    EXPECT_TRUE(script.progresses.empty());
    EXPECT_FALSE(doc.m_amc.ready);
    EXPECT_FALSE(doc.IsModified());

    // Both values of showProgress still open one progress window: the view's display setting does
    // not hide the window.
    for (const char* showProgress : {"1", "0"}) {
        SCOPED_TRACE(showProgress);
        setMovementSetting("showProgress", showProgress);
        script.progresses.clear();
        doc.Movie()->goToFrame(5);
        script.answers.push_back(IDOK);
        logic.OnAutoMovementCorrection();
        // Ticks until the logic reports no step timer, capped at 100 ticks so a run that never
        // ends fails instead of hanging.
        for (int tick = 0; tick < 100 && logic.stepTimer() != 0; ++tick)
            logic.OnStepTimer(logic.stepTimer());
        EXPECT_FALSE(doc.m_amc.ready);
        ASSERT_EQ(script.progresses.size(), 1u);
        EXPECT_EQ(script.progresses[0]->caption, "Calculating Movement Correction");
        ASSERT_FALSE(script.progresses[0]->texts.empty());
        EXPECT_EQ(script.progresses[0]->texts.front(), "aligning image 6 of range 5 to 12 to image 5");
        EXPECT_TRUE(script.progresses[0]->closed);
    }
    // Three messages: the cancelled question plus one question for each pass of the loop.
    EXPECT_EQ(script.messages.size(), 3u);

    // From the first frame nothing is left out: no question.
    doc.Movie()->goToFrame(0);
    // Starting at frame 0 leaves no frame uncorrected, so no question is asked and the count stays
    // at 3.
    EXPECT_TRUE(logic.OnAutoMovementCorrection());
    EXPECT_EQ(script.messages.size(), 3u);
}

TEST_F(DynaCapAmc, BlockMatchingRecoversTheOffsetsToo) {
    load(12);
    // With newRgnOld at 2 the offsets must still come within a pixel of the known ones.
    setMovementSetting("newRgnOld", "2");
    run(ID_AMC_WITHOUT_DISPLAY);
    EXPECT_LE(largestOffsetError(storedOffsets(*doc.Movie()), truth), 1);
}

TEST_F(DynaCapAmc, StopEndsTheRunWithTheFramesCorrectedSoFar) {
    load(12);
    // Each step asks three times whether Stop was pressed; the eighth question finds it.
    script.stopAfterChecks = 7;
    ASSERT_TRUE(doc.InitAmc(true));
    int steps = 0;
    while (doc.StepAmc())
        ++steps;
    // Three steps align frames 1 to 3 to base frame 0, so the first four stored offsets are the
    // ones checked.
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(doc.m_amc.ready);
    const std::vector<CPoint> found = storedOffsets(*doc.Movie());
    const std::vector<CPoint> corrected(found.begin(), found.begin() + 4),
        known(truth.begin(), truth.begin() + 4);
    EXPECT_LE(largestOffsetError(corrected, known), 1);
}

TEST_F(DynaCapAmc, FinishingMovesOffsetsAndOverlaysSoTheSmallestIsZero) {
    load(4, 128, 96, 0.0);
    const CPoint origins[] = {{-12, 3}, {7, 20}, {0, 5}, {-2, 8}};
    for (int k = 0; k < 4; ++k) {
        doc.Movie()->frameRecord(k)->originx = origins[k].x;
        doc.Movie()->frameRecord(k)->originy = origins[k].y;
    }
    doc.List(0).AddNew(CPoint(10, 10), CDimList::countingPoint);
    doc.m_roi = CRect(1, 2, 30, 40);
    doc.m_target = CPoint(5, 6);
    doc.m_amc.startFrame = 2;
    // The smallest x is -12 and the smallest y is 3, so everything moves by (+12, -3). (7, 20)
    // becomes (19, 17), the point (10, 10) becomes (22, 7), the region (1, 2, 30, 40) becomes (13,
    // -1, 42, 37), the target (5, 6) becomes (17, 3), and the movie returns to startFrame 2.
    doc.FinishAmc();
    EXPECT_EQ(storedOffsets(*doc.Movie()), (std::vector<CPoint>{{0, 0}, {19, 17}, {12, 2}, {10, 5}}));
    CPoint p;
    doc.List(0).GetAt(0)->GetPoint(0, &p);
    EXPECT_EQ(p, CPoint(22, 7));
    EXPECT_EQ(doc.m_roi, CRect(13, -1, 42, 37));
    EXPECT_EQ(doc.m_target, CPoint(17, 3));
    EXPECT_EQ(doc.Movie()->currentFrame(), 2);
}

TEST_F(DynaCapAmc, RegionModeWithoutRegionsRunsOnTheWholeImage) {
    load(6);
    // Asks for region mode, but list 7 holds no regions, so the start falls back to mode 0 and
    // hides the list.
    setMovementSetting("newRgnOld", "1");
    doc.List(7).hidden = false;
    ASSERT_TRUE(doc.InitAmc(false));
    EXPECT_EQ(doc.m_amc.regionMode, 0);
    EXPECT_TRUE(doc.List(7).hidden);
    ASSERT_EQ(doc.m_amc.regions.size(), 1u);
    EXPECT_EQ(doc.m_amc.regions[0], doc.m_amc.defaultRegion);
    // The middle half of the image: for 1024 x 768 the margins are 1024/4 = 256 and 768/4 = 192.
    EXPECT_EQ(doc.m_amc.defaultRegion, CRect(256, 192, 768, 576));
    while (doc.StepAmc()) {
    }
    EXPECT_TRUE(imageDocs().empty()) << "no base document without regions";
}

TEST_F(DynaCapAmc, RegionModeTakesTheDrawnRegionsAndLeavesABaseDocument) {
    load(6);
    dir.write("w/.keep", "");
    ASSERT_EQ(::chdir(dir.file("w").c_str()), 0); // the base is saved under its title
    doc.SetTitle("seq.dvt");
    setMovementSetting("newRgnOld", "1");
    // The rectangle is drawn from (700, 150) to (250, 600), corners in either order. Its label "0"
    // is the frame it belongs to, which gives regionFrames {0}.
    const int32_t i = doc.List(7).AddNew(CPoint(700, 150), CDimList::rectangle);
    doc.List(7).GetAt(i)->AddPoint(CPoint(250, 600));
    doc.List(7).SetLabel(i, "0");
    ASSERT_TRUE(doc.InitAmc(false));
    EXPECT_EQ(doc.m_amc.regionMode, 1);
    EXPECT_FALSE(doc.List(7).hidden);
    ASSERT_EQ(doc.m_amc.regionFrames, (std::vector<int32_t>{0}));
    while (doc.StepAmc()) {
    }
    EXPECT_LE(largestOffsetError(storedOffsets(*doc.Movie()), truth), 1);
    // The base file is named after the title's stem: "seq.dvt" gives "seq-AMCbase.vt1".
    EXPECT_TRUE(dir.exists("w/seq-AMCbase.vt1"));
}

TEST_F(DynaCapAmc, RefusedStartsLeaveTheStateIdle) {
    struct Case {
        const char* what;
        void (*spoil)(CDynaCapDoc&);
        const char* message; // nullptr: refused silently
    } cases[] = {
        {"imaging off", [](CDynaCapDoc& d) { userSettingsOf(d).modules.vantrelEN = 0; }, nullptr},
        {"dynamic off", [](CDynaCapDoc& d) { userSettingsOf(d).modules.dynacapEN = 0; }, nullptr},
        {"step 0", [](CDynaCapDoc&) { setMovementSetting("step", "0"); }, "step"},
        {"reference window 500", [](CDynaCapDoc&) { setMovementSetting("ref", "500"); }, "reference window"},
        {"range not a number", [](CDynaCapDoc&) { setMovementSetting("range", "nan"); }, "range"},
    };
    // Each case starts from a fresh document with both modules on and valid step, ref and range,
    // then spoils exactly one of them.
    for (const Case& c : cases) {
        InContext<CDynaCapDoc> fresh;
        ASSERT_TRUE(fresh.OnNewDocument());
        fillJitteredMovie(*fresh.Movie(), 3, 128, 96, 0.0);
        fresh.UpdateCurrentImage();
        ModuleSettings& modules = userSettingsOf(fresh).modules;
        modules.vantrelEN = modules.dynacapEN = 1;
        theProfile.WriteString("movement", "step", "8");
        theProfile.WriteString("movement", "ref", "50");
        theProfile.WriteString("movement", "range", "10");
        c.spoil(fresh);
        const size_t messages = script.messages.size();
        EXPECT_FALSE(fresh.InitAmc(true)) << c.what;
        EXPECT_FALSE(fresh.m_amc.ready) << c.what;
        // Settings that are out of range are named in a message and in the log; switched-off
        // modules refuse without a word.
        if (c.message) {
            ASSERT_EQ(script.messages.size(), messages + 1) << c.what;
            EXPECT_NE(script.lastMessage().find(c.message), std::string::npos) << script.lastMessage();
            EXPECT_TRUE(log.contains(c.message)) << c.what;
        } else {
            EXPECT_EQ(script.messages.size(), messages) << c.what;
        }
        // Every start logs the start and end of its checks, refused or not.
        EXPECT_TRUE(log.contains("initAMC... initAMC done\n")) << c.what;
        EXPECT_TRUE(script.progresses.empty()) << c.what;
    }
    InContext<CDynaCapDoc> empty;
    // The modules are switched on before the document exists, so the only thing refused here is
    // the empty movie.
    userSettingsOf(empty).modules.vantrelEN = userSettingsOf(empty).modules.dynacapEN = 1;
    ASSERT_TRUE(empty.OnNewDocument());
    EXPECT_FALSE(empty.InitAmc(true)) << "no frames";
    EXPECT_FALSE(empty.m_amc.ready);
}

TEST_F(DynaCapAmc, SettingsDialogShowsAndStoresTheSettings) {
    load(3, 200, 100, 0.0);
    CAmcParametersDlg shown[2];
    for (int k = 0; k < 2; ++k)
        script.answerDialog<CAmcParametersDlg>([&shown, k](CAmcParametersDlg& d) {
            // Keeps a copy of the dialog as it was shown, before the answer changes its step to 5.
            shown[k] = d;
            d.m_step = 5;
        });
    run(ID_AMC_SETTINGS);
    run(ID_AMC_SETTINGS);
    EXPECT_EQ(shown[0].m_ref, 50.0);
    EXPECT_EQ(shown[1].m_ref, 50.0) << "the reference window is shown as it was stored";
    EXPECT_EQ(shown[1].m_step, 5);
    EXPECT_EQ(theProfile.GetInt("movement", "step", 0), 5);
    // For 200 x 100 the middle half is (50, 25, 150, 75).
    EXPECT_EQ(doc.m_amc.defaultRegion, CRect(50, 25, 150, 75));

    // Cancel keeps everything; switched-off modules show nothing.
    script.answerDialog<CAmcParametersDlg>([](CAmcParametersDlg& d) { d.m_step = 9; });
    // Replaces the handler just queued with one that cancels, so the step of 9 is never stored.
    script.dialogs.back() = [](DialogData&) { return IDCANCEL; };
    run(ID_AMC_SETTINGS);
    EXPECT_EQ(theProfile.GetInt("movement", "step", 0), 5);
    userSettingsOf(doc).modules.dynacapEN = 0;
    run(ID_AMC_SETTINGS);
    // Three dialogs: the two answered and the cancelled one. With dynacapEN at 0 no dialog is
    // shown.
    EXPECT_EQ(script.dialogCount<CAmcParametersDlg>(), 3);
}

TEST_F(DynaCapAmc, NewDocumentHasNoRegionUntilItHasAnImage) {
    InContext<CDynaCapDoc> fresh;
    ASSERT_TRUE(fresh.OnNewDocument());
    // A document with no image has no default region.
    EXPECT_TRUE(fresh.m_amc.defaultRegion.IsRectEmpty());
    fillJitteredMovie(*fresh.Movie(), 2, 200, 100, 0.0);
    fresh.UpdateCurrentImage();
    CRect out;
    fresh.SetDefaultAmcRegion(&out);
    EXPECT_EQ(out, CRect(50, 25, 150, 75));
    EXPECT_EQ(fresh.m_amc.ref, 50.0);
}

TEST_F(DynaCapAmc, ResetOffsetsClearsTheSelectedRange) {
    load(5, 128, 96, 0.0);
    for (int k = 0; k < 5; ++k) {
        doc.Movie()->frameRecord(k)->originx = k + 1;
        doc.Movie()->frameRecord(k)->originy = -k - 1;
    }
    doc.m_firstSelected = 1;
    doc.m_lastSelected = 3;
    run(ID_RESET_OFFSETS);
    // With the selection 1 to 3, frames 1 and 2 are zeroed while frame 3 keeps (4, -4).
    EXPECT_EQ(storedOffsets(*doc.Movie()), (std::vector<CPoint>{{1, -1}, {0, 0}, {0, 0}, {4, -4}, {5, -5}}));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DynaCapAmc, ExportWritesAndAppendsTheRange) {
    load(5, 128, 96, 0.0);
    for (int k = 0; k < 5; ++k)
        doc.Movie()->frameRecord(k)->originx = 2 * k;
    doc.magx = 0.5;
    doc.magy = 2.0;
    const std::string path = dir.file("offsets.txt");
    script.saveFileAnswers.push_back(path);
    script.saveFileAnswers.push_back(path);
    run(ID_EXPORT_OFFSETS);
    run(ID_EXPORT_OFFSETS);
    ASSERT_EQ(script.saveFileSpecs.size(), 2u);
    EXPECT_EQ(script.saveFileSpecs[0].defaultExt, "txt");
    EXPECT_EQ(script.saveFileSpecs[0].filter, "Text (*.txt)|*.txt|csv (*.csv)|*.csv|All files (*.*)|*.*||");
    EXPECT_TRUE(script.saveFileSpecs[0].overwritePrompt);
    const std::string block = "file=\nimage, offsetx, offsety\n"
                              "00001,            1,            0\n"
                              "00002,            2,            0\n"
                              "00003,            3,            0\n"
                              "00004,            4,            0\n";
    // The second export to the same path appends, so the file holds the block twice.
    EXPECT_EQ(dir.read("offsets.txt").value_or(""), block + block);
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(DynaCapAmc, AnExportThatCannotBeWrittenSaysSo) {
    load(3, 128, 96, 0.0);
    script.saveFileAnswers.push_back(dir.file("missing/offsets.txt"));
    run(ID_EXPORT_OFFSETS);
    ASSERT_EQ(script.messages.size(), 1u);
    // The message names the path that could not be written.
    EXPECT_NE(script.lastMessage().find("missing/offsets.txt"), std::string::npos) << script.lastMessage();
    EXPECT_TRUE(log.contains("Could not write the movement correction results"));
}

TEST_F(DynaCapAmc, CorrelateBoundsItsBinSteps) {
    load(3, 128, 96);
    doc.SetTitle("seq.dvt");
    struct Case {
        const char* steps;
        int32_t width; // of the map: half the binned width, even
    } cases[] = {{"0", 64}, {"2", 16}, {"50", 8}, {"-7", 64}, {"junk", 64}};
    for (const Case& c : cases) {
        // The three answers are the first frame, the second frame and the bin steps.
        for (const char* answer : {"0", "2", c.steps})
            script.answerDialog<CInputDlg>([answer](CInputDlg& d) { d.m_value = answer; });
        run(ID_CORRELATE);
    }
    const std::vector<ZBasicDoc*> docs = imageDocs();
    ASSERT_EQ(docs.size(), std::size(cases));
    for (size_t k = 0; k < docs.size(); ++k) {
        const CZZimage* map = docs[k]->GetImage();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->width(), cases[k].width) << cases[k].steps;
        EXPECT_GT(map->height(), 0) << cases[k].steps;
        // The title is the stem plus the two frames correlated.
        EXPECT_EQ(docs[k]->GetTitle(), "seqcorrelate0-2");
    }
    EXPECT_TRUE(log.contains("correlate: 50 bin steps asked, 3 taken"));
}

TEST_F(DynaCapAmc, CorrelateStopsAtCancelAndRefusesFramesNotThere) {
    load(3, 128, 96);
    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "0"; });
    // Cancelling the second question stops the command before any map is made.
    script.cancelDialog<CInputDlg>();
    run(ID_CORRELATE);
    EXPECT_TRUE(imageDocs().empty());
    // Frame 3 does not exist in a 3-frame movie, so the answer is refused and the message names
    // the valid range.
    for (const char* answer : {"0", "3", "1"})
        script.answerDialog<CInputDlg>([answer](CInputDlg& d) { d.m_value = answer; });
    run(ID_CORRELATE);
    EXPECT_TRUE(imageDocs().empty());
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.lastMessage().find("between 0 and 2"), std::string::npos) << script.lastMessage();
}

TEST_F(DynaCapAmc, RegionsCorrelationMapsTheCurrentFrameAgainstTheBase) {
    load(4);
    doc.SetTitle("seq.dvt");
    doc.m_firstSelected = 1;
    doc.Movie()->goToFrame(2);
    doc.UpdateCurrentImage();
    run(ID_AMC_REGIONS_CORRELATION);
    EXPECT_EQ(doc.m_firstSelected, 1) << "the selection is given back";
    EXPECT_FALSE(doc.m_amc.ready);
    const std::vector<ZBasicDoc*> docs = imageDocs();
    ASSERT_EQ(docs.size(), 2u) << "the score map and the base";
    // The score map is titled with the stem and the current frame, 2, and carries one dimension
    // and palette 5.
    EXPECT_EQ(docs[0]->GetTitle(), "seqrms2toBase");
    EXPECT_EQ(docs[0]->List(0).GetCount(), 1);
    EXPECT_EQ(docs[0]->m_paletteIndex, 5);
    EXPECT_EQ(docs[1]->GetTitle(), "seq-AMCbase.vt1");
    EXPECT_FALSE(docs[1]->List(7).hidden);
}

TEST_F(DynaCapAmc, BatchRunSavesTheVideoWhenItEnds) {
    load(6);
    theBatchMode = theBatchAutoSave = 1;
    const std::string path = dir.file("seq.dvt");
    // The run's automatic save needs a path to save to, so the document is saved and named first.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    doc.SetPathName(path, false);
    run(ID_AMC_WITHOUT_DISPLAY);
    InContext<CDynaCapDoc> reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    // Reopening from disc shows that the corrected offsets were saved.
    EXPECT_LE(largestOffsetError(storedOffsets(*reopened.Movie()), truth), 1);
}

TEST_F(DynaCapAmc, AverageAfterCorrectionGivesTheBatchSwitchBack) {
    load(4);
    theBatchMode = 1;
    doc.m_savedVideoFlag = 0;
    doc.m_averageAfterCorrection = 1;
    run(ID_AMC_WITHOUT_DISPLAY);
    // A run that averages afterwards switches batch mode off and clears its own averaging flag.
    EXPECT_EQ(theBatchMode, 0);
    EXPECT_EQ(doc.m_averageAfterCorrection, 0);
}

} // namespace
