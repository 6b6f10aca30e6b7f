// The instrument input document: the monitor fed by the idle pass from the synthetic source
// and saved as a chart that reopens for review, the rates of the four bandwidths, the buffer
// modes, the settings commands through the scripted user, and the image marker names.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "charts/ChartViewLogicTestSupport.h"
#include "charts/DopplerAccuracySupport.h"
#include "charts/ReviewDoc.h"
#include "charts/Tav1Dlgs.h"
#include "charts/Tav1Doc.h"
#include "charts/Tav1Input.h"
#include "charts/Tav1MonitorTestSupport.h"
#include "charts/Tav1ViewCommands.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "support/ChartCopySaveTestSupport.h"
#include "support/FakeAudioDevice.h"
#include "support/InContext.h"
#include "support/IpcTestSupport.h"

using namespace doppler_accuracy;
using namespace tav1_monitor;

namespace {

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Tav1DocTest : public MonitorFixture {
protected:
    Tav1DocTest() { openMonitor(); }
    uint32_t cbvHead() const { return doc->cbvTrace->head; }
};

} // namespace

// The road of the monitor: the idle pass hands over every buffer, each block adds one velocity
// sample and one spectrum row, the velocities follow the source's true top frequency, and the
// chart saved as ".zz1" reopens as a review chart with the same traces and markers.
TEST_F(Tav1DocTest, MonitorRunFromTheSyntheticSourceIsSavedAndReopensForReview) {
    const Signal signal = kSignals[0];
    doc->threshold = methodThreshold(0, noisePower(noiseRms(signal.snr)));
    EXPECT_EQ(doc->GetTitle(), "TAV1 Input Data (synthetic signal)") << "the title says what stands in";

    doc->RunMonitorView();
    ASSERT_TRUE(doc->running);
    EXPECT_DOUBLE_EQ(doc->slowRate, 23.4375) << "the capture's block rate";
    EXPECT_DOUBLE_EQ(doc->effectiveRate, 12000.0);
    EXPECT_TRUE(doc->LaserOn());
    const int blocks = int(kSeconds / kBufferSeconds);
    runBuffers(blocks);
    EXPECT_EQ(doc->blocksTaken, blocks);
    EXPECT_EQ(int(cbvHead()), blocks);
    EXPECT_NEAR(view->scrolledSeconds, blocks / doc->slowRate, 1e-9);
    doc->StopMonitorView();
    EXPECT_FALSE(doc->running);
    EXPECT_FALSE(doc->LaserOn());

    // Every block's velocity against the truth over the time the block was captured.
    const sound::SyntheticDoppler truth(sourceSettings(), kDeviceRate);
    Capture run;
    run.binHz = doc->binWidth;
    run.nyquist = doc->effectiveRate / 2;
    double worst = 0.0, squares = 0.0;
    for (int b = 0; b < blocks; ++b) {
        const Expected e = expectedFor(0, blockTruth(truth, b), run, signal);
        const double hz = doc->cbvTrace->data->getValue(uint32_t(b));
        // The stored shift is truncated to whole hertz.
        EXPECT_EQ(outside(hz, e.low - 1.0, e.high), 0.0) << "block " << b;
        worst = std::max(worst, std::abs(hz - e.reference));
        squares += (hz - e.reference) * (hz - e.reference);
        const C2DTrace& spectrum = *doc->spectrumTrace;
        EXPECT_DOUBLE_EQ(spectrum.rowValues->getValue(uint32_t(b)), 6000.0) << "the top bin's frequency";
    }
    std::printf("monitor, %d blocks: CBV against the top, rms %.1f Hz, worst %.1f Hz\n", blocks,
                std::sqrt(squares / blocks), worst);
    EXPECT_EQ(doc->spectrumTrace->rowValues->getValue(uint32_t(blocks)), 0.0)
        << "rows not reached stay empty";
    ASSERT_EQ(doc->content.markers.GetCount(), 1);
    const double startX = doc->content.markers.MarkerAt(doc->content.markers.GetHeadPosition())->x;

    const std::string path = dir.file("monitor.zz1");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    InContext<CReviewDoc> review;
    ASSERT_TRUE(review.OnOpenDocument(path));
    ZZTrace* cbv = nullptr;
    C2DTrace* spectrum = nullptr;
    for (intptr_t i = 0; i < review.content.traces.GetSize(); ++i) {
        ZZTrace* t = review.content.TraceAt(i);
        if (t != nullptr && t->name == "CBV") cbv = t;
        if (t != nullptr && t->name == "Doppler spectrum") spectrum = dynamic_cast<C2DTrace*>(t);
    }
    ASSERT_NE(cbv, nullptr);
    ASSERT_NE(spectrum, nullptr);
    EXPECT_DOUBLE_EQ(cbv->yScale, 1.0 / 3420.0) << "shown in mm/s";
    EXPECT_EQ(cbv->head, cbvHead());
    EXPECT_DOUBLE_EQ(review.content.velocityPerHz, 1.0 / 3420.0);
    for (uint32_t i = 0; i < uint32_t(blocks); ++i) {
        ASSERT_EQ(cbv->data->getValue(i), doc->cbvTrace->data->getValue(i)) << i;
        for (uint32_t k = 0; k < 256; k += 17)
            ASSERT_EQ(spectrum->data->getValue(i, k), doc->spectrumTrace->data->getValue(i, k));
    }
    ASSERT_EQ(review.content.markers.GetCount(), 1);
    const CMarker* start = review.content.markers.MarkerAt(review.content.markers.GetHeadPosition());
    EXPECT_EQ(start->label, "start");
    EXPECT_DOUBLE_EQ(start->x, startX);
}

