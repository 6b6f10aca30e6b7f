// The review's calculations on traces and on a chart view's logic without a screen:
// velocities from spectrum rows, spectra from raw samples with blocks that run past the raw
// trace's end, the contours of known spectra, the systolic and diastolic marks, the indices
// of a pulsatile trace of known systolic, diastolic and mean values, and the dialogs' data.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "charts/ChartViewLogicTestSupport.h"
#include "charts/ReviewCalculations.h"
#include "charts/ReviewCommands.h"
#include "charts/ReviewDoc.h"
#include "charts/ZchartDocDialogs.h"
#include "shell/UserSettings.h"
#include "signal/ArtifactFilter.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/Fft.h"
#include "support/InContext.h"

using namespace review;

namespace {

constexpr int kWidth = 64;
constexpr double kTopHz = 6400.0; // 100 Hz a bin
constexpr double kInterval = 0.01;

class CalcReviewDoc : public CReviewDoc {
public:
    CalcReviewDoc() { m_bAutoDelete = false; }
};

// A spectrum whose row r holds `power(r, k)` in bin k, every row's top at kTopHz.
template <class F> C2DTrace* makeSpectrum(uint32_t rows, F power) {
    auto* s = new C2DTrace(SAMPLE_2D_U16, rows, kWidth);
    for (uint32_t r = 0; r < rows; ++r) {
        auto* row = static_cast<uint16_t*>(s->data->getAddress(r));
        for (int k = 0; k < kWidth; ++k)
            row[k] = uint16_t(power(r, k));
        s->rowValues->set(r, kTopHz);
    }
    s->sampleInterval = kInterval;
    s->displayXScale = kInterval;
    s->setName("Doppler spectrum");
    return s;
}

// Flat power 1000 up to the row's top bin, 10 above.
C2DTrace* bandSpectrum(const std::vector<int>& tops) {
    return makeSpectrum(uint32_t(tops.size()), [&](uint32_t r, int k) { return k <= tops[r] ? 1000 : 10; });
}

class ReviewCalc : public ChartFixture {
protected:
    ReviewCalc() { doc.threshold = 200; }
    C2DTrace* add(C2DTrace* s) {
        EXPECT_TRUE(doc.AddTrace(s, true));
        return s;
    }
    ZZTrace* addVelocity(uint32_t n) {
        auto* t = new ZZTrace(SAMPLE_U16, n);
        t->sampleInterval = kInterval;
        t->displayXScale = kInterval;
        EXPECT_TRUE(doc.AddTrace(t, true));
        return t;
    }
    std::vector<ZZTrace*> tracesNamed(const std::string& fragment) const {
        std::vector<ZZTrace*> out;
        for (intptr_t i = 0; i < doc.content.traces.GetSize(); ++i)
            if (ZZTrace* t = doc.content.TraceAt(i);
                t != nullptr && t->name.find(fragment) != std::string::npos)
                out.push_back(t);
        return out;
    }

    InContext<CalcReviewDoc> doc;
    LogicView view{doc, 600, 300};
};

} // namespace

