// The video document's flow computation: blocks of the selected range, one per step, into
// an FCF document (its planes, ROI and results rows) and an FCF movie; block lengths that
// could never advance refused with a message; Stop; windows closed during a run.

#include <gtest/gtest.h>

#include <cmath>

#include "FcfRunFixture.h"
#include "shell/InputDlg.h"

namespace {

// A memory movie of count frames, w x h: the left half flickers from frame to frame, the
// right half stands still; frame i is field 2 i.
void flickerMovie(CZZMovie& movie, int count, int w, int h) {
    ASSERT_TRUE(movie.Record(count, "", 0, 0, 0, w, h, nullptr, false));
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.row(y)[x] = uint8_t(x < w / 2 ? 100 + ((i * 37 + x * 11 + y * 5) % 41) : 60 + x + y);
        frame.setFieldNumber(2 * i);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    ASSERT_EQ(movie.frameCount(), count);
    movie.firstFrame();
}

class FcfComputationTest : public FcfRunFixture {
protected:
    // A new video document over a flickering memory movie.
    CDynaCapDoc& video(int frames, int w = 16, int h = 8) {
        auto* doc = new InContext<CDynaCapDoc>(context); // deleted by its close
        EXPECT_TRUE(doc->OnNewDocument());
        flickerMovie(*doc->Movie(), frames, w, h);
        doc->UpdateCurrentImage();
        opened.push_back(doc);
        return *doc;
    }
    void answerFrames(const std::string& text) {
        script.answerDialog<CInputDlg>([text](CInputDlg& d) {
            EXPECT_EQ(d.m_prompt, "number of frames per FCD (-1 to use whole video or selection)");
            d.m_value = text;
        });
    }
    // Steps until the run ends; the number of steps that asked for more.
    static int runToEnd(CDynaCapDoc& doc) {
        int steps = 0;
        while (doc.StepFcfComputation())
            if (++steps > 10000) break;
        return steps;
    }
    fcfdoc* fcf() const {
        return fcfTemplate.documents().empty() ? nullptr
                                               : dynamic_cast<fcfdoc*>(fcfTemplate.documents().back());
    }
    CDynaCapDoc* fcfMovie() const {
        return videoTemplate.documents().empty()
                   ? nullptr
                   : dynamic_cast<CDynaCapDoc*>(videoTemplate.documents().back());
    }
    void TearDown() override {
        for (CDynaCapDoc* doc : opened)
            doc->OnCloseDocument();
    }

    std::vector<CDynaCapDoc*> opened;
};

TEST_F(FcfComputationTest, BlocksOfSixteenFramesFillTheFcfDocumentAndMovie) {
    CDynaCapDoc& doc = video(100);
    answerFrames("16");
    ASSERT_TRUE(doc.StartFcfComputation());
    EXPECT_TRUE(doc.FcfComputationRunning());
    EXPECT_FALSE(doc.StartFcfComputation()); // one run at a time
    ASSERT_NE(fcf(), nullptr);
    EXPECT_EQ(fcf()->m_notes, "fcf of \r\n");
    EXPECT_EQ(runToEnd(doc), 7); // 0, 16, ..., 96
    EXPECT_FALSE(doc.FcfComputationRunning());
    EXPECT_EQ(doc.m_progress, nullptr);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(theProfile.GetString("FCF", "frames", ""), "16");

    ASSERT_EQ(script.progresses.size(), 1u);
    const ScriptedUi::ProgressRecord& progress = *script.progresses[0];
    EXPECT_EQ(progress.caption, "Calculating Functional Capillary Flow");
    EXPECT_TRUE(progress.closed);
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts.front(), "processing images 0 to 16");
    EXPECT_EQ(progress.texts.back(), "processing images 96 to 100");

