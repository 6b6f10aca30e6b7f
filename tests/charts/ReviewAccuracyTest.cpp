// Two roads to the same velocities: the instrument monitor computes a spectrum row and a
// velocity from each block of the synthetic Doppler source and keeps the raw samples; the
// review, on the saved chart, recomputes the spectrum from those raw samples and the
// velocities from that spectrum. The rows must agree exactly, the velocities within their
// rounding, and both must follow the source's known top frequency.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "charts/ChartViewLogicTestSupport.h"
#include "charts/DopplerAccuracySupport.h"
#include "charts/ReviewCalculations.h"
#include "charts/ReviewCommands.h"
#include "charts/ReviewDoc.h"
#include "charts/Tav1Doc.h"
#include "charts/Tav1Input.h"
#include "charts/Tav1MonitorTestSupport.h"
#include "charts/ZchartDocDialogs.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/VantrelApp.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "support/InContext.h"

using namespace doppler_accuracy;
using namespace tav1_monitor;

namespace {

constexpr int kRows = 64;

class TestReviewDoc : public CReviewDoc {
public:
    TestReviewDoc() { m_bAutoDelete = false; }
};

ZZTrace* named(ZchartDoc& doc, const std::string& name) {
    for (intptr_t i = 0; i < doc.content.traces.GetSize(); ++i)
        if (ZZTrace* t = doc.content.TraceAt(i); t != nullptr && t->name == name) return t;
    return nullptr;
}

class ReviewAccuracy : public MonitorFixture {
protected:
    ReviewAccuracy() {
        // A velocity, a spectrum and a raw buffer of kRows blocks each: the run fills them once.
        theProfile.WriteInt("Ctav1Doc", "rawenabled", 1);
        for (const char* key : {"tavnpts", "dopnpts", "rawnpts"})
            theProfile.WriteInt("Ctav1Doc", key, kRows);
        openMonitor();
    }
};

} // namespace

TEST_F(ReviewAccuracy, RecalculatedSpectrumAndVelocitiesReproduceTheMonitorsAndFollowTheSource) {
    const Signal signal = kSignals[0];
    doc->threshold = methodThreshold(0, noisePower(noiseRms(signal.snr)));
    ASSERT_NE(doc->rawTrace, nullptr);
    ASSERT_EQ(doc->rawTrace->data->count, uint32_t(kRows * 512));
    doc->RunMonitorView();
    ASSERT_TRUE(doc->running);
    runBuffers(kRows + 4);
    EXPECT_FALSE(doc->running) << "the velocity buffer is full";
    const std::string path = dir.file("recording.zz1");
    ASSERT_TRUE(doc->OnSaveDocument(path));

    InContext<TestReviewDoc> review;
    ASSERT_TRUE(review.OnOpenDocument(path));
    review.threshold = doc->threshold;
    LogicView reviewView(review, 600, 300);
    review.UpdateAllViews(nullptr);
    ZZTrace* raw = named(review, "raw");
    auto* spectrum = dynamic_cast<C2DTrace*>(named(review, "Doppler spectrum"));
    ZZTrace* monitorCbv = named(review, "CBV");
    ASSERT_TRUE(raw != nullptr && spectrum != nullptr && monitorCbv != nullptr);
    ASSERT_EQ(spectrum->data->count, uint32_t(kRows));
    const std::unique_ptr<ZZTrace> recorded(spectrum->clone());
    spectrum->data->fill(0.0);
    for (uint32_t r = 0; r < uint32_t(kRows); ++r)
        spectrum->rowValues->set(r, 0.0);

    // Recalculate Doppler shift from the raw trace into the emptied spectrum.
    reviewView.logic.SetActiveTrace(raw);
    script.answerDialog<CSelectTraceDlg>(
        [&](CSelectTraceDlg& d) { d.m_selected = int(review.content.traces.IndexOf(spectrum)); });
    ASSERT_TRUE(review::RecalculateDopplerShift(reviewView.logic, review));
    int differentBins = 0;
    for (uint32_t r = 0; r < uint32_t(kRows); ++r) {
        EXPECT_DOUBLE_EQ(spectrum->rowValues->getValue(r), 6000.0) << r;
        for (uint32_t k = 0; k < 256; ++k)
            differentBins += spectrum->data->getValue(r, k) != recorded->data->getValue(r, k);
    }
    std::printf("recalculated spectrum: %d of %d bins differ from the monitor's\n", differentBins,
                kRows * 256);
    EXPECT_EQ(differentBins, 0);

    // Calculate CBV from the recalculated spectrum into a new trace.
    reviewView.logic.SetActiveTrace(spectrum);
    script.answerDialog<review::COutputToDlg>([](review::COutputToDlg& d) { d.choice = d.kNewTrace; });
    ZZTrace* cbv = review::PrepareCbvTarget(reviewView.logic, review);
    ASSERT_NE(cbv, nullptr);
    review.UpdateAllViews(nullptr, 0, cbv);
    ASSERT_TRUE(review::CalculateCbv(reviewView.logic, review));

    const sound::SyntheticDoppler truth(sourceSettings(), kDeviceRate);
    Capture run;
    run.binHz = doc->binWidth;
    run.nyquist = doc->effectiveRate / 2;
    double worstRoads = 0.0, squaresRoads = 0.0, worstTruth = 0.0, squaresTruth = 0.0;
    for (int b = 0; b < kRows; ++b) {
        const double reviewHz = cbv->data->getValue(uint32_t(b));
        const double monitorHz = monitorCbv->data->getValue(uint32_t(b));
        // The monitor estimates from unrounded powers and truncates to whole hertz; the
        // review from the stored rows: one bin apart at most.
        EXPECT_LE(std::abs(reviewHz - monitorHz), run.binHz + 1.0) << "block " << b;
        worstRoads = std::max(worstRoads, std::abs(reviewHz - monitorHz));
        squaresRoads += (reviewHz - monitorHz) * (reviewHz - monitorHz);
        const Expected e = expectedFor(0, blockTruth(truth, b), run, signal);
        EXPECT_EQ(outside(reviewHz, e.low - 1.0, e.high), 0.0) << "block " << b;
        worstTruth = std::max(worstTruth, std::abs(reviewHz - e.reference));
        squaresTruth += (reviewHz - e.reference) * (reviewHz - e.reference);
    }
    std::printf("review against the monitor, %d blocks: rms %.2f Hz, worst %.2f Hz\n", kRows,
                std::sqrt(squaresRoads / kRows), worstRoads);
    std::printf("review against the source's top: rms %.1f Hz, worst %.1f Hz\n",
                std::sqrt(squaresTruth / kRows), worstTruth);
}
