// The Doppler documents: their settings, a spectrum and velocity recording filled block by
// block from the synthetic source and reviewed from its chart file, the parameter dialog, and
// the unit and full-scale commands of their views.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ChartViewLogicTestSupport.h"
#include "DopplerAccuracySupport.h"
#include "charts/CbvParametersDlg.h"
#include "charts/DopplerViewCommands.h"
#include "charts/ReviewDoc.h"
#include "charts/ZcommonTAVDoc.h"
#include "platform/profile/ProfileIni.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/SampleConvert.h"
#include "support/InContext.h"
#include "support/ZchartDocTestSupport.h"

using namespace doppler_accuracy;

namespace {

// Drives the Doppler chart documents through loading and saving their settings and FFT size
// checks. A synthetic capture is recorded row by row as spectra, saved as a chart file and
// reopened as a review. The parameter dialog, unit swap and spectrum full-scale commands are
// tested too. The recording test stores each block's power as an unsigned 16-bit spectrum row
// beside a CBV sample. It then checks every velocity method against its expected band, computed
// from the reviewed file. The dialog tests queue answers and read back what the profile, the user
// settings and the program's settings store receive.
class TestTavDoc : public ZcommonTAVDoc {
public:
    TestTavDoc() { m_bAutoDelete = false; }
};

class TestReviewDoc : public CReviewDoc {
public:
    // Like the TAV test document, automatic deletion is turned off so the framework does not
    // delete a document that the test holds itself.
    TestReviewDoc() { m_bAutoDelete = false; }
};

class DopplerDoc : public ChartFixture {
protected:
    CVantrelApp app; // confirming the parameter dialog saves the program's settings
};

// Runs the recording test once for each Signal in kSignals, each with its own SNR.
class DopplerRecording : public DopplerDoc, public ::testing::WithParamInterface<Signal> {};

// The velocity (Hz) each row of a spectrum trace gives, as the review computes it: the row
// into a work array of doubles, the estimate times the row's top frequency / N.
std::vector<double> velocitiesOf(ZcommonTAVDoc& doc, const DopplerSettings& s, const C2DTrace& spectrum) {
    const uint32_t n = spectrum.data->width;
    std::vector<double> work(n), out;
    for (uint32_t r = 0; r < spectrum.data->count; ++r) {
        // Widens each row's unsigned 16-bit bins into doubles, the form EstimateVelocity takes.
        convertSamples(work.data(), static_cast<const uint16_t*>(spectrum.data->getAddress(r)), n);
        // The row value holds the row's top frequency, so dividing by N gives Hz per bin; for
        // example, 3125 Hz over 64 bins is about 48.8 Hz.
        const double hzPerBin = spectrum.rowValues->getValue(r) / n;
        out.push_back(doc.EstimateVelocity(s, work.data(), int(n)) * hzPerBin);
    }
    return out;
}

} // namespace

// A TAV document and a review start with the same velocity per Hz; the review also has flags 4 and
// counts as a ZcommonTAVDoc by runtime class.
TEST_F(DopplerDoc, ADopplerChartHoldsItsVelocityPerHertzAndTheReviewItsFlags) {
    InContext<TestTavDoc> tav;
    EXPECT_DOUBLE_EQ(tav.content.velocityPerHz, 0.00029239766081871346);
    InContext<TestReviewDoc> review;
    EXPECT_DOUBLE_EQ(review.content.velocityPerHz, 0.00029239766081871346);
    EXPECT_EQ(review.flags, 4u);
    EXPECT_TRUE(review.IsKindOf(RUNTIME_CLASS(ZcommonTAVDoc)));
}