    fcfdoc* flow = fcf();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetTitle(), "-FCF"); // an unsaved video gives the bare suffix
    // The last block's planes are those of frames 96 to 100.
    FcfPlanes expected;
    ASSERT_TRUE(expected.allocate(16, 8));
    doc.Movie()->differenceMaps(expected.flux.data(), expected.conc.data(), expected.mask.data(), 96, 100);
    EXPECT_EQ(flow->Planes().flux, expected.flux);
    EXPECT_EQ(flow->Planes().conc, expected.conc);
    EXPECT_EQ(flow->Planes().mask, expected.mask);
    EXPECT_EQ(flow->m_roi, CRect(0, 0, 16, 8));
    ASSERT_NE(context.fcfResults, nullptr);
    EXPECT_EQ(context.fcfResults->RowCount(), 7);

    // Six whole blocks: the movie keeps six of the seven images offered, at 30 / 16 fps.
    CDynaCapDoc* movieDoc = fcfMovie();
    ASSERT_NE(movieDoc, nullptr);
    ASSERT_NE(movieDoc->Movie(), nullptr);
    EXPECT_EQ(movieDoc->Movie()->frameCount(), 6);
    EXPECT_DOUBLE_EQ(movieDoc->m_fps, 1.875);
    EXPECT_EQ(movieDoc->m_frameInterval, 533);
    EXPECT_EQ(movieDoc->Movie()->rateDenominator(), 1000);
    EXPECT_EQ(movieDoc->Movie()->rateNumerator(), doc.Movie()->rateNumerator() * 1000 / 16);
    EXPECT_EQ(movieDoc->GetTitle(), "-FCF");
    EXPECT_NE(movieDoc->m_notes.find("mve fcf of \r\n"), std::string::npos);
    // Frame k of the movie is block k's FCF image.
    EXPECT_EQ(movieDoc->Movie()->setCurrentFrame(5)->fieldNumber(), 10);
}

TEST_F(FcfComputationTest, MinusOneIsOneBlockOverTheSelectionWithoutAMovie) {
    CDynaCapDoc& doc = video(40);
    doc.m_firstSelected = 8;
    doc.m_lastSelected = 30;
    answerFrames("-1");
    ASSERT_TRUE(doc.StartFcfComputation());
    EXPECT_EQ(runToEnd(doc), 1);
    EXPECT_TRUE(videoTemplate.documents().empty());
    ASSERT_NE(fcf(), nullptr);
    FcfPlanes expected;
    ASSERT_TRUE(expected.allocate(16, 8));
    doc.Movie()->differenceMaps(expected.flux.data(), expected.conc.data(), expected.mask.data(), 8, 30);
    EXPECT_EQ(fcf()->Planes().flux, expected.flux);
    EXPECT_EQ(script.progresses[0]->texts.back(), "processing images 8 to 30");
    // The flickering half flows, the still half does not.
    const FcfPlanes& p = fcf()->Planes();
    EXPECT_GT(p.flux[2], 0.0);
    EXPECT_EQ(p.flux[12], 0.0);
}

TEST_F(FcfComputationTest, ABlockLengthThatCouldNeverAdvanceIsRefused) {
    CDynaCapDoc& doc = video(20);
    for (const char* text : {"0", "-2", "abc", "", "3.5", "-100"}) {
        SCOPED_TRACE(text);
        script.messages.clear();
        answerFrames(text);
        EXPECT_FALSE(doc.StartFcfComputation());
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text,
                  "The number of frames per FCD must be a whole number above 0, or -1 for the whole video or "
                  "selection.");
        EXPECT_FALSE(doc.FcfComputationRunning());
        EXPECT_EQ(doc.m_progress, nullptr);
        EXPECT_TRUE(fcfTemplate.documents().empty());
        EXPECT_TRUE(videoTemplate.documents().empty());
    }
    // Cancel: nothing, and nothing said.
    script.messages.clear();
    script.cancelDialog<CInputDlg>();
    EXPECT_FALSE(doc.StartFcfComputation());
    EXPECT_TRUE(script.messages.empty());
    // Without the FCF template, or without frames, nothing is asked.
    context.fcfTemplate = nullptr;
    EXPECT_FALSE(doc.StartFcfComputation());
    EXPECT_FALSE(doc.StepFcfComputation());
}

