// The velocity lines through the real video window and the live line scan: Calculate all
// widths and velocities measures each line's diameter, plays the sequence into the live
// scan along the line, offers the velocity and writes the line's row, then takes the next
// line. The sequence is recorded from the synthetic camera, whose loops carry cells at known
// speeds, one of them flowing back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/LiveLineScanView.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/MouseTool.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/DimTestSupport.h"
#include "support/LineScanWindowFixture.h"
#include "support/LogCapture.h"
#include "support/QtEventLoop.h"
#include "support/SceneMovie.h"
#include "support/VideoSequenceFile.h"
#include "video/DynaCapDoc.h"
#include "video/DynaCapViewLogic.h"
#include "video/VideoMeasure.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/DynamicViews.h"

namespace {

constexpr int kFrames = 48;
constexpr double kFps = 30.0;

// The centreline points 10 .. 130 of a loop, every sixth, less origin.
std::vector<CPoint> pointsAlong(const camera::SyntheticLoop& loop, CPoint origin) {
    std::vector<CPoint> pts;
    for (size_t i = 10; i <= 130; i += 6)
        pts.push_back(CPoint(int32_t(std::lround(loop.centreline[i].x)) - origin.x,
                             int32_t(std::lround(loop.centreline[i].y)) - origin.y));
    return pts;
}

class VelocityLinesWindow : public LineScanWindowFixture {
protected:
    void registerMoreViews() override { registerDynamicViews(); }
    void SetUp() override {
        LineScanWindowFixture::SetUp();
        ASSERT_NE(app->context().videoTemplate, nullptr);
        ASSERT_NE(app->context().linescanTemplate, nullptr);
        camera::SyntheticCameraSettings s;
        s.width = 1024;
        s.height = 768;
        s.loops = 4;
        s.cellSpeeds = "4 -3 3 5";
        s.noise = 0.0;
        camera::SyntheticCamera cam(s);
        // Only the part of the frame around the first two loops' lines is kept.
        CRect box(s.width, s.height, 0, 0);
        for (int loop = 0; loop < 2; ++loop)
            for (CPoint p : pointsAlong(cam.loop(loop), CPoint(0, 0))) {
                box.left = std::min(box.left, p.x - 30), box.top = std::min(box.top, p.y - 30);
                box.right = std::max(box.right, p.x + 30), box.bottom = std::max(box.bottom, p.y + 30);
            }
        CZZMovie movie;
        recordScene(movie, cam, s.width, s.height, box, kFrames);
        for (int loop = 0; loop < 2; ++loop) {
            lines.push_back(pointsAlong(cam.loop(loop), box.TopLeft()));
            speeds.push_back(cam.loop(loop).speed * kFps);
        }
        const std::string path = writeVideoDocument(dir, movie, kFps, kFrames);
        video = dynamic_cast<CDynaCapDoc*>(app->context().videoTemplate->OpenDocumentFile(path, true));
        ASSERT_NE(video, nullptr);
        processFor(0);
        ASSERT_EQ(video->views().size(), 1u);
        view = dynamic_cast<CDynaCapView*>(video->views().front());
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (app->context().measurementResults != nullptr)
            app->context().measurementResults->SetModifiedFlag(false);
        if (video != nullptr) video->SetModifiedFlag(false);
        LineScanWindowFixture::TearDown();
    }

    // The velocity-line tool, the lines drawn with it, and Calculate.
    void calculateAlong(size_t count) {
        view->ActivateFrame();
        processFor(0);
        ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_LINE_TOOL));
        for (size_t i = 0; i < count; ++i)
            video->CurrentList().AddCopy(makeDim<CDimLine>(lines[i]).get());
        ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
    }
    // Plays every line's scan to its end, as the playback timer would.
    void playToTheEnd() {
        for (int tick = 0; tick < 10 * kFrames && view->playing(); ++tick)
            view->OnTimer(DynaCapViewLogic::kPlaybackTimer);
        EXPECT_FALSE(view->playing());
    }
    // Answers the next velocity prompt with answer, keeping what it said.
    void answerVelocity(int answer) {
        script.dialogs.push_back([this, answer](DialogData& data) {
            auto* prompt = dynamic_cast<CResultPromptDlg*>(&data);
            EXPECT_NE(prompt, nullptr);
            if (prompt != nullptr) prompts.push_back(prompt->m_result);
            return answer;
        });
    }
    double cell(int row, int position) const {
        return std::stod(app->context().measurementResults->CellText(row, position));
    }

    std::vector<std::vector<CPoint>> lines;
    std::vector<double> speeds; // px/s along each line
    std::vector<std::string> prompts;
    CDynaCapDoc* video = nullptr;
    CDynaCapView* view = nullptr;
};