// Only 64 and 4096 of the given fftpoints values load as given. 100, 0, negative values and 16384
// fall back to 256 and log "is not an FFT size". Loading also reads chartdoc's tc.
TEST_F(DopplerDoc, SettingsAreReadAndWrittenWithTheChartOnes) {
    struct Case {
        const char* fftpoints;
        int expected; // what the document takes
        bool logged;
    };
    const Case cases[] = {
        {"64", 64, false}, {"4096", 4096, false}, {"100", 256, true},
        {"0", 256, true},  {"-16", 256, true},    {"16384", 256, true},
    };
    for (const Case& c : cases) {
        theProfile.WriteString("commontavdoc", "threshold", "321");
        theProfile.WriteString("commontavdoc", "fftpoints", c.fftpoints);
        theProfile.WriteString("chartdoc", "tc", "7.5");
        // Searching the log only past this point makes each case see just its own message.
        const size_t logged = log.text().size();
        InContext<TestTavDoc> doc;
        ASSERT_TRUE(doc.LoadSettings());
        EXPECT_EQ(doc.threshold, 321) << c.fftpoints;
        EXPECT_EQ(doc.fftPoints, c.expected) << c.fftpoints;
        EXPECT_DOUBLE_EQ(doc.tc, 7.5) << "the chart's settings are read too";
        EXPECT_EQ(log.text().find("is not an FFT size", logged) != std::string::npos, c.logged)
            << c.fftpoints;
    }

    // Saving writes the commontavdoc keys together with chartdoc's tc.
    InContext<TestTavDoc> doc;
    doc.threshold = 77;
    doc.fftPoints = 64;
    doc.tc = 2.0;
    ASSERT_TRUE(doc.SaveSettings());
    EXPECT_EQ(theProfile.GetInt("commontavdoc", "threshold", 0), 77);
    EXPECT_EQ(theProfile.GetInt("commontavdoc", "fftpoints", 0), 64);
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("chartdoc", "tc", 0.0), 2.0);
}

// A size the FFT refuses makes SetFftSize fail, and ComputeSpectrum then fails and leaves the
// block untouched; after size 64 it succeeds.
TEST_F(DopplerDoc, AnFftSizeTheFftRefusesIsReportedAndNoSpectrumIsComputed) {
    InContext<TestTavDoc> doc;
    EXPECT_FALSE(doc.SetFftSize(100, 0));
    std::vector<double> block(200, 1.0);
    EXPECT_FALSE(doc.ComputeSpectrum(block.data()));
    EXPECT_EQ(block, std::vector<double>(200, 1.0)) << "the block is left as it was";
    EXPECT_TRUE(doc.SetFftSize(64, 0));
    block.assign(128, 1.0);
    EXPECT_TRUE(doc.ComputeSpectrum(block.data()));
}