TEST_F(FcfComputationTest, ABlockLongerThanTheSelectionIsOneBlockOfIt) {
    // The largest block length accepted, over a selection that does not start at 0: the
    // block ends with the selection instead of wrapping round to frames outside it.
    struct Case {
        const char* n;
        int32_t first, last;
    };
    for (const Case c : {Case{"2147483647", 5, 20}, Case{"2147483646", 1, 7}, Case{"25", 3, 20}}) {
        SCOPED_TRACE(c.n);
        CDynaCapDoc& doc = video(20);
        doc.m_firstSelected = c.first;
        doc.m_lastSelected = c.last;
        script.progresses.clear();
        answerFrames(c.n);
        ASSERT_TRUE(doc.StartFcfComputation());
        EXPECT_EQ(runToEnd(doc), 1);
        EXPECT_FALSE(doc.FcfComputationRunning());
        const std::string range =
            "processing images " + std::to_string(c.first) + " to " + std::to_string(c.last);
        ASSERT_EQ(script.progresses.size(), 1u);
        EXPECT_EQ(script.progresses[0]->texts, (std::vector<std::string>{range, range}));
        ASSERT_NE(fcf(), nullptr);
        FcfPlanes expected;
        ASSERT_TRUE(expected.allocate(16, 8));
        doc.Movie()->differenceMaps(expected.flux.data(), expected.conc.data(), expected.mask.data(), c.first,
                                    c.last);
        EXPECT_EQ(fcf()->Planes().flux, expected.flux);
        ASSERT_NE(context.fcfResults, nullptr);
        EXPECT_EQ(context.fcfResults->RowCount(), 1);
        context.fcfResults->SetModifiedFlag(false);
        context.fcfResults->OnCloseDocument();
        // No whole block: the FCF movie has no frame, and a playback interval it can keep.
        ASSERT_NE(fcfMovie(), nullptr);
        EXPECT_EQ(fcfMovie()->Movie()->frameCount(), 0);
        EXPECT_GT(fcfMovie()->m_frameInterval, 0);
    }
}

TEST_F(FcfComputationTest, StopEndsTheRunKeepingTheBlocksDone) {
    CDynaCapDoc& doc = video(100);
    // Stop is pressed after the start and two blocks have asked (one and three times).
    script.stopAfterChecks = 7;
    answerFrames("16");
    ASSERT_TRUE(doc.StartFcfComputation());
    EXPECT_EQ(runToEnd(doc), 2);
    ASSERT_NE(context.fcfResults, nullptr);
    EXPECT_EQ(context.fcfResults->RowCount(), 2);
    ASSERT_NE(fcfMovie(), nullptr);
    EXPECT_EQ(fcfMovie()->Movie()->frameCount(), 2);
    EXPECT_FALSE(doc.FcfComputationRunning());
}

TEST_F(FcfComputationTest, WindowsClosedDuringARunAreLeftAlone) {
    CDynaCapDoc& doc = video(64);
    answerFrames("16");
    ASSERT_TRUE(doc.StartFcfComputation());
    ASSERT_TRUE(doc.StepFcfComputation());
    // The user closes the FCF window and the FCF movie's: the run goes on without them.
    fcf()->SetModifiedFlag(false);
    fcf()->OnCloseDocument();
    fcfMovie()->SetModifiedFlag(false);
    fcfMovie()->OnCloseDocument();
    EXPECT_EQ(runToEnd(doc), 3);
    EXPECT_EQ(context.fcfResults->RowCount(), 1);

    // Closing the video itself frees the run; its FCF windows stay.
    CDynaCapDoc& other = video(64);
    answerFrames("16");
    ASSERT_TRUE(other.StartFcfComputation());
    ASSERT_TRUE(other.StepFcfComputation());
    opened.pop_back();
    other.OnCloseDocument();
    EXPECT_EQ(fcfTemplate.documents().size(), 1u);
    EXPECT_EQ(videoTemplate.documents().size(), 1u);
}

} // namespace