// Positions of the table's cells: line 0, diameter 1, velocity 2, flow 3, length 6, av r 7,
// %good 8.
constexpr int kLinePos = 0, kDiameterPos = 1, kVelocityPos = 2, kFlowPos = 3, kCorrelationPos = 7,
              kGoodPos = 8;

} // namespace

TEST_F(VelocityLinesWindow, EachLineGetsItsDiameterAndTheVelocityOfItsScanWithItsSign) {
    answerVelocity(IDOK);
    answerVelocity(IDOK);
    calculateAlong(2);
    auto* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->ownerView, view);
    EXPECT_EQ(view->calcMode(), VideoCalcMode::running);
    EXPECT_TRUE(view->calculationRunning());
    EXPECT_TRUE(view->playing()) << "the first line's scan fills while the sequence plays";
    EXPECT_EQ(view->tools().measuringLine, 0);
    playToTheEnd();
    EXPECT_FALSE(view->calculationRunning());
    ASSERT_EQ(prompts.size(), 2u);
    ASSERT_NE(app->context().measurementResults, nullptr);
    ASSERT_EQ(app->context().measurementResults->RowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prompts[size_t(i)].rfind("line " + std::to_string(i + 1) + " velocity = ", 0), 0u)
            << prompts[size_t(i)];
        EXPECT_EQ(cell(i, kLinePos), i + 1);
        const double diameter = cell(i, kDiameterPos), velocity = cell(i, kVelocityPos);
        std::printf("velocity line %i: %.0f px/s for %.1f (%+.2f %%), diameter %.2f px, %.0f %% good\n",
                    i + 1, velocity, speeds[size_t(i)],
                    100 * (velocity - speeds[size_t(i)]) / speeds[size_t(i)], diameter, cell(i, kGoodPos));
        EXPECT_GT(diameter, 3.0);
        EXPECT_LT(diameter, 20.0);
        EXPECT_NEAR(velocity, speeds[size_t(i)], 0.05 * std::abs(speeds[size_t(i)]));
        // Flow: the section of a round vessel of that diameter times the velocity.
        const double section = 3.14159265 * (diameter / 2) * (diameter / 2);
        EXPECT_NEAR(cell(i, kFlowPos), section * velocity, 0.02 * std::abs(section * velocity) + 1);
        EXPECT_NE(video->CurrentList().GetAt(i)->label.find("/s"), std::string::npos);
    }
    EXPECT_GT(speeds[0], 0.0);
    EXPECT_LT(speeds[1], 0.0) << "the second loop flows back";
    EXPECT_LT(cell(1, kVelocityPos), 0.0);
    EXPECT_TRUE(video->IsModified());
}