// A recording as the instrument input makes one: every block adds a spectrum row of N
// unsigned 16-bit bins (its value the top frequency) and a CBV sample in Hz. Saved as a chart
// file and reopened as a review, the spectrum gives every method's velocity within its
// tolerance again, and the stored CBV trace is the one recorded.
TEST_P(DopplerRecording, BlockByBlockSpectraFollowTheTruthInTheRecordingAndItsReview) {
    const Signal sig = GetParam();
    sound::SyntheticDopplerSettings settings;
    settings.snr = sig.snr;
    settings.level = kLevel;
    InContext<TestTavDoc> doc;
    // run.blocks, run.nyquist and run.binHz below all come from this capture.
    const Capture run = capture(settings, doc);
    ASSERT_FALSE(run.blocks.empty());
    const double noise = noisePower(noiseRms(sig.snr));
    DopplerSettings s;
    // The threshold is three times the noise power expected at this SNR.
    s.minThreshold = int(3.0 * noise);

    const auto rows = uint32_t(run.blocks.size());
    auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, rows, kN, false));
    ZZTrace* cbv = doc.NewTrace(SAMPLE_U16, rows, false);
    ASSERT_NE(spectrum, nullptr);
    ASSERT_NE(cbv, nullptr);
    spectrum->setName("Doppler spectrum");
    cbv->setName("CBV");
    cbv->setUnits("mm/s");
    // The CBV trace holds Hz and shows mm/s through the document's velocity per Hz.
    cbv->setScale(doc.content.velocityPerHz);
    s.cbvMethod = 0;
    // Method 0 produces the recorded CBV, so its threshold is set before the loop.
    doc.threshold = methodThreshold(0, noise);
    double largest = 0.0;
    for (uint32_t r = 0; r < rows; ++r) {
        std::vector<double> p = run.blocks[r].power;
        for (double v : p)
            largest = std::max(largest, v);
        // Each row stores the block's power with the Nyquist as its row value. storeSpectrumRow
        // limits values to the element's largest, which the printed largest power is compared
        // with.
        ASSERT_TRUE(ZcommonTAVDoc::storeSpectrumRow(*spectrum, r, p.data(), kN, run.nyquist));
        // The estimate is in bins; times binHz it becomes Hz, truncated and converted to unsigned
        // 16-bit.
        cbv->data->set(r,
                       fromDouble<uint16_t>(std::trunc(doc.EstimateVelocity(s, p.data(), kN) * run.binHz)));
    }
    std::printf("largest bin power %.0f (an unsigned 16-bit row holds up to 65535)\n", largest);

    const std::string path = dir.file("recording.zz1");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    InContext<TestReviewDoc> review;
    ASSERT_TRUE(review.OnOpenDocument(path));
    ASSERT_EQ(review.content.traces.GetSize(), 2);
    auto* stored = dynamic_cast<C2DTrace*>(review.content.TraceAt(0));
    ZZTrace* storedCbv = review.content.TraceAt(1);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(storedCbv, nullptr);
    // The review reads velocityPerHz back as the shared constant.
    EXPECT_DOUBLE_EQ(review.content.velocityPerHz, kDopplerVelocityPerHz);
    ASSERT_EQ(stored->data->count, rows);
    ASSERT_EQ(stored->data->width, kN);

    int outsideCount[5] = {};
    double worstOutside[5] = {};
    // Each of the five methods is run again on the stored rows with its own threshold, and every
    // row must lie within its expected band. For method 0 the stored CBV must also equal the
    // truncated review velocity.
    for (int method = 0; method < 5; ++method) {
        s.cbvMethod = method;
        review.threshold = methodThreshold(method, noise);
        const std::vector<double> v = velocitiesOf(review, s, *stored);
        for (uint32_t r = 0; r < rows; ++r) {
            const Expected e = expectedFor(method, run.blocks[r], run, sig);
            const double off = outside(v[r], e.low, e.high);
            // outside gives 0 within the band, so any non-zero result counts as a row beyond
            // tolerance, and its size feeds the worst case.
            outsideCount[method] += off != 0.0;
            worstOutside[method] = std::max(worstOutside[method], std::abs(off));
            if (method == 0) {
                EXPECT_EQ(storedCbv->data->getValue(r), std::trunc(v[r])) << "the recorded CBV of row " << r;
            }
        }
        std::printf("  method %d, SNR %2.0f dB, from the reviewed file: %d of %u rows beyond tolerance, "
                    "worst by %.1f Hz\n",
                    method, sig.snr, outsideCount[method], rows, worstOutside[method]);
        EXPECT_EQ(outsideCount[method], 0) << "method " << method;
    }
}

INSTANTIATE_TEST_SUITE_P(TwoNoiseLevels, DopplerRecording, ::testing::ValuesIn(kSignals));

// The program a document asks to save the settings is the one behind its own context.
TEST_F(DopplerDoc, TheParameterDialogSavesThroughTheProgramOfItsContext) {
    // This store only counts SaveSettings calls. It is placed in a fresh context so the test can
    // see that the dialog's save goes there.
    struct CountingSettings : ISettingsStore {
        void SaveSettings() override { ++saves; }
        void LoadColourWeights(ColourWeights&) override {}
        void SaveColourWeights(const ColourWeights&) override {}
        int saves = 0;
    } settings;
    AppContext context;
    context.program.settingsStore = &settings;
    InContext<TestTavDoc> doc(context);
    script.answerDialog<CCbvParametersDlg>([](CCbvParametersDlg& d) { d.m_threshold = 300; });
    ASSERT_TRUE(editCbvParameters(doc));
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(theProfile.GetInt("TAVcalcs", "cbvMethod", -1), -1) << "not the application object's save";
    script.cancelDialog<CCbvParametersDlg>();
    EXPECT_FALSE(editCbvParameters(doc));
    EXPECT_EQ(settings.saves, 1) << "nothing saved on Cancel";
}