// Saving the monitor writes a new copy each time, filed under the examination chosen last,
// while the monitor stays open.
TEST_F(Tav1DocTest, EverySaveAsksForANewCopyFiledUnderTheCurrentExamination) {
    TwoExaminations exams(app, dir, script);
    doc->RunMonitorView();
    runBuffers(4);
    doc->StopMonitorView();
    expectEveryCopyAskedAndFiledWhereItIsMade(*doc, exams, dir, script);
}

namespace {

// The monitor as it comes: the synthetic source, the threshold and the velocity method at
// their defaults.
class Tav1DefaultsTest : public MonitorFixture {
protected:
    Tav1DefaultsTest() : MonitorFixture(sound::SyntheticDopplerSettings{}) { openMonitor(); }
};

} // namespace

// At the defaults the velocity trace is the top of the band: the shift of nearly every block
// lies within four bins of the source's true top frequency over that block, none far from it,
// and the spectrum shows the band bright under it and the noise dark over it. (It was noise at
// full scale up to the top bin, the velocity pinned near 6 kHz.) The maximum method needs four
// bins in a row over the threshold: a weak bin at the band's top, or the band's leakage over
// its edge between beats, moves a block's result by a few bins more now and then.
TEST_F(Tav1DefaultsTest, VelocityTraceFollowsTheSourceAtTheDefaults) {
    ASSERT_EQ(doc->threshold, 200);
    ASSERT_EQ(userSettingsOf(*doc).doppler, DopplerSettings{});
    doc->RunMonitorView();
    const int blocks = int(10.0 / kBufferSeconds);
    runBuffers(blocks);
    doc->StopMonitorView();
    ASSERT_EQ(int(doc->cbvTrace->head), blocks);

    const sound::SyntheticDoppler truth(sound::SyntheticDopplerSettings{}, kDeviceRate);
    const C2DTrace& spectrum = *doc->spectrumTrace;
    const double bin = doc->binWidth;
    const double near = 4 * bin;
    double worst = 0.0, squares = 0.0, bias = 0.0;
    int within = 0;
    double darkSum = 0.0, bandSum = 0.0;
    int dark = 0, darkSaturated = 0, band = 0, bandOver = 0;
    for (int b = 0; b < blocks; ++b) {
        const Block t = blockTruth(truth, b);
        const double hz = doc->cbvTrace->data->getValue(uint32_t(b));
        // Beyond the top's range over the block; the stored shift is truncated to whole hertz.
        const double error = outside(hz, t.topLow - 1.0, t.topHigh);
        EXPECT_LE(std::abs(error), 3 * near)
            << "block " << b << ": " << hz << " Hz, the top " << t.topLow << ".." << t.topHigh << " Hz";
        within += std::abs(error) <= near;
        worst = std::max(worst, std::abs(error));
        squares += error * error;
        bias += error;
        for (int k = 1; k < doc->fftPoints; ++k) {
            const double level = spectrum.data->getValue(uint32_t(b), uint32_t(k));
            if (k * bin > t.topHigh + near) {
                darkSum += level;
                darkSaturated += level >= spectrum.intensityFullScale;
                ++dark;
            } else if (k * bin < t.topLow - near) {
                bandSum += level;
                bandOver += level > doc->threshold;
                ++band;
            }
        }
    }
    const double rms = std::sqrt(squares / blocks);
    std::printf("monitor at the defaults, %d blocks (%.1f s), bins of %.1f Hz: CBV beyond the true top: "
                "mean %.1f, rms %.1f, worst %.1f Hz (%.4f mm/s); %.1f %% of the blocks within 4 bins\n",
                blocks, blocks * kBufferSeconds, bin, bias / blocks, rms, worst,
                worst * doc->content.velocityPerHz, 100.0 * within / blocks);
    std::printf("  spectrum: noise over the top %.1f on average, %.2f %% at full scale; the band under it "
                "%.0f on average, %.1f %% over the threshold\n",
                darkSum / dark, 100.0 * darkSaturated / dark, bandSum / band, 100.0 * bandOver / band);
    EXPECT_LE(rms, 2 * bin);
    EXPECT_GE(within, 0.97 * blocks);
    EXPECT_LT(darkSum / dark, 0.1 * spectrum.intensityFullScale) << "the noise shows dark";
    EXPECT_LT(darkSaturated, dark / 1000) << "hardly a noise bin at full scale";
    EXPECT_GT(bandOver, 0.9 * band) << "the band stands over the threshold";
}