TEST(ReviewRanges, RingSpanCountsBothEndsAndWraps) {
    struct Case {
        int32_t first, last;
        uint32_t count;
        int32_t span;
    } cases[] = {{0, 9, 10, 10}, {3, 3, 10, 1}, {8, 1, 10, 4}, {9, 0, 10, 2}, {0, 0, 0, 0}, {5, 2, 6, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(ringSpan(c.first, c.last, c.count), c.span)
            << c.first << ".." << c.last << " of " << c.count;
}

// Each row's velocity is its top bin times the row's hertz per bin; a range that passes the
// end of either ring goes on at its start.
TEST_F(ReviewCalc, CbvFollowsEachRowsTopAndWrapsBothRings) {
    const std::vector<int> tops = {10, 20, 30, 40, 50, 5};
    C2DTrace* s = add(bandSpectrum(tops));
    ZZTrace* v = addVelocity(4);
    struct Case {
        int32_t firstRow, lastRow, firstSample;
        std::vector<int> expectBins; // per target sample 0..3; -1 untouched
    } cases[] = {
        {0, 3, 0, {10, 20, 30, 40}},
        {4, 1, 1, {1, 50, 5, 10}}, // rows 4 5 0 1, target 1 2 3 0; sample 0 last gets row 1
        {2, 2, 3, {-1, -1, -1, 30}},
    };
    for (const Case& c : cases) {
        v->data->fill(1.0);
        const int32_t written =
            calculateCbv(doc, DopplerSettings{}, {s, v, c.firstRow, c.lastRow, c.firstSample, nullptr});
        EXPECT_EQ(written, ringSpan(c.firstRow, c.lastRow, uint32_t(tops.size())));
        if (c.firstRow == 4) {
            EXPECT_EQ(v->data->getValue(0u), 20 * 100.0) << "row 1 lands on sample 0";
            EXPECT_EQ(v->data->getValue(1u), 50 * 100.0);
            EXPECT_EQ(v->data->getValue(2u), 5 * 100.0);
            EXPECT_EQ(v->data->getValue(3u), 10 * 100.0);
            continue;
        }
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(v->data->getValue(i), c.expectBins[i] < 0 ? 1.0 : c.expectBins[i] * 100.0)
                << c.firstRow << " sample " << i;
    }
}

TEST_F(ReviewCalc, CbvGoesThroughTheArtifactFilterFromTheSecondSample) {
    C2DTrace* s = add(bandSpectrum({40, 10, 50, 20}));
    ZZTrace* v = addVelocity(4);
    ArtifactFilterSettings f;
    f.highAction = 1; // repeat the last valid value
    f.highLimit = 3000.0f;
    f.highPercent = 0;
    EXPECT_EQ(calculateCbv(doc, DopplerSettings{}, {s, v, 0, 3, 0, &f}), 4);
    const double expect[] = {4000, 1000, 1000, 2000}; // the first is never filtered
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(v->data->getValue(i), expect[i]) << i;
}

// A raw trace whose length is no multiple of the block: the block that passes its end is
// taken from its start, sample by sample, never from beyond it.
TEST_F(ReviewCalc, DopplerShiftBlocksWrapPerSampleAndMatchTheFftOfTheSameSamples) {
    const uint32_t block = 2 * kWidth, count = 3 * block + 37;
    auto* raw = new ZZTrace(SAMPLE_S16, count);
    raw->sampleInterval = 1.0 / 12800.0; // the top bin at 6400 Hz
    for (uint32_t i = 0; i < count; ++i)
        raw->data->set(i, std::round(3000.0 * std::sin(0.37 * i) + 800.0 * std::cos(1.9 * i)));
    ASSERT_TRUE(doc.AddTrace(raw, true));
    C2DTrace* s = add(makeSpectrum(5, [](uint32_t, int) { return 0; }));
    for (uint32_t r = 0; r < 5; ++r)
        s->rowValues->set(r, 0.0);

    const std::optional<int32_t> rows = recalculateDopplerShift(doc, 2, {raw, s, 0, 4, 0});
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, 5);
    // The same windowed FFT by hand over the samples each row should have seen, through the
    // window given, not the program's.
    DopplerEstimator reference;
    ASSERT_TRUE(reference.SetFftSize(kWidth, 2));
    for (uint32_t r = 0; r < 5; ++r) {
        std::vector<double> w(block);
        for (uint32_t j = 0; j < block; ++j)
            w[j] = raw->data->getValue((r * block + j) % count);
        ASSERT_TRUE(reference.ComputeSpectrum(w.data()));
        for (int k = 0; k < kWidth; ++k)
            ASSERT_EQ(s->data->getValue(r, uint32_t(k)), std::min(65535.0, std::trunc(w[size_t(k)])))
                << "row " << r << " bin " << k;
        EXPECT_DOUBLE_EQ(s->rowValues->getValue(r), 6400.0);
    }
}

TEST_F(ReviewCalc, DopplerShiftRefusesARowWidthTheFftCannotTakeAndWritesNothing) {
    auto* raw = new ZZTrace(SAMPLE_S16, 1000);
    raw->data->fill(100.0);
    ASSERT_TRUE(doc.AddTrace(raw, true));
    auto* s = new C2DTrace(SAMPLE_2D_U16, 4, 48);
    s->data->fill(7.0);
    ASSERT_TRUE(doc.AddTrace(s, true));
    EXPECT_FALSE(recalculateDopplerShift(doc, 0, {raw, s, 0, 3, 0}).has_value());
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_EQ(s->data->getValue(r, 5u), 7.0);
    const std::unique_ptr<ZZTrace> shortRaw(new ZZTrace(SAMPLE_S16, 100));
    const std::unique_ptr<C2DTrace> oneRow(bandSpectrum({1}));
    EXPECT_EQ(recalculateDopplerShift(doc, 0, {shortRaw.get(), oneRow.get(), 0, 0, 0}), 0)
        << "a raw trace shorter than one block";
}

TEST(ReviewMarks, SystolicAndDiastolicSamplesOfASlidingWindow) {
    const std::vector<double> x = {5, 1, 4, 9, 2, 2, 8, 3, 3, 7};
    struct Case {
        int halfWidth;
        std::vector<double> systolic, diastolic;
    } cases[] = {
        {0, {5, 1, 4, 9, 2, 2, 8, 3, 3, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // every sample its own peak
        {1, {0, 0, 0, 9, 0, 0, 8, 0, 0, 0}, {0, 1, 0, 0, 2, 2, 0, 3, 3, 0}},
        {2, {0, 0, 0, 9, 0, 0, 8, 0, 0, 0}, {0, 0, 0, 0, 2, 2, 0, 0, 0, 0}},
        {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // no window fits
    };
    for (const Case& c : cases) {
        ZZTrace v(SAMPLE_DOUBLE, 10), sys(SAMPLE_DOUBLE, 10), dia(SAMPLE_DOUBLE, 10);
        for (uint32_t i = 0; i < 10; ++i)
            v.data->set(i, x[i]);
        markSystolicDiastolic(v, 0, 10, c.halfWidth, sys, dia);
        for (uint32_t i = 0; i < 10; ++i) {
            EXPECT_EQ(sys.data->getValue(i), c.systolic[i]) << "n " << c.halfWidth << " at " << i;
            EXPECT_EQ(dia.data->getValue(i), c.diastolic[i]) << "n " << c.halfWidth << " at " << i;
        }
    }
    // From the middle of a ring: offsets count from the first sample.
    ZZTrace v(SAMPLE_DOUBLE, 10), sys(SAMPLE_DOUBLE, 10), dia(SAMPLE_DOUBLE, 10);
    for (uint32_t i = 0; i < 10; ++i)
        v.data->set(i, x[i]);
    markSystolicDiastolic(v, 8, 4, 1, sys, dia); // 3 7 5 1
    EXPECT_EQ(sys.data->getValue(1u), 7.0);
    EXPECT_EQ(dia.data->getValue(2u), 0.0) << "5 lies between its neighbours";
}

TEST(ReviewDialogs, ContourMaximumAndIntervalFollowEachOtherAndNoTracesDividesNothing) {
    struct Case {
        int number, min, interval;
        int64_t newMaximum;
        int64_t maximum; // before the edit
        int intervalAfter;
    } cases[] = {
        {10, 50, 50, 1050, 550, 100},
        {4, 100, 25, 100, 200, 0},
        {3, 0, 10, 100, 30, 33},  // whole numbers
        {0, 50, 50, 900, 50, 50}, // no traces: the interval stays
        // Far maxima: taking the minimum off cannot overflow, the interval is held.
        {3, -5, 0, INT64_MAX, -5, INT32_MAX},
        {3, 5, 0, INT64_MIN, 5, INT32_MIN},
    };
    for (const Case& c : cases) {
        CDopplerContoursDlg d({c.number, c.min, c.interval});
        EXPECT_EQ(d.Maximum(), c.maximum);
        d.SetMaximum(c.newMaximum);
        EXPECT_EQ(d.settings.interval, c.intervalAfter) << c.number;
    }
    EXPECT_TRUE(CDopplerContoursDlg({-1, 0, 0}).validate().has_value());
    EXPECT_FALSE(CDopplerContoursDlg({0, 0, 0}).validate().has_value());
    EXPECT_FALSE(CDopplerContoursDlg({100, 0, 0}).validate().has_value());
    EXPECT_TRUE(CDopplerContoursDlg({101, 0, 0}).validate().has_value());
    EXPECT_TRUE(CWindowSizeDlg(101).validate().has_value());
    EXPECT_TRUE(CWindowSizeDlg(-1).validate().has_value());
    EXPECT_FALSE(CWindowSizeDlg(0).validate().has_value());
    EXPECT_FALSE(CWindowSizeDlg(100).validate().has_value());
}

// The levels minimum .. minimum + (number - 1) x interval must be ints: the last of 100
// levels 30000000 apart would wrap round.
TEST(ReviewDialogs, ContourLevelsMustStayInsideTheIntRange) {
    struct Case {
        ContoursSettings s;
        bool passes;
    } cases[] = {
        {{100, 0, 30000000}, false},       {{72, 0, 30000000}, true}, // the last level 2130000000
        {{73, 0, 30000000}, false},        {{100, INT32_MIN, 0}, true},       {{2, INT32_MIN, -1}, false},
        {{2, INT32_MAX, 1}, false},        {{1, INT32_MAX, INT32_MAX}, true}, // one level: the minimum
        {{0, INT32_MAX, INT32_MAX}, true},                                    // no levels
        {{100, -1000000, 20000}, true},
    };
    for (const Case& c : cases) {
        const CDopplerContoursDlg d(c.s);
        EXPECT_EQ(d.LevelsFit(), c.passes) << c.s.tracenumber << " " << c.s.min << " " << c.s.interval;
        EXPECT_EQ(!d.validate().has_value(), c.passes)
            << c.s.tracenumber << " " << c.s.min << " " << c.s.interval;
    }
    EXPECT_EQ(CDopplerContoursDlg({100, 0, 30000000}).Level(72), INT32_MAX) << "held, not wrapped";
    EXPECT_EQ(CDopplerContoursDlg({100, 0, -30000000}).Level(72), INT32_MIN);
    EXPECT_EQ(CDopplerContoursDlg({100, 50, 50}).Level(3), 200);
    EXPECT_EQ(contourLevel(95, -5, 9), 50);
}

// A typed maximum is taken only when it is a finite number whose levels fit; otherwise
// the settings stay as they were and the reason comes back.
TEST(ReviewDialogs, ATypedMaximumIsTakenOnlyWhenItsLevelsFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        ContoursSettings s;
        double maximum;
        bool taken;
        int intervalAfter;
    } cases[] = {
        {{4, 100, 50}, 500.0, true, 100},
        {{4, 100, 50}, 1e300, false, 50},
        {{4, 100, 50}, inf, false, 50},
        {{4, 100, 50}, -inf, false, 50},
        {{4, 100, 50}, nan, false, 50},
        {{72, 0, 1}, 2160000000.0, true, 30000000},
        {{100, 0, 1}, 3000000000.0, false, 1},
        {{1, 0, 1}, 1e18, true, INT32_MAX}, // the one level is the minimum
        {{0, 50, 50}, 1e18, true, 50},      // no traces: nothing to derive
    };
    for (const Case& c : cases) {
        CDopplerContoursDlg d(c.s);
        const std::optional<std::string> problem = d.TakeMaximum(c.maximum);
        EXPECT_EQ(!problem.has_value(), c.taken) << c.maximum;
        if (problem) EXPECT_NE(problem->find("keeps every level"), std::string::npos) << *problem;
        EXPECT_EQ(d.settings.interval, c.intervalAfter) << c.maximum;
        EXPECT_EQ(d.settings.tracenumber, c.s.tracenumber);
        EXPECT_EQ(d.settings.min, c.s.min);
    }
}

// Levels from a run near the int range's top are held there, not wrapped round.
TEST_F(ReviewCalc, ContourLevelsPastTheIntRangeAreHeldAtItsEdge) {
    C2DTrace* s = add(makeSpectrum(6, [](uint32_t, int k) { return 1000 - 15 * k; }));
    view.logic.SetActiveTrace(s);
    EXPECT_EQ(Contours(view.logic, doc, {0, INT32_MAX - 10, 20, 3, false}), 3);
    const std::vector<ZZTrace*> contours = tracesNamed(" contour");
    ASSERT_EQ(contours.size(), 3u);
    EXPECT_EQ(contours[0]->name, "2147483637 contour");
    EXPECT_EQ(contours[1]->name, "2147483647 contour");
    EXPECT_EQ(contours[2]->name, "2147483647 contour");
}

TEST_F(ReviewCalc, TheThresholdComesBackOnEveryPathAndTheMethodIsNeverChanged) {
    doc.threshold = 321;
    userSettingsOf(doc).doppler.cbvMethod = 3;
    try {
        const ThresholdGuard keep(doc);
        doc.threshold = 5;
        throw std::runtime_error("a failure half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(doc.threshold, 321);
    // A contour run whose traces cannot be mapped (the spectrum has no pixels) ends early.
    C2DTrace* s = add(bandSpectrum({10, 20}));
    s->sampleInterval = 0.0;
    view.logic.BuildScreenTrace(s);
    view.logic.SetActiveTrace(s);
    PowerContour(view.logic, doc);
    EXPECT_EQ(doc.threshold, 321);
    EXPECT_EQ(userSettingsOf(doc).doppler.cbvMethod, 3);
}

// Ten traces, 95 % down to 50 %, of a flat band over bins 1 to 41: level p lies in bin
// trunc(41 p / 100) + 1, counted from its middle.
TEST_F(ReviewCalc, PowerContourOfAFlatBandFindsEachPercentage) {
    C2DTrace* s = add(makeSpectrum(30, [](uint32_t, int k) { return k >= 1 && k <= 41 ? 1000 : 0; }));
    s->displayYScale = 20.0;
    view.logic.SetActiveTrace(s);
    doc.threshold = 77;
    userSettingsOf(doc).doppler.cbvMethod = 4;
    EXPECT_EQ(PowerContour(view.logic, doc), 10);
    EXPECT_EQ(doc.threshold, 77);
    EXPECT_EQ(userSettingsOf(doc).doppler.cbvMethod, 4);
    const std::vector<ZZTrace*> contours = tracesNamed("% contour");
    ASSERT_EQ(contours.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        const int p = 95 - 5 * k;
        const ZZTrace* t = contours[size_t(k)];
        EXPECT_EQ(t->name, std::to_string(p) + "% contour");
        EXPECT_EQ(t->yUnits, "kHz");
        EXPECT_EQ(t->colour, PALETTEINDEX(uint16_t(k))) << "palette index k, as the file keeps it";
        EXPECT_DOUBLE_EQ(t->displayYScale, 20.0 * 0.001);
        const double expect = (std::floor(41.0 * p / 100.0) + 1 + 0.5) * 100.0;
        for (uint32_t i = 0; i < 30; ++i)
            ASSERT_EQ(t->data->getValue(i), std::trunc(expect)) << t->name << " at " << i;
    }
    EXPECT_TRUE(doc.IsModified());
}

// Maximum-frequency contours of a falling spectrum 1000 - 15 k at levels 200 to 600; the
// three settings are written, and a count of 0 makes no trace but still writes them.
TEST_F(ReviewCalc, LevelContoursFindTheTopAboveEachLevelAndKeepTheSettings) {
    C2DTrace* s = add(makeSpectrum(20, [](uint32_t, int k) { return 1000 - 15 * k; }));
    view.logic.SetActiveTrace(s);
    script.answerDialog<CDopplerContoursDlg>([](CDopplerContoursDlg& d) {
        EXPECT_EQ(d.settings, (ContoursSettings{10, 50, 50})) << "the defaults";
        d.settings = {5, 200, 100};
    });
    EXPECT_EQ(LevelContour(view.logic, doc), 5);
    const std::vector<ZZTrace*> contours = tracesNamed(" contour");
    ASSERT_EQ(contours.size(), 5u);
    const int tops[] = {53, 46, 39, 33, 26}; // the highest k with 1000 - 15 k above the level
    for (int k = 0; k < 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "%3u contour", 200u + 100u * unsigned(k));
        EXPECT_EQ(contours[size_t(k)]->name, name);
        EXPECT_EQ(contours[size_t(k)]->data->getValue(7u), tops[k] * 100.0) << name;
    }
    EXPECT_EQ(userSettingsOf(doc).doppler.cbvMethod, 0);
    ContoursSettings stored;
    loadSettings(contoursSettingsTable(), stored);
    EXPECT_EQ(stored, (ContoursSettings{5, 200, 100}));

    script.answerDialog<CDopplerContoursDlg>([](CDopplerContoursDlg& d) { d.settings = {0, 70, 30}; });
    EXPECT_EQ(LevelContour(view.logic, doc), 0);
    EXPECT_EQ(tracesNamed(" contour").size(), 5u);
    loadSettings(contoursSettingsTable(), stored);
    EXPECT_EQ(stored, (ContoursSettings{0, 70, 30}));
}

TEST_F(ReviewCalc, SignalStrengthSumsEachRowFromBinOneInTheSettingsLook) {
    C2DTrace* s = add(makeSpectrum(6, [](uint32_t r, int k) { return k == 0 ? 5000 : int(r) + 1; }));
    s->head = 2;
    s->wrap = 1;
    view.logic.SetActiveTrace(s);
    theProfile.WriteString("PowerTrace", "name", "Power");
    theProfile.WriteInt("PowerTrace", "red", 9);
    ZZTrace* t = SignalStrength(view.logic, doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "Power");
    EXPECT_EQ(t->colour, RGB(9, 255, 0));
    EXPECT_EQ(t->yGroup, 3);
    EXPECT_EQ(t->head, 2u) << "in step with the spectrum's ring";
    for (uint32_t r = 0; r < 6; ++r)
        EXPECT_EQ(t->data->getValue(r), 63.0 * (r + 1)) << r;
}

// A pulsatile trace D + (S - D)(1 + cos(2 pi i / T)) / 2 has systolic S, diastolic D and mean
// (S + D) / 2: PI = (S - D) / mean and RI = (S - D) / S away from the ends.
TEST_F(ReviewCalc, PulsatilityAndResistanceOfAKnownPulse) {
    constexpr double S = 3000, D = 1000, T = 20;
    constexpr uint32_t n = 600;
    struct Case {
        bool pulsatility;
        double truth;
    } cases[] = {{true, (S - D) / ((S + D) / 2)}, {false, (S - D) / S}};
    for (const Case& c : cases) {
        auto* v = new ZZTrace(SAMPLE_U16, n);
        v->sampleInterval = kInterval;
        v->displayXScale = kInterval;
        v->setName("CBV");
        for (uint32_t i = 0; i < n; ++i)
            v->data->set(i, D + (S - D) * (1 + std::cos(2 * M_PI * i / T)) / 2);
        ASSERT_TRUE(doc.AddTrace(v, true));
        view.logic.SetActiveTrace(v);
        script.answerDialog<CWindowSizeDlg>([](CWindowSizeDlg& d) {
            EXPECT_EQ(d.halfWidth, 10) << "the last value, 10 at first";
            d.halfWidth = 10;
        });
        ZZTrace* index = PulseIndex(view.logic, doc, c.pulsatility);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(view.logic.activeTrace, index);
        EXPECT_EQ(index->name, c.pulsatility ? "Pulsatility Index" : "Resistance Index");
        EXPECT_EQ(index->yGroup, 2);
        double worst = 0;
        for (uint32_t i = 100; i < n - 100; ++i)
            worst = std::max(worst, std::abs(index->data->getValue(i) * index->yScale - c.truth));
        std::printf("%s of a known pulse: truth %.4f, worst error %.4f\n", index->name.c_str(), c.truth,
                    worst);
        EXPECT_LT(worst, 0.01);
        EXPECT_EQ(tracesNamed("systolic peak").back()->data->getValue(300u), S);
        EXPECT_EQ(tracesNamed("diastolic min").back()->data->getValue(300u), D);
    }
    EXPECT_EQ(tracesNamed("mean").size(), 1u) << "only the pulsatility index makes a mean";
}

TEST_F(ReviewCalc, ResistanceIsZeroWhereThereIsNoSystolicPeakAndCancelSkipsTheMarks) {
    ZZTrace* v = addVelocity(50);
    v->data->fill(0.0);
    view.logic.SetActiveTrace(v);
    script.cancelDialog<CWindowSizeDlg>();
    ZZTrace* index = PulseIndex(view.logic, doc, false);
    ASSERT_NE(index, nullptr);
    for (uint32_t i = 0; i < 50; ++i)
        ASSERT_EQ(index->data->getValue(i), 0.0) << i;
    EXPECT_EQ(userSettingsOf(doc).charts.pulseWindowHalfWidth, 10);
}

TEST_F(ReviewCalc, CbvTargetChoicesRefuseASpectrumAndAnotherRate) {
    C2DTrace* s = add(bandSpectrum({10, 20, 30}));
    C2DTrace* other = add(bandSpectrum({1, 2, 3}));
    ZZTrace* slow = addVelocity(3);
    slow->sampleInterval = 0.02;
    view.logic.SetActiveTrace(s);
    struct Case {
        ZZTrace* pick;
        const char* message;
    } cases[] = {{other, "Doppler spectrum trace"}, {slow, "Sample rates are not the same"}};
    for (const Case& c : cases) {
        script.answerDialog<COutputToDlg>([](COutputToDlg& d) { d.choice = COutputToDlg::kUpdateExisting; });
        script.answerDialog<CSelectTraceDlg>(
            [&](CSelectTraceDlg& d) { d.m_selected = int(doc.content.traces.IndexOf(c.pick)); });
        EXPECT_EQ(PrepareCbvTarget(view.logic, doc), nullptr);
        EXPECT_TRUE(script.shown(c.message)) << c.message;
        EXPECT_EQ(view.logic.sourceTrace, nullptr);
    }
    // A new trace over the whole spectrum, then the same values on a second run into it.
    script.answerDialog<COutputToDlg>([](COutputToDlg& d) { d.choice = COutputToDlg::kNewTrace; });
    ZZTrace* cbv = PrepareCbvTarget(view.logic, doc);
    ASSERT_NE(cbv, nullptr);
    EXPECT_EQ(cbv->name, "CBV");
    EXPECT_EQ(cbv->yUnits, "mm/s");
    EXPECT_EQ(cbv->data->count, 3u);
    doc.UpdateAllViews(nullptr, 0, cbv);
    ASSERT_TRUE(CalculateCbv(view.logic, doc));
    const double first[] = {cbv->data->getValue(0u), cbv->data->getValue(1u), cbv->data->getValue(2u)};
    EXPECT_EQ(first[2], 3000.0);
    view.logic.SetActiveTrace(s);
    script.answerDialog<COutputToDlg>([](COutputToDlg& d) { d.choice = COutputToDlg::kUpdateExisting; });
    script.answerDialog<CSelectTraceDlg>(
        [&](CSelectTraceDlg& d) { d.m_selected = int(doc.content.traces.IndexOf(cbv)); });
    cbv->data->fill(0.0);
    ASSERT_EQ(PrepareCbvTarget(view.logic, doc), cbv);
    ASSERT_TRUE(CalculateCbv(view.logic, doc));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(cbv->data->getValue(i), first[i]);
}

TEST_F(ReviewCalc, ThresholdMaximumIsPercentForTotalPowerElseTheSpectrumsFullScale) {
    EXPECT_FALSE(ThresholdMaximum(view.logic, userSettingsOf(doc).doppler).has_value()) << "no source";
    C2DTrace* s = bandSpectrum({1});
    s->intensityFullScale = 800;
    add(s);
    view.logic.sourceTrace = s;
    for (int m = 0; m < 5; ++m) {
        userSettingsOf(doc).doppler.cbvMethod = m;
        EXPECT_EQ(ThresholdMaximum(view.logic, userSettingsOf(doc).doppler), m == 2 ? 100.0 : 800.0) << m;
    }
}

// Rows whose first cosine term swings 10 times in 128 rows: from the 128th row on, where the
// FFT trace has its first full window, to the one before the last sample, where the windows
// end, the centroid of its spectrum lies at bin 10.
TEST_F(ReviewCalc, CbvUsingFftFindsTheSwingOfTheRowsCosineTerm) {
    constexpr uint32_t rows = 400, width = 32;
    auto* scan = new C2DTrace(SAMPLE_2D_DOUBLE, rows, width);
    for (uint32_t r = 0; r < rows; ++r) {
        auto* row = static_cast<double*>(scan->data->getAddress(r));
        for (uint32_t i = 0; i < width; ++i)
            row[i] = 100.0 + 50.0 * std::cos(2 * M_PI * i / width) * std::cos(2 * M_PI * 10.0 * r / 128.0);
    }
    scan->sampleInterval = kInterval;
    scan->displayXScale = kInterval;
    scan->setName("scan");
    add(scan);
    view.logic.SetActiveTrace(scan);
    ZZTrace* cbv = CalculateCbvUsingFft(view.logic, doc);
    ASSERT_NE(cbv, nullptr);
    EXPECT_EQ(cbv->name, "cbv");
    ASSERT_EQ(tracesNamed("real").size(), 2u) << "real and its FFT";
    ASSERT_EQ(tracesNamed("FFT of real").size(), 1u);
    ASSERT_EQ(cbv->data->count, rows);
    double worst = 0;
    for (uint32_t r = 128; r < rows - 1; ++r)
        worst = std::max(worst, std::abs(cbv->data->getValue(r) - 10.0));
    std::printf("CBV by FFT of a swing in bin 10: worst centroid error %.3f bins\n", worst);
    EXPECT_LT(worst, 0.5);
    EXPECT_EQ(view.logic.activeTrace, cbv);
}

// With the automatic threshold every contour takes the noise level, whatever its own level:
// the ten traces come out the same, and the threshold is back afterwards.
TEST_F(ReviewCalc, WithAutonoiseEveryContourUsesTheNoiseLevel) {
    C2DTrace* s = add(makeSpectrum(20, [](uint32_t r, int k) { return k <= 10 + int(r) ? 1000 : 30; }));
    view.logic.SetActiveTrace(s);
    userSettingsOf(doc).doppler.autonoise = true;
    doc.threshold = 123;
    ASSERT_EQ(PowerContour(view.logic, doc), 10);
    EXPECT_EQ(doc.threshold, 123);
    const std::vector<ZZTrace*> contours = tracesNamed("% contour");
    ASSERT_EQ(contours.size(), 10u);
    for (const ZZTrace* t : contours)
        for (uint32_t i = 0; i < 20; ++i)
            ASSERT_EQ(t->data->getValue(i), contours[0]->data->getValue(i)) << t->name << " at " << i;
    EXPECT_NE(contours[0]->data->getValue(5u), 0.0);
}