// OK copies the dialog's threshold to the document and its settings to the user settings. It then
// writes the TAVcalcs keys together with the program's record directory, triggermovie and
// expertmode to the profile.
TEST_F(DopplerDoc, TheParameterDialogTakesTheSettingsAndSavesThemOnOk) {
    InContext<TestTavDoc> doc;
    doc.threshold = 200;
    script.answerDialog<CCbvParametersDlg>([](CCbvParametersDlg& d) {
        EXPECT_EQ(d.m_threshold, 200);
        // The dialog opens with the document's threshold and default Doppler settings.
        EXPECT_EQ(d.m_settings, DopplerSettings{});
        d.m_threshold = 333;
        d.m_settings.cbvMethod = 4;
        d.m_settings.FFTwindow = 2;
        d.m_settings.FSthreshold = 0.25;
        d.m_settings.autonoise = true;
    });
    // What the program holds beside the parameters goes to the file with them.
    app.context().record.recorddir = "/data/rec";
    app.context().record.triggermovie = 1;
    app.expertmode = 1;
    ASSERT_TRUE(editCbvParameters(doc));
    EXPECT_EQ(doc.threshold, 333);
    EXPECT_EQ(userSettingsOf(doc).doppler.cbvMethod, 4);
    EXPECT_EQ(userSettingsOf(doc).doppler.FFTwindow, 2);
    EXPECT_TRUE(userSettingsOf(doc).doppler.autonoise);
    EXPECT_EQ(theProfile.GetInt("TAVcalcs", "cbvMethod", -1), 4);
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("TAVcalcs", "FSthreshold", -1.0), 0.25);
    EXPECT_EQ(theProfile.GetInt("TAVcalcs", "autonoise", -1), 1);
    EXPECT_EQ(theProfile.GetStringStd("directories", "recorddir", ""), "/data/rec");
    EXPECT_EQ(theProfile.GetInt("Dynamic settings", "triggermovie", -1), 1);
    EXPECT_EQ(theProfile.GetInt("Settings", "expertmode", -1), 1);

    // Cancel changes nothing.
    script.cancelDialog<CCbvParametersDlg>();
    EXPECT_FALSE(editCbvParameters(doc));
    EXPECT_EQ(doc.threshold, 333);
    EXPECT_EQ(userSettingsOf(doc).doppler.cbvMethod, 4);
}

// validate accepts an FSthreshold from 0 to 1 inclusive and a threshOfAv2 from 0 to 1000
// inclusive. NaN, values just past either end and INT32_MAX are refused.
TEST_F(DopplerDoc, TheParameterDialogRefusesARatioOutsideZeroToOneAndAWildNoisePercentage) {
    struct Case {
        double ratio;
        int noisePercent;
        bool passes;
    };
    for (const Case c :
         {Case{0.0, 30, true}, Case{1.0, 30, true}, Case{-0.01, 30, false}, Case{1.01, 30, false},
          Case{std::nan(""), 30, false}, Case{0.5, 0, true}, Case{0.5, 1000, true}, Case{0.5, -1, false},
          Case{0.5, 1001, false}, Case{0.5, INT32_MAX, false}}) {
        CCbvParametersDlg d(DopplerSettings{}, 200);
        d.m_settings.FSthreshold = c.ratio;
        d.m_settings.threshOfAv2 = c.noisePercent;
        // validate returns a value only when it refuses, so no value means the case passes.
        EXPECT_EQ(!d.validate().has_value(), c.passes) << c.ratio << " " << c.noisePercent;
    }
}