TEST_F(VelocityLinesWindow, ARejectedVelocityWaitsForTheMarkedPartOfTheSameLine) {
    answerVelocity(CResultPromptDlg::IDREJECT);
    calculateAlong(1);
    playToTheEnd();
    // Yes to marking another part, then how to do it.
    ASSERT_GE(script.messages.size(), 2u);
    EXPECT_EQ(script.lastMessage(), "Mark good part in linescan, then click on Calculate");
    EXPECT_EQ(view->calcMode(), VideoCalcMode::marked);
    EXPECT_EQ(view->lineIndex(), 0);
    EXPECT_TRUE(view->calculationRunning());
    ASSERT_NE(app->context().measurementResults, nullptr);
    EXPECT_EQ(app->context().measurementResults->RowCount(), 0);

    // The user marks rows of the scan's window; Calculate takes that part for the same line.
    ZlineScanDoc* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    ASSERT_FALSE(scan->views().empty());
    auto* window = dynamic_cast<LiveLineScanView*>(scan->views().front());
    ASSERT_NE(window, nullptr);
    // Rows after the first 1 / smoothing ones, which the live high-pass takes to settle.
    window->logic().SetSelection(25, 45);
    int32_t first = 0, last = 0;
    ASSERT_TRUE(window->VelocitySelection(scan->traces.cbv, &first, &last));
    CResultRecord part;
    fillVelocityRecord(*scan->traces.cbv, scan->traces.correlation, first, last, scan->settings.coeflimit,
                       part);
    CResultRecord whole;
    fillVelocityRecord(*scan->traces.cbv, scan->traces.correlation, 0, 0, scan->settings.coeflimit, whole);
    ASSERT_GT(part.m_values[5], 0.0);
    EXPECT_NE(part.m_values[5], whole.m_values[5]) << "the part is not the whole scan";

    answerVelocity(IDOK);
    view->ActivateFrame();
    processFor(0);
    ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].rfind("line 1 velocity = ", 0), 0u);
    ASSERT_EQ(app->context().measurementResults->RowCount(), 1);
    EXPECT_NEAR(cell(0, kVelocityPos), speeds[0], 0.05 * speeds[0]);
    EXPECT_NEAR(cell(0, kVelocityPos), part.m_values[2], 0.5);
    EXPECT_NEAR(cell(0, kGoodPos), part.m_values[5], 0.05);
    EXPECT_FALSE(view->calculationRunning());
    EXPECT_EQ(view->calcMode(), VideoCalcMode::running);
}

TEST_F(VelocityLinesWindow, WithoutVelocitiesOnlyTheDiametersAreMeasured) {
    video->m_calculateVelocities = 0;
    calculateAlong(2);
    EXPECT_FALSE(view->playing());
    EXPECT_FALSE(view->calculationRunning());
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 0) << "no velocity to offer";
    ASSERT_NE(app->context().measurementResults, nullptr);
    ASSERT_EQ(app->context().measurementResults->RowCount(), 2);
    // What was not measured is an empty cell, not a -1 that reads as a reversed velocity.
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(cell(i, kDiameterPos), 3.0) << i;
        for (int p : {kVelocityPos, kFlowPos, kCorrelationPos, kGoodPos})
            EXPECT_EQ(app->context().measurementResults->CellText(i, p), "") << i << " " << p;
    }
}

// A sequence of fields gives one row a frame, whatever the scan's interlace choice: its scan
// keeps a row for each frame, none overwritten by a later one.
TEST_F(VelocityLinesWindow, ASequenceOfFieldsKeepsARowForEveryFrame) {
    video->m_interlaced = 1;
    answerVelocity(IDOK);
    calculateAlong(1);
    ZlineScanDoc* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    ASSERT_FALSE(scan->lineScanInterlaced());
    EXPECT_EQ(scan->NoPtsToSample, kFrames);
    playToTheEnd();
    ASSERT_NE(scan->traces.scan2D, nullptr);
    const uint32_t rows = scan->traces.scan2D->rowValues->count;
    EXPECT_EQ(int(rows), kFrames);
    int sampled = 0;
    for (uint32_t r = 0; r < rows; ++r)
        sampled += scan->traces.scan2D->rowValues->getValue(r) > 0.0 ? 1 : 0;
    EXPECT_GE(sampled, kFrames - 1) << "every frame's row kept";
    EXPECT_EQ(prompts.size(), 1u);
}