// The monitor's time ruler counts the seconds since the run began: ten seconds into a run its
// right edge reads ten seconds and the run's "start" marker 0, and so does the x read-out
// after the stop; a new run counts from 0 again. Before the first run it reads the empty
// ring's own times. (It read the ring's positions, 440..512 s, whatever the time.)
TEST_F(Tav1DocTest, TimeRulerCountsTheSecondsSinceTheRunBegan) {
    const ChartViewLogic& logic = view->logic;
    const auto secondsAt = [&](double x) {
        return (tav1TimeRulerOrigin(*doc, logic, logic.scrollOrigin) + x) * logic.secondsPerPixel;
    };
    const auto markerX = [&](int i) {
        POSITION pos = doc->content.markers.GetHeadPosition();
        for (int k = 0; k < i; ++k)
            doc->content.markers.GetNext(pos);
        return doc->content.markers.MarkerAt(pos)->x / logic.secondsPerPixel - logic.scrollOrigin;
    };
    EXPECT_EQ(tav1TimeRulerOrigin(*doc, logic, logic.scrollOrigin), logic.scrollOrigin) << "before a run";
    doc->RunMonitorView();
    const double spp = logic.secondsPerPixel;
    EXPECT_NEAR(secondsAt(logic.chartWidth()), 0.0, spp) << "the run begins at the right edge";
    const int blocks = int(10.0 / kBufferSeconds);
    runBuffers(blocks);
    const double seconds = blocks / doc->slowRate;
    std::printf("after %.2f s the ruler reads %.2f .. %.2f s, the start marker %.3f s\n", seconds,
                secondsAt(0), secondsAt(logic.chartWidth()), secondsAt(markerX(0)));
    EXPECT_NEAR(secondsAt(logic.chartWidth()), seconds, spp);
    EXPECT_NEAR(secondsAt(0), seconds - logic.chartWidth() * spp, spp);
    EXPECT_NEAR(secondsAt(markerX(0)), 0.0, spp);
    doc->StopMonitorView();
    view->logic.cursorX = logic.chartWidth();
    double readOut = -1.0;
    ASSERT_EQ(std::sscanf(tav1XStatus(*doc, logic).c_str(), "x = %lf", &readOut), 1);
    EXPECT_NEAR(readOut, seconds, spp) << "the read-out at the right edge";

    doc->RunMonitorView();
    runBuffers(5);
    // The restarted source may still be filling its first buffer at the first pass.
    const double again = (int(cbvHead()) - blocks) / doc->slowRate;
    EXPECT_GT(again, 0.0);
    EXPECT_NEAR(secondsAt(logic.chartWidth()), again, spp) << "the second run from 0";
    EXPECT_NEAR(secondsAt(markerX(1)), 0.0, spp) << "at its own start marker";
    EXPECT_NEAR(secondsAt(markerX(0)), -seconds, spp) << "the first run before it";
    doc->StopMonitorView();
}

// One time base: the monitor scrolls, labels and marks by the intervals its samples really
// have (it used to keep the scale of the rate before the capture's, so the "start" mark and
// the labels lay 17 % beyond the data), and the saved chart reopens at the recording with
// the same times, not at the empty part of the ring before it.
TEST_F(Tav1DocTest, TheReopenedChartShowsTheRecordingAtTheMonitorsTimes) {
    ASSERT_NE(doc->slowRate, 23.4375) << "the document starts from its stored rate, not the capture's";
    doc->RunMonitorView();
    const int blocks = 200;
    runBuffers(blocks);
    doc->StopMonitorView();
    const ZZTrace& cbv = *doc->cbvTrace;
    const double ringEnd = cbv.data->count * cbv.sampleInterval;
    const double firstRecorded = ringEnd - blocks * cbv.sampleInterval;
    ASSERT_EQ(doc->content.markers.GetCount(), 1);
    const CMarker& start = *doc->content.markers.MarkerAt(doc->content.markers.GetHeadPosition());
    EXPECT_NEAR(start.x, firstRecorded, 2 * view->logic.secondsPerPixel)
        << "the run begins at its first sample";
    // The monitor's time ruler: the right edge is the ring's end.
    const CScreenTrace& shown = *view->logic.screenTraces.at(0);
    EXPECT_NEAR(shown.lastPixel * view->logic.secondsPerPixel, ringEnd, view->logic.secondsPerPixel);
    EXPECT_EQ(view->timeRulerOrigin, view->logic.scrollOrigin);
    EXPECT_DOUBLE_EQ(view->timeRulerScale, view->logic.secondsPerPixel);

    const std::string path = dir.file("monitor.zz1");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    InContext<CReviewDoc> review;
    review.m_bAutoDelete = false;
    ASSERT_TRUE(review.OnOpenDocument(path));
    LogicView reviewView(review, 600, 300);
    review.UpdateAllViews(nullptr);
    const ChartViewLogic& opened = reviewView.logic;
    const double left = opened.scrollOrigin * opened.secondsPerPixel;
    const double right = (opened.scrollOrigin + opened.chartWidth()) * opened.secondsPerPixel;
    EXPECT_LE(left, firstRecorded + opened.secondsPerPixel) << "the recording's first sample is shown";
    EXPECT_GE(right, ringEnd - opened.secondsPerPixel) << "and so is its last";
    EXPECT_EQ(reviewView.timeRulerOrigin, opened.scrollOrigin);
    const CMarker& reopened = *review.content.markers.MarkerAt(review.content.markers.GetHeadPosition());
    EXPECT_DOUBLE_EQ(reopened.x, start.x) << "the same time in both";
}