// mm/s becomes kHz with yScale 0.001, and units per pixel change so that a count keeps its height;
// that display scale is stored with the trace. Swapping back restores mm/s, velocityPerHz and the
// 0.01 display scale within rounding.
TEST_F(DopplerDoc, SwappingUnitsTwiceReturnsToMillimetresPerSecondAndKeepsTheHeight) {
    InContext<TestTavDoc> doc;
    LogicView view(doc, 400, 200);
    ZZTrace* cbv = doc.NewTrace(SAMPLE_U16, 100, false);
    ASSERT_NE(cbv, nullptr);
    cbv->setUnits("mm/s");
    cbv->setScale(doc.content.velocityPerHz);
    cbv->displayYScale = 0.01;
    doc.UpdateAllViews(nullptr);
    view.logic.SetActiveTrace(cbv);
    CScreenTrace* st = view.logic.screenTraces.Lookup(cbv);
    ASSERT_NE(st, nullptr);
    // The height of one count on screen, which the swap must leave unchanged.
    const double heightPerCount = cbv->yScale / st->unitsPerPixel;

    ASSERT_TRUE(swapVelocityUnits(view.logic, doc.content.velocityPerHz));
    EXPECT_EQ(cbv->yUnits, "kHz");
    EXPECT_DOUBLE_EQ(cbv->yScale, 0.001);
    EXPECT_DOUBLE_EQ(cbv->yScale / st->unitsPerPixel, heightPerCount);
    EXPECT_DOUBLE_EQ(cbv->displayYScale, st->unitsPerPixel) << "the display scale is stored with the trace";

    ASSERT_TRUE(swapVelocityUnits(view.logic, doc.content.velocityPerHz));
    EXPECT_EQ(cbv->yUnits, "mm/s");
    EXPECT_DOUBLE_EQ(cbv->yScale, kDopplerVelocityPerHz);
    EXPECT_NEAR(cbv->displayYScale, 0.01, 1e-15);

    // Other units and no active trace: nothing.
    cbv->setUnits("ADC");
    // Units other than mm/s or kHz, and having no active trace, both make the swap return false.
    EXPECT_FALSE(swapVelocityUnits(view.logic, doc.content.velocityPerHz));
    EXPECT_DOUBLE_EQ(cbv->yScale, kDopplerVelocityPerHz);
    view.logic.activeTrace = nullptr;
    EXPECT_FALSE(swapVelocityUnits(view.logic, doc.content.velocityPerHz));
}

// With scale 0 and no screen trace, only the units change and displayYScale stays 0.5.
TEST_F(DopplerDoc, SwappingUnitsOfATraceWithoutAScaleLeavesItsDisplayScale) {
    InContext<TestTavDoc> doc;
    LogicView view(doc, 400, 200);
    ZZTrace* cbv = doc.NewTrace(SAMPLE_U16, 10, false);
    cbv->setUnits("kHz");
    cbv->setScale(0.0);
    cbv->displayYScale = 0.5;
    view.logic.activeTrace = cbv; // not on screen: the stored scale is what changes
    ASSERT_TRUE(swapVelocityUnits(view.logic, doc.content.velocityPerHz));
    EXPECT_EQ(cbv->yUnits, "mm/s");
    EXPECT_DOUBLE_EQ(cbv->displayYScale, 0.5);
}

// From 1000, each reduce halves and each enlarge doubles the full scale at zoomStep 2, giving 500,
// 250, 500 and 1000. Each value is kept in both the view and the trace. When linked, the threshold
// is FSthreshold times the full scale, for example 0.3 × 250 = 75; unlinked, it stays at 300.
TEST_F(DopplerDoc, TheThresholdFollowsTheSpectrumFullScaleWhenLinked) {
    InContext<TestTavDoc> doc;
    LogicView view(doc, 400, 200);
    auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, 50, 64, false));
    ZZTrace* cbv = doc.NewTrace(SAMPLE_U16, 50, false);
    ASSERT_NE(spectrum, nullptr);
    spectrum->intensityFullScale = 1000;
    spectrum->zoomStep = 2;
    spectrum->fullScaleMin = 16;
    spectrum->fullScaleMax = 65535;
    doc.UpdateAllViews(nullptr);
    doc.threshold = 200;

    // Not a spectrum: nothing.
    view.logic.SetActiveTrace(cbv);
    // An active trace that is not a spectrum gives no full scale.
    EXPECT_FALSE(zoomSpectrumFullScale(view.logic, true).has_value());

    view.logic.SetActiveTrace(spectrum);
    struct Step {
        bool reduce;
        double fullScale;
    };
    DopplerSettings s;
    s.FSthreshold = 0.3;
    for (const Step step : {Step{true, 500}, Step{true, 250}, Step{false, 500}, Step{false, 1000}}) {
        const std::optional<double> fs = zoomSpectrumFullScale(view.logic, step.reduce);
        ASSERT_TRUE(fs.has_value());
        EXPECT_DOUBLE_EQ(*fs, step.fullScale);
        EXPECT_DOUBLE_EQ(view.logic.lastIntensityFullScale, step.fullScale);
        EXPECT_DOUBLE_EQ(spectrum->intensityFullScale, step.fullScale) << "stored with the trace";
        EXPECT_TRUE(linkThresholdToFullScale(doc, s, *fs));
        EXPECT_EQ(doc.threshold, int(0.3 * step.fullScale));
    }
    s.FSlinkthreshold = false;
    EXPECT_FALSE(linkThresholdToFullScale(doc, s, 64.0));
    EXPECT_EQ(doc.threshold, 300);
}