// A sequence already playing when Window > Linescan is chosen: the scan runs from the window's
// opening, keeps the rows the whole sequence gives, and its rows give the cells' speed back.
TEST_F(VelocityLinesWindow, AScanOpenedDuringPlaybackFillsAtOnce) {
    ASSERT_EQ(app->context().liveLineScan, nullptr);
    view->ActivateFrame();
    processFor(0);
    video->CurrentList().AddCopy(makeDim<CDimLine>(lines[0]).get());
    view->tools().currentDim = 0;
    ASSERT_TRUE(frame->SendCommand(ID_MEASURING_LINE));
    ASSERT_TRUE(frame->SendCommand(ID_PLAY));
    ASSERT_TRUE(view->playing());
    for (int tick = 0; tick < 3; ++tick)
        view->OnTimer(DynaCapViewLogic::kPlaybackTimer);

    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_LINESCAN));
    ZlineScanDoc* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->ownerView, view);
    EXPECT_TRUE(view->playing()) << "the playback went on";
    ASSERT_TRUE(scan->running) << "the scan runs with the playback";
    ASSERT_NE(scan->traces.scan2D, nullptr);
    const uint32_t rows = scan->traces.scan2D->rowValues->count;
    EXPECT_EQ(int(rows), scan->NoPtsToSample);
    EXPECT_GE(int(rows), kFrames) << "the scan keeps what the sequence gives";

    playToTheEnd();
    EXPECT_FALSE(scan->running) << "the end of the playback stops the scan";
    int sampled = 0;
    for (uint32_t r = 0; r < rows; ++r)
        sampled += scan->traces.scan2D->rowValues->getValue(r) > 0.0 ? 1 : 0;
    std::printf("scan opened at frame 3 of %i: %i rows sampled\n", kFrames, sampled);
    EXPECT_GE(sampled, kFrames - 4);
    CResultRecord record;
    fillVelocityRecord(*scan->traces.cbv, scan->traces.correlation, 0, 0, scan->settings.coeflimit, record);
    const double velocity = record.m_values[2];
    std::printf("scan opened during playback: %.1f px/s for %.1f (%+.2f %%), %.0f %% accepted\n", velocity,
                speeds[0], 100 * (velocity - speeds[0]) / speeds[0], record.m_values[5]);
    EXPECT_NEAR(velocity, speeds[0], 0.05 * std::abs(speeds[0]));
}

// A recording saved with its velocity lines (measured before or not) and opened again:
// Calculate measures the lines it kept as it measured them when they were drawn, with no tool
// chosen first; one without lines says what to do instead of doing nothing.
TEST_F(VelocityLinesWindow, AReopenedRecordingMeasuresTheLinesItWasSavedWith) {
    const struct {
        size_t count;
        bool measuredBefore;
    } cases[] = {{2, false}, {2, true}, {0, false}};
    for (const auto& c : cases) {
        const size_t count = c.count;
        SCOPED_TRACE(testing::Message() << count << " lines, measured before: " << c.measuredBefore);
        view->ActivateFrame();
        processFor(0);
        ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_LINE_TOOL));
        video->CurrentList().RemoveAll();
        for (size_t i = 0; i < count; ++i)
            video->CurrentList().AddCopy(makeDim<CDimLine>(lines[i]).get());
        prompts.clear();
        if (c.measuredBefore) {
            for (size_t i = 0; i < count; ++i)
                answerVelocity(IDOK);
            ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
            playToTheEnd();
            ASSERT_EQ(prompts.size(), count);
        }
        const std::string path = video->GetPathName();
        ASSERT_TRUE(video->OnSaveDocument(path));
        video->OnCloseDocument();
        processFor(0);
        video = dynamic_cast<CDynaCapDoc*>(app->context().videoTemplate->OpenDocumentFile(path, true));
        ASSERT_NE(video, nullptr);
        processFor(0);
        ASSERT_EQ(video->List(kVelocityLineList).GetCount(), int32_t(count));
        view = dynamic_cast<CDynaCapView*>(video->views().front());
        ASSERT_NE(view, nullptr);
        view->ActivateFrame();
        processFor(0);

        prompts.clear();
        const size_t messages = script.messages.size();
        const int rows =
            app->context().measurementResults != nullptr ? app->context().measurementResults->RowCount() : 0;
        for (size_t i = 0; i < count; ++i)
            answerVelocity(IDOK);
        ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
        playToTheEnd();
        EXPECT_FALSE(view->calculationRunning());
        if (count == 0) {
            ASSERT_EQ(script.messages.size(), messages + 1) << "the user is told why nothing is measured";
            EXPECT_NE(script.lastMessage().find("velocity line tool"), std::string::npos)
                << script.lastMessage();
            continue;
        }
        ASSERT_EQ(prompts.size(), count);
        ASSERT_NE(app->context().measurementResults, nullptr);
        ASSERT_EQ(app->context().measurementResults->RowCount(), rows + int(count));
        for (int i = 0; i < int(count); ++i) {
            EXPECT_EQ(prompts[size_t(i)].rfind("line " + std::to_string(i + 1) + " velocity = ", 0), 0u)
                << prompts[size_t(i)];
            EXPECT_GT(cell(rows + i, kDiameterPos), 3.0) << i;
            EXPECT_NEAR(cell(rows + i, kVelocityPos), speeds[size_t(i)], 0.05 * std::abs(speeds[size_t(i)]))
                << i;
        }
    }
}