// The four bandwidths give the capture's rates; the index stays within the table.
TEST_F(Tav1DocTest, BandwidthSetsTheRateAndTheBinWidth) {
    struct Case {
        int index;
        int expectIndex;
        double rate;
    };
    const Case cases[] = {{0, 0, 12000.0}, {1, 1, 24000.0}, {2, 2, 48000.0},
                          {3, 3, 96000.0}, {4, 3, 96000.0}, {-1, 0, 12000.0}};
    for (const Case& c : cases) {
        doc->SetBandwidth(c.index);
        EXPECT_EQ(doc->bandwidthIndex, c.expectIndex) << c.index;
        EXPECT_DOUBLE_EQ(doc->effectiveRate, c.rate) << c.index;
        EXPECT_DOUBLE_EQ(doc->binWidth, c.rate / 512) << c.index;
    }
    EXPECT_FALSE(doc->SetBandwidth(0)) << "already there";
    EXPECT_TRUE(doc->ChangeBandwidth(+1));
    EXPECT_FALSE(doc->ChangeBandwidth(+5) && doc->ChangeBandwidth(+1)) << "held at the top";
    EXPECT_EQ(tav1BandwidthStatus(*doc), "BW=50.00kHz");
}

// Bandwidth down at the bottom changes nothing; a change halves or doubles the CBV trace's
// full scale on screen, and the active trace stays what it was.
TEST_F(Tav1DocTest, BandwidthCommandsScaleTheVelocityTrace) {
    ChartViewLogic& l = view->logic;
    l.SetActiveTrace(doc->spectrumTrace);
    CScreenTrace* cbv = l.screenTraces.Lookup(doc->cbvTrace);
    ASSERT_NE(cbv, nullptr);
    const double scale = cbv->unitsPerPixel;
    EXPECT_FALSE(tav1ChangeBandwidth(*doc, l, -1));
    EXPECT_DOUBLE_EQ(cbv->unitsPerPixel, scale);
    EXPECT_TRUE(tav1ChangeBandwidth(*doc, l, +1));
    EXPECT_DOUBLE_EQ(cbv->unitsPerPixel, 2 * scale);
    EXPECT_TRUE(tav1ChangeBandwidth(*doc, l, -1));
    EXPECT_DOUBLE_EQ(cbv->unitsPerPixel, scale);
    EXPECT_EQ(l.activeTrace, doc->spectrumTrace);
}

// Stop modes stop at the block limit; the circular mode wraps the counter and goes on. Markers
// move back by one block's time with every block.
TEST_F(Tav1DocTest, BufferModesAndMarkerShift) {
    doc->tavnpts = 10;
    ASSERT_TRUE(doc->makeCbvTrace(10));
    doc->ApplyBufferMode(Ctav1Doc::kStopOnCbv);
    EXPECT_EQ(doc->NoPtsToSample, 10);
    doc->RunMonitorView();
    const double start = doc->content.markers.MarkerAt(doc->content.markers.GetHeadPosition())->x;
    runBuffers(4);
    EXPECT_NEAR(doc->content.markers.MarkerAt(doc->content.markers.GetHeadPosition())->x,
                start - 4 / doc->slowRate, 1e-9);
    runBuffers(6);
    EXPECT_FALSE(doc->running) << "stopped with the CBV buffer full";
    EXPECT_EQ(doc->fillPosition, 0);

    doc->ApplyBufferMode(Ctav1Doc::kCircular);
    doc->RunMonitorView();
    runBuffers(25);
    EXPECT_TRUE(doc->running);
    // The restarted source may still be filling its first buffer at the first pass.
    ASSERT_GE(doc->blocksTaken, 20);
    EXPECT_EQ(doc->fillPosition, doc->blocksTaken % 10) << "the counter wraps at the limit";
    EXPECT_EQ(doc->cbvTrace->head, uint32_t(doc->blocksTaken % 10)) << "the ring keeps the newest ten";
    EXPECT_EQ(doc->spectrumTrace->data->count, 12000u) << "the limit resizes nothing";
    doc->StopMonitorView();

    // A mode whose trace is missing is circular.
    doc->ApplyBufferMode(Ctav1Doc::kStopOnRaw);
    EXPECT_EQ(doc->bufferMode, Ctav1Doc::kCircular);
}

// Without the CBV buffer the spectrum still records, and its smoothed value stays as it was.
TEST_F(Tav1DocTest, WithoutTheVelocityBufferTheSpectrumStillRecords) {
    doc->DeleteTrace(doc->cbvTrace, false);
    doc->cbvTrace = nullptr;
    doc->ApplyBufferMode(Ctav1Doc::kCircular);
    doc->RunMonitorView();
    runBuffers(3);
    EXPECT_EQ(doc->spectrumTrace->head, 3u);
    EXPECT_EQ(doc->spectrumTrace->smoothedLevel, 0.0);
    EXPECT_GT(doc->spectrumTrace->data->getValue(1, 5), 0.0) << "the band's power in the second row";
}