// Integer rows truncate, store negatives and NaN as 0, and hold anything above the type's maximum
// at that maximum; double rows keep each value. The row value is the given top frequency, and the
// other rows stay zero.
TEST_F(DopplerDoc, ASpectrumRowHoldsPowerBeyondItsElementsAtTheirLargestValue) {
    const double power[] = {-5.0, 0.0, 12.6, 65535.0, 65536.0, 618330.0, std::nan(""), 1e300};
    struct Case {
        int32_t type;
        std::vector<double> stored;
    };
    const Case cases[] = {
        {SAMPLE_2D_U16, {0, 0, 12, 65535, 65535, 65535, 0, 65535}},
        {SAMPLE_2D_U8, {0, 0, 12, 255, 255, 255, 0, 255}},
        {SAMPLE_2D_DOUBLE, {-5.0, 0.0, 12.6, 65535.0, 65536.0, 618330.0, std::nan(""), 1e300}},
    };
    for (const Case& c : cases) {
        C2DTrace spectrum(c.type, 3, 8);
        ASSERT_TRUE(ZcommonTAVDoc::storeSpectrumRow(spectrum, 2, power, 8, 3125.0)) << c.type;
        EXPECT_DOUBLE_EQ(spectrum.rowValues->getValue(2), 3125.0);
        EXPECT_EQ(spectrum.rowValues->getValue(1), 0.0) << "other rows stay empty";
        for (uint32_t k = 0; k < 8; ++k) {
            const double v = spectrum.data->getValue(2, k);
            if (std::isnan(c.stored[k]))
                EXPECT_TRUE(std::isnan(v));
            else
                EXPECT_EQ(v, c.stored[k]) << c.type << " bin " << k;
            EXPECT_EQ(spectrum.data->getValue(1, k), 0.0) << "the row before is untouched";
        }
    }
    C2DTrace spectrum(SAMPLE_2D_U16, 3, 8);
    // Refused: a row past the end, a width other than the trace's, and an empty trace.
    EXPECT_FALSE(ZcommonTAVDoc::storeSpectrumRow(spectrum, 3, power, 8, 1.0)) << "past the last row";
    EXPECT_FALSE(ZcommonTAVDoc::storeSpectrumRow(spectrum, 0, power, 7, 1.0)) << "another width";
    C2DTrace empty;
    EXPECT_FALSE(ZcommonTAVDoc::storeSpectrumRow(empty, 0, power, 8, 1.0));
}

// With autonoise on and threshOfAv2 at 0, EstimateVelocity takes the mean of the top 16 bins,
// 123.75 here, as the noise level. The dialog then opens with it truncated to 123 as the
// threshold.
TEST_F(DopplerDoc, WithAutomaticNoiseTheDialogShowsTheNoiseLevelAsTheThreshold) {
    InContext<TestTavDoc> doc;
    userSettingsOf(doc).doppler.autonoise = true;
    userSettingsOf(doc).doppler.noisefloorRC = 1;
    userSettingsOf(doc).doppler.threshOfAv2 = 0; // the level is the mean of the top 16 bins
    std::vector<double> p(64, 0.0);
    for (int i = 48; i < 64; ++i)
        p[size_t(i)] = 123.75;
    doc.EstimateVelocity(userSettingsOf(doc).doppler, p.data(), 64);
    script.answerDialog<CCbvParametersDlg>([](CCbvParametersDlg& d) { EXPECT_EQ(d.m_threshold, 123); });
    EXPECT_TRUE(editCbvParameters(doc));
}