// A line across no vessel has nothing measured: it gets no row of values that are not there,
// and the user is told which line was left out and why.
TEST_F(VelocityLinesWindow, ALineAcrossNoVesselIsLeftOutOfTheTableWithItsReason) {
    const std::vector<CPoint> blank = {CPoint(2, 2), CPoint(26, 2)};
    LogCapture log;
    answerVelocity(IDOK);
    view->ActivateFrame();
    processFor(0);
    ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_LINE_TOOL));
    video->CurrentList().AddCopy(makeDim<CDimLine>(blank).get());
    video->CurrentList().AddCopy(makeDim<CDimLine>(lines[0]).get());
    ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
    playToTheEnd();
    EXPECT_FALSE(view->calculationRunning());
    ASSERT_EQ(prompts.size(), 1u);
    ASSERT_NE(app->context().measurementResults, nullptr);
    ASSERT_EQ(app->context().measurementResults->RowCount(), 1) << "only the line that was measured";
    EXPECT_EQ(cell(0, kLinePos), 2);
    EXPECT_GT(cell(0, kDiameterPos), 3.0);
    EXPECT_TRUE(log.contains("line 1: no vessel found across it")) << log.text();
}

// Hough on a short recording (48 frames, as a few seconds of video give): its streaks are
// too few to stand for the scan, so the line gets no Hough velocity, and the prompt and the
// log name the one-line gap that measures it instead of calling the moving scan still or
// naming no gap. Measured again at that gap, the line gets the cells' speed.
TEST_F(VelocityLinesWindow, HoughWithTooFewStreaksNamesTheOneLineGapThatMeasuresTheLine) {
    LogCapture log;
    answerVelocity(IDOK);
    calculateAlong(1);
    ZlineScanDoc* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    scan->settings.dohough = true;
    playToTheEnd();
    ASSERT_EQ(prompts.size(), 1u);
    for (int i = 0; i < scan->segmentCount(); ++i) {
        const double v = SlopeVelocity(scan->segments.at(i));
        std::printf("hough streak %i of the %i-frame recording: %.1f px/s for %.1f (%+.2f %%)\n", i + 1,
                    kFrames, v, speeds[0], 100 * (v - speeds[0]) / speeds[0]);
    }
    EXPECT_LT(scan->segmentCount(), int(kMinHoughSegments));
    // The streaks counted as such: one streak once read "percent good = 1.0 %".
    EXPECT_NE(prompts[0].find("\nHough streaks = " + std::to_string(scan->segmentCount())), std::string::npos)
        << prompts[0];
    EXPECT_EQ(prompts[0].find("percent good"), std::string::npos) << prompts[0];
    EXPECT_EQ(
        prompts[0].rfind("line 1 velocity = below resolution: one line with gap 1 would resolve it\n", 0), 0u)
        << prompts[0];
    EXPECT_TRUE(log.contains("too few for a velocity")) << log.text();
    EXPECT_TRUE(log.contains("the velocity is below resolution: one line with gap 1 would resolve it"))
        << log.text();
    ASSERT_NE(app->context().measurementResults, nullptr);
    ASSERT_EQ(app->context().measurementResults->RowCount(), 1);
    EXPECT_EQ(app->context().measurementResults->CellText(0, kVelocityPos), "") << "no Hough velocity";

    // As the prompt says: the one-line method at gap 1.
    scan->settings.dohough = false;
    scan->settings.gap = 1;
    answerVelocity(IDOK);
    view->ActivateFrame();
    processFor(0);
    ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
    playToTheEnd();
    ASSERT_EQ(prompts.size(), 2u);
    ASSERT_EQ(app->context().measurementResults->RowCount(), 2);
    const double velocity = cell(1, kVelocityPos);
    std::printf("one line, gap 1, on the same recording: %.1f px/s for %.1f (%+.2f %%)\n", velocity,
                speeds[0], 100 * (velocity - speeds[0]) / speeds[0]);
    EXPECT_NEAR(velocity, speeds[0], 0.05 * speeds[0]);
}