// The capture pushes each finished block to the monitor document itself: no idle pass and no
// buffer of the shell's in between. A stopped monitor takes none, and a document that went
// is no longer the capture's subscriber.
TEST_F(Tav1DocTest, TheCaptureHandsEachBlockToTheMonitorItself) {
    const auto bufferFilled = [this] {
        ++m_buffers;
        now = (m_buffers * double(sound::Ctav1::kFramesPerBuffer) + 0.5) / kDeviceRate;
    };
    doc->RunMonitorView();
    ASSERT_TRUE(doc->running);
    EXPECT_FALSE(app.context().tav1->deliverBlock()) << "no buffer filled yet";
    for (uint32_t b = 1; b <= 3; ++b) {
        bufferFilled();
        EXPECT_TRUE(app.context().tav1->deliverBlock());
        EXPECT_EQ(cbvHead(), b);
        EXPECT_EQ(doc->spectrumTrace->head, b);
    }
    EXPECT_EQ(doc->blocksTaken, 3);
    doc->StopMonitorView();
    const uint32_t stoppedAt = cbvHead();
    bufferFilled();
    app.context().tav1->deliverBlock();
    EXPECT_EQ(cbvHead(), stoppedAt) << "a stopped monitor records nothing";

    doc->RunMonitorView();
    view.reset();
    doc.reset();
    bufferFilled();
    EXPECT_FALSE(app.context().tav1->deliverBlock()) << "nobody subscribed: the block waits";
}

// The idle pass's block is 512 samples; a block too short for 2N, or a count of 0, adds
// nothing; a count above one repeats the block, at most 100 times.
TEST_F(Tav1DocTest, BlockCountsAndShortBlocks) {
    doc->ApplyBufferMode(Ctav1Doc::kCircular);
    doc->RunMonitorView();
    std::vector<int16_t> block(512, 100);
    const double aux[7] = {};
    doc->ProcessInputBlock(DopplerSettings{}, block.data(), 511, 1, aux, 7);
    doc->ProcessInputBlock(DopplerSettings{}, block.data(), 512, 0, aux, 7);
    EXPECT_EQ(cbvHead(), 0u);
    EXPECT_TRUE(log.contains("too short"));
    doc->ProcessInputBlock(DopplerSettings{}, block.data(), 512, 3, aux, 7);
    EXPECT_EQ(cbvHead(), 3u);
    doc->ProcessInputBlock(DopplerSettings{}, block.data(), 512, 1000, aux, 7);
    EXPECT_EQ(cbvHead(), 103u);
    doc->StopMonitorView();
}

// The save the input settings offer before they rebuild is a copy like every other save of
// the monitor: asked for, filed under the examination chosen since, the monitor left without
// a name.
TEST_F(Tav1DocTest, InputSettingsSaveFirstWritesACopyFiledUnderTheCurrentExamination) {
    TwoExaminations exams(app, dir, script);
    ASSERT_TRUE(exams.open);
    doc->RunMonitorView();
    runBuffers(4);
    doc->StopMonitorView();
    script.saveFileAnswers.push_back(exams.path(12, "first.zz1"));
    script.answers.push_back(IDNO); // not opened
    doc->OnFileSave();
    exams.choose(13);
    doc->SetModifiedFlag();
    script.answerDialog<CInputSettingsDlg>([](CInputSettingsDlg& d) {
        d.duration[CInputSettingsDlg::kCbv] = {0, 10, 0};
    });
    script.answers.push_back(IDYES);                                // save changes first
    script.saveFileAnswers.push_back(exams.path(13, "before.zz1")); // its name
    doc->OnInputSettings();
    ASSERT_EQ(script.saveFileSpecs.size(), 2u) << "the copy's name is asked for";
    EXPECT_EQ(std::filesystem::path(script.saveFileSpecs[1].initialPath).parent_path().filename(),
              "CD_2-right");
    EXPECT_TRUE(dir.exists("data/CD_2-right/before.zz1"));
    EXPECT_EQ(exams.rows(),
              (std::vector<std::pair<int, std::string>>{{12, "first.zz1"}, {13, "before.zz1"}}));
    EXPECT_TRUE(doc->GetPathName().empty()) << "the monitor takes no name from its copy";
    EXPECT_EQ(doc->flags, uint32_t(ZchartDoc::kNoCutPaste | ZchartDoc::kSaveWritesCopy)) << "flags back";
}

// Input settings through the scripted user: unchanged values rebuild nothing; a new duration
// asks to save first and rebuilds; N follows the spectrum; the raw buffer comes and goes; a
// rate other than the block rate only scales the lengths.
TEST_F(Tav1DocTest, InputSettingsRebuildOnlyWhatChanged) {
    doc->slowRate = 20.0;
    ZZTrace* const cbv = doc->cbvTrace;
    C2DTrace* const spectrum = doc->spectrumTrace;
    script.acceptDialog<CInputSettingsDlg>();
    doc->OnInputSettings();
    EXPECT_EQ(doc->cbvTrace, cbv);
    EXPECT_EQ(doc->spectrumTrace, spectrum);
    EXPECT_EQ(doc->flags, uint32_t(ZchartDoc::kNoCutPaste | ZchartDoc::kSaveWritesCopy)) << "flags back";

    // 10 minutes of CBV, 64 points, raw for 5 s; the document was changed, so it asks first.
    doc->SetModifiedFlag();
    script.answerDialog<CInputSettingsDlg>([](CInputSettingsDlg& d) {
        d.duration[CInputSettingsDlg::kCbv] = {0, 10, 0};
        d.fft256 = false;
        d.enabled[CInputSettingsDlg::kRaw] = true;
        d.duration[CInputSettingsDlg::kRaw] = {0, 0, 5};
        d.bufferMode = Ctav1Doc::kStopOnRaw;
    });
    script.answers.push_back(IDNO);
    doc->OnInputSettings();
    EXPECT_EQ(script.messages.size(), 1u) << "one question for the command";
    EXPECT_EQ(doc->fftPoints, 64);
    EXPECT_EQ(doc->work->count, 128u);
    ASSERT_NE(doc->spectrumTrace, nullptr);
    EXPECT_EQ(doc->spectrumTrace->data->width, 64);
    EXPECT_DOUBLE_EQ(doc->spectrumTrace->intensityFullScale, 256.0 * 256 / 64) << "N x full scale kept";
    EXPECT_EQ(doc->cbvTrace->data->count, 12000u);
    ASSERT_NE(doc->rawTrace, nullptr);
    EXPECT_EQ(doc->rawTrace->data->count, 100u * 128);
    EXPECT_EQ(doc->bufferMode, Ctav1Doc::kStopOnRaw);
    EXPECT_EQ(doc->NoPtsToSample, 100);
    EXPECT_EQ(theProfile.GetInt("Ctav1Doc", "rawnpts", 0), 100);

    // Raw off deletes it; on again with the same duration makes a new, empty one.
    script.answerDialog<CInputSettingsDlg>(
        [](CInputSettingsDlg& d) { d.enabled[CInputSettingsDlg::kRaw] = false; });
    script.answers.push_back(IDNO);
    doc->OnInputSettings();
    EXPECT_EQ(doc->rawTrace, nullptr);
    EXPECT_FALSE(doc->rawenabled);
    EXPECT_EQ(doc->bufferMode, Ctav1Doc::kCircular) << "its stop mode has no trace left";
    script.answerDialog<CInputSettingsDlg>([](CInputSettingsDlg& d) {
        d.enabled[CInputSettingsDlg::kRaw] = true;
        d.duration[CInputSettingsDlg::kRaw] = {0, 0, 5};
    });
    script.answers.push_back(IDNO);
    doc->OnInputSettings();
    ASSERT_NE(doc->rawTrace, nullptr);
    EXPECT_EQ(doc->rawTrace->data->count, 100u * 128);

    // A rate of 40 doubles the lengths; the slow rate is the block rate again afterwards.
    script.answerDialog<CInputSettingsDlg>([](CInputSettingsDlg& d) { d.rate = 40.0; });
    script.answers.push_back(IDNO);
    doc->OnInputSettings();
    EXPECT_EQ(doc->cbvTrace->data->count, 24000u);
    EXPECT_DOUBLE_EQ(doc->slowRate, 23.4375);
    EXPECT_DOUBLE_EQ(doc->cbvTrace->sampleInterval, 1 / 23.4375);
    EXPECT_DOUBLE_EQ(doc->rawTrace->sampleInterval, 1 / (23.4375 * 128));
}

// Cancel in the save question ends the command with N still matching the spectrum rows.
TEST_F(Tav1DocTest, InputSettingsCancelledKeepsNWithTheSpectrum) {
    doc->SetModifiedFlag();
    script.answerDialog<CInputSettingsDlg>([](CInputSettingsDlg& d) { d.fft256 = false; });
    script.answers.push_back(IDCANCEL);
    doc->OnInputSettings();
    EXPECT_EQ(doc->fftPoints, 256);
    EXPECT_EQ(doc->spectrumTrace->data->width, 256);
    EXPECT_EQ(doc->work->count, 512u);
    EXPECT_EQ(doc->flags, uint32_t(ZchartDoc::kNoCutPaste | ZchartDoc::kSaveWritesCopy));
}

TEST_F(Tav1DocTest, InputSettingsDialogFigures) {
    CInputSettingsDlg d;
    d.rate = 20.0;
    d.duration = {HmsDuration{0, 10, 0}, HmsDuration{0, 10, 0}, HmsDuration{0, 0, 5}};
    EXPECT_EQ(d.memoryText(CInputSettingsDlg::kCbv), "23 kBytes");
    EXPECT_EQ(d.memoryText(CInputSettingsDlg::kSpectrum), "6000 kBytes");
    EXPECT_EQ(d.memoryText(CInputSettingsDlg::kRaw), "100 kBytes");
    struct Case {
        double seconds;
        int h, m, s;
    };
    for (const Case& c :
         {Case{600.5, 0, 10, 0}, Case{600.51, 0, 10, 1}, Case{3661.0, 1, 1, 1}, Case{-2, 0, 0, 0}}) {
        const HmsDuration hms = HmsDuration::fromSeconds(c.seconds);
        EXPECT_EQ(hms.hours * 10000 + hms.minutes * 100 + hms.seconds, c.h * 10000 + c.m * 100 + c.s)
            << c.seconds;
    }
    d.enabled = {true, true, true};
    EXPECT_FALSE(d.validate().has_value());
    d.duration[CInputSettingsDlg::kRaw] = {1000, 0, 0};
    EXPECT_TRUE(d.validate().has_value()) << "a raw buffer of gigabytes is refused";
    d.duration[CInputSettingsDlg::kRaw] = {0, 0, 5};
    d.rate = 0.0;
    EXPECT_TRUE(d.validate().has_value());
}

// Two auxiliary inputs switched on: added with the longest trace's duration, numberofchannels
// 3 written and the capture opened again; switched off: out of the chart, one sample.
TEST_F(Tav1DocTest, AuxiliaryInputsReopenTheCapture) {
    script.answerDialog<CAuxInputsDlg>([](CAuxInputsDlg& d) {
        EXPECT_EQ(d.names[2], "IP2");
        d.checked[0] = d.checked[2] = true;
    });
    const size_t opened = occurrences(log.text(), "TAV1::init() [SC]\n");
    doc->OnAuxInputs();
    EXPECT_EQ(theProfile.GetInt("TAVcalcs", "numberofchannels", 0), 3);
    EXPECT_EQ(occurrences(log.text(), "TAV1::init() [SC]\n"), opened + 1);
    EXPECT_TRUE(app.context().tav1->isOpen());
    ASSERT_GE(doc->content.traces.IndexOf(doc->auxTraces[2]), 0);
    EXPECT_EQ(doc->auxTraces[2]->data->count, 12000u) << "as long as the CBV buffer";

    doc->ApplyBufferMode(Ctav1Doc::kCircular);
    doc->RunMonitorView();
    std::vector<int16_t> block(512, 0);
    const double aux[7] = {1, 2, 3, 4, 5, 6, 7};
    doc->ProcessInputBlock(DopplerSettings{}, block.data(), 512, 1, aux, 7);
    EXPECT_EQ(doc->auxTraces[2]->data->getValue(0), 3.0);
    EXPECT_EQ(doc->auxTraces[1]->data->count, 1u) << "switched off: nothing recorded";
    doc->StopMonitorView();

    script.answerDialog<CAuxInputsDlg>([](CAuxInputsDlg& d) { d.checked[2] = false; });
    doc->OnAuxInputs();
    EXPECT_LT(doc->content.traces.IndexOf(doc->auxTraces[2]), 0);
    EXPECT_EQ(doc->auxTraces[2]->data->count, 1u);
    EXPECT_EQ(theProfile.GetInt("TAVcalcs", "numberofchannels", 0), 2);
}

TEST_F(Tav1DocTest, InputChannelFromTheTable) {
    script.answerDialog<CInputChannelDlg>([](CInputChannelDlg& d) {
        EXPECT_EQ(d.choice, 0);
        d.choice = 2;
    });
    doc->OnInputChannel();
    EXPECT_EQ(doc->inputChannel, 4);
    EXPECT_EQ(tav1Input.capture()->inputChannel, 4);
    script.answerDialog<CInputChannelDlg>([](CInputChannelDlg& d) { EXPECT_EQ(d.choice, 2); });
    doc->OnInputChannel();
}

// Hardware settings while the monitor runs: the capture is opened again and keeps delivering
// (it used to stay stopped with the monitor waiting for blocks). The address goes to the
// hardware file.
TEST_F(Tav1DocTest, HardwareSettingsWhileRunningRestartTheCapture) {
    doc->ApplyBufferMode(Ctav1Doc::kCircular);
    doc->SetBandwidth(2);
    doc->RunMonitorView();
    runBuffers(3);
    EXPECT_EQ(cbvHead(), 3u);
    script.answerDialog<CHardwareSettingsDlg>([](CHardwareSettingsDlg& d) {
        EXPECT_EQ(d.address, 0x300) << "the address the input was given";
        d.address = 0x310;
        d.alwaysResetFifo = false;
    });
    doc->OnHardwareSettings();
    EXPECT_EQ(theHardwareProfile.GetInt("tav1", "address", 0), 0x310);
    EXPECT_EQ(tav1Input.capture()->alwaysResetFifo, 0);
    ASSERT_TRUE(doc->running);
    EXPECT_DOUBLE_EQ(tav1Input.capture()->effectiveRate, 48000.0) << "the monitor's bandwidth again";
    EXPECT_EQ(tav1Input.capture()->skip, 2);
    runBuffers(3);
    EXPECT_GT(cbvHead(), 3u) << "blocks come again";
    doc->StopMonitorView();
}

// When the input does not open again, the monitor stops and the user is told.
TEST_F(Tav1DocTest, HardwareSettingsWithoutTheInputStopTheMonitor) {
    auto device = std::make_unique<sound::FakeAudioDevice>();
    sound::FakeAudioDevice* fake = device.get();
    view.reset();
    doc.reset();
    tav1Input.useDevice(std::move(device));
    ASSERT_TRUE(app.context().tav1->init(1));
    doc = std::make_unique<InContext<TestTav1Doc>>(app.context());
    ASSERT_TRUE(doc->OnNewDocument());
    view = std::make_unique<MonitorView>(*doc);
    doc->RunMonitorView();
    ASSERT_TRUE(doc->running);
    fake->noDevice = true;
    script.acceptDialog<CHardwareSettingsDlg>();
    doc->OnHardwareSettings();
    EXPECT_FALSE(doc->running);
    EXPECT_TRUE(script.shown("TAV1interface board not detected"));
}

// Image markers made within one second get names of their own; without a main window to take
// the image no marker is added.
TEST_F(Tav1DocTest, ImageMarkerNamesAreUnique) {
    EXPECT_EQ(doc->ImageMarkerName(0x5f5e100), "5f5e100");
    for (const char* name : {"5f5e100", "5f5e100_2"}) {
        auto* marker = new CImageMarker;
        marker->name = name;
        ASSERT_TRUE(doc->AddMarker(marker));
        EXPECT_NE(doc->ImageMarkerName(0x5f5e100), name);
    }
    EXPECT_EQ(doc->ImageMarkerName(0x5f5e100), "5f5e100_3");
    EXPECT_EQ(doc->ImageMarkerName(0x5f5e101), "5f5e101");

    view->logic.SetActiveTrace(doc->cbvTrace);
    const int count = int(doc->content.markers.GetCount());
    // A folder of its own, so a program running for this user is not the main window found.
    ipctest::RuntimeDir runtime;
    runtime.makeFolder();
    EXPECT_EQ(tav1SaveImageMarker(*doc, view->logic, view.get(), 0x5f5e100), nullptr);
    EXPECT_EQ(int(doc->content.markers.GetCount()), count);
}

TEST_F(Tav1DocTest, ThresholdButtonsStepByFivePercentOfTheFullScale) {
    struct Case {
        int from;
        bool up;
        int to;
    };
    // Full scale 256: a step is 12.8.
    const Case cases[] = {{200, true, 212}, {250, true, 262}, {256, true, 256}, {200, false, 187},
                          {13, false, 0},   {12, false, 12},  {-3, false, -3}};
    for (const Case& c : cases) {
        doc->threshold = c.from;
        c.up ? doc->OnThresholdUp() : doc->OnThresholdDown();
        EXPECT_EQ(doc->threshold, c.to) << c.from << (c.up ? " up" : " down");
    }
}

TEST_F(Tav1DocTest, OneDocumentOnly) {
    InContext<TestTav1Doc> second;
    EXPECT_FALSE(second.OnNewDocument());
    EXPECT_EQ(app.context().tav1Doc, doc.get());
}

// The settings of section "Ctav1Doc": the slow rate read as a whole number; a spectrum size
// that does not fit the block becomes one that does.
TEST_F(Tav1DocTest, SettingsRoundTripAndUsableSpectrumSize) {
    theProfile.WriteString("Ctav1Doc", "SlowSampleRate", "25.75");
    theProfile.WriteInt("Ctav1Doc", "Bandwidthi", 9);
    theProfile.WriteInt("Ctav1Doc", "tavnpts", 500);
    theProfile.WriteInt("commontavdoc", "fftpoints", 1024);
    doc->LoadSettings();
    EXPECT_DOUBLE_EQ(doc->slowRate, 25.0);
    EXPECT_EQ(doc->bandwidthIndex, 3);
    EXPECT_EQ(doc->tavnpts, 500);
    EXPECT_EQ(doc->fftPoints, 256) << "a block holds 512 samples";
    theProfile.WriteInt("commontavdoc", "fftpoints", 16);
    doc->LoadSettings();
    EXPECT_EQ(doc->fftPoints, 64);
    // A buffer length from the settings file takes no more than the dialog allows.
    theProfile.WriteInt("commontavdoc", "fftpoints", 256);
    theProfile.WriteInt("Ctav1Doc", "tavnpts", INT32_MAX);
    theProfile.WriteInt("Ctav1Doc", "dopnpts", 1073741823);
    doc->LoadSettings();
    EXPECT_EQ(doc->tavnpts, 536870912);
    EXPECT_EQ(doc->dopnpts, 2097152);
    doc->slowRate = 23.4375;
    doc->SaveSettings();
    EXPECT_EQ(theProfile.GetString("Ctav1Doc", "SlowSampleRate", ""), "23.437500");
}

// The chart section's NoPtsToSample belongs to every chart: the monitor's block limit is its
// buffer's length, or it would stop after another chart's count of blocks.
TEST_F(Tav1DocTest, BlockLimitFollowsTheBuffer) {
    view.reset();
    doc.reset();
    theProfile.WriteInt("chartdoc", "NoPtsToSample", 500);
    theProfile.WriteInt("Ctav1Doc", "tavnpts", 800);
    doc = std::make_unique<InContext<TestTav1Doc>>(app.context());
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->bufferMode, Ctav1Doc::kStopOnCbv);
    EXPECT_EQ(doc->NoPtsToSample, 800);
    EXPECT_EQ(doc->spectrumTrace->data->count, 12000u);
}
