// The live line scan: who may set it up, the time a row stands for, what a committed field
// becomes (the row, the subtraction, the two lines' means), skipped fields and markers, and
// velocities recovered from scans of known speed fed field by field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "charts/ChartMarker.h"
#include "linescan/LineScanBlock.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/framework/Document.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"
#include "support/ArchiveBytes.h"
#include "support/InContext.h"
#include "support/LineScanTestSupport.h"
#include "support/SpaceTimeScan.h"
#include "support/ZchartDocTestSupport.h"

namespace {

class TestLiveScanDoc : public ZlineScanDoc {
public:
    TestLiveScanDoc() { m_bAutoDelete = false; }
};

class OwnerView : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

class LiveLineScan : public ChartFixture {
protected:
    // A new live document set up for n points lineWidth across at 0.02 s a field.
    Cubyte2Vect* setUp(TestLiveScanDoc& doc, int n, int width, double field = 0.02) {
        if (!doc.OnNewDocument()) return nullptr;
        return doc.SetupLineScan(&view, n, width, field, 0.5, "um", "scan");
    }
    static uint16_t bandAt(const ZlineScanDoc& doc, uint32_t row, uint32_t i) {
        return static_cast<const uint16_t*>(doc.traces.scan2D->data->getAddress(row))[i];
    }
    static void fillSample(Cubyte2Vect& v, uint16_t base) {
        for (uint32_t i = 0; i < v.count; ++i)
            v.elements[i] = uint16_t(base + i % 7);
    }

    OwnerView view, other;
};

} // namespace

TEST_F(LiveLineScan, TheFirstDocumentIsTheLiveOneAndOnlyItOpens) {
    AppContext context;
    {
        TestLiveScanDoc first, second;
        first.SetContext(&context);
        second.SetContext(&context);
        EXPECT_EQ(context.liveLineScan, nullptr);
        ASSERT_TRUE(first.OnNewDocument());
        EXPECT_EQ(context.liveLineScan, &first);
        EXPECT_EQ(first.GetTitle(), "Linescan");
        EXPECT_NE(first.traces.cbv, nullptr);
        EXPECT_FALSE(second.OnNewDocument());
        EXPECT_EQ(context.liveLineScan, &first);
        // Opened again, the live one stays so.
        ASSERT_TRUE(first.OnNewDocument());
        EXPECT_EQ(context.liveLineScan, &first);
    }
    EXPECT_EQ(context.liveLineScan, nullptr);
    {
        // Once it has gone, the next one opened is the live one.
        InContext<TestLiveScanDoc> next;
        next.SetContext(&context);
        ASSERT_TRUE(next.OnNewDocument());
        EXPECT_EQ(context.liveLineScan, &next);
    }
    EXPECT_EQ(context.liveLineScan, nullptr);
}

// Refusals change nothing: the owner, the buffers and the traces stay as they were.
TEST_F(LiveLineScan, SetupIsRefusedToAnotherViewWithoutPointsAndForTwoLines) {
    struct Case {
        const char* what;
        bool otherOwns;
        int n;
        int method;
    };
    const Case cases[] = {
        {"another view owns it", true, 40, 0},
        {"no points", false, 0, 0},
        {"two-line method", false, 40, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InContext<TestLiveScanDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.settings.cbvmethod = c.method;
        if (c.otherOwns) doc.ownerView = &other;
        EXPECT_EQ(doc.SetupLineScan(&view, c.n, 3, 0.02, 1.0, "um", "x"), nullptr);
        EXPECT_EQ(doc.ownerView, c.otherOwns ? &other : nullptr);
        EXPECT_EQ(doc.sample1.count, 0u);
        EXPECT_EQ(doc.traces.scanTrace, nullptr);
    }
    // The two-line setup needs the two-line method.
    InContext<TestLiveScanDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetupTwoLineScan(&view, 10, 10, 0.02, 5.0, "um", "x");
    EXPECT_EQ(doc.ownerView, nullptr);
    EXPECT_EQ(doc.traces.line1, nullptr);
}

// A row is one field when fields are taken apart, else one frame; sampleperiod fields a row.
TEST_F(LiveLineScan, ARowStandsForTheFieldsItTakes) {
    struct Case {
        bool interlace;
        int period;
        double field, dt;
    };
    const Case cases[] = {
        {false, 1, 0.02, 0.04}, {true, 1, 0.02, 0.02}, {true, 3, 0.01, 0.03}, {false, 2, 0.02, 0.08}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interlace << " " << c.period);
        InContext<TestLiveScanDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.settings.useinterlace = c.interlace;
        doc.sampleperiod = c.period;
        Cubyte2Vect* buffer = doc.SetupLineScan(&view, 20, 2, c.field, 0.5, "um", "scan");
        ASSERT_EQ(buffer, &doc.sample1);
        EXPECT_EQ(doc.ownerView, &view);
        EXPECT_EQ(doc.sample1.count, 40u);
        EXPECT_EQ(doc.previous2nd1.count, 40u);
        ASSERT_NE(doc.traces.scanTrace, nullptr);
        EXPECT_DOUBLE_EQ(doc.traces.scanTrace->sampleInterval, c.dt);
        EXPECT_DOUBLE_EQ(doc.traces.scanTrace->yScale, 0.5);
        EXPECT_EQ(doc.traces.scanTrace->yUnits, "um");
        EXPECT_EQ(doc.traces.scan2D->data->width, 40u);
        ASSERT_NE(doc.traces.correllogram, nullptr);
        EXPECT_EQ(doc.traces.correllogram->data->width, uint32_t(linescan::OneLineCorrellogramWidth(20)));
    }
}

TEST_F(LiveLineScan, ACommittedFieldIsTheNextRowOnlyWhileRunning) {
    InContext<TestLiveScanDoc> doc;
    Cubyte2Vect* buffer = setUp(doc, 30, 2);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(doc.AddSampledLines(1), nullptr);
    EXPECT_EQ(doc.SkipFields(3), nullptr);
    ASSERT_TRUE(doc.StartMonitor(nullptr));
    for (uint16_t f = 0; f < 3; ++f) {
        const uint32_t row = doc.traces.scan2D->head;
        fillSample(*buffer, uint16_t(10 * f + 1));
        EXPECT_EQ(doc.AddSampledLines(1), buffer);
        EXPECT_EQ(doc.traces.scan2D->rowValues->getValue(row), 30.0);
        for (uint32_t i : {0u, 17u, 59u})
            EXPECT_EQ(bandAt(doc, row, i), 10 * f + 1 + i % 7) << f << "," << i;
        EXPECT_EQ(doc.traces.scan2D->head, row + 1);
        EXPECT_EQ(doc.traces.cbv->head, row + 1);
    }
    EXPECT_FALSE(doc.newSetup);
}

// Each stored row is the difference to the line two commits back: a still image gives 128.
TEST_F(LiveLineScan, SubtractModeStoresTheChangeSinceTheSameFieldOfTheLastFrame) {
    InContext<TestLiveScanDoc> doc;
    Cubyte2Vect* buffer = setUp(doc, 12, 1);
    ASSERT_NE(buffer, nullptr);
    doc.subtracting = true;
    doc.StartMonitor(nullptr);
    fillSample(*buffer, 50);
    for (int f = 0; f < 4; ++f) {
        const uint32_t row = doc.traces.scan2D->head;
        doc.AddSampledLines(1);
        if (f >= 2)
            for (uint32_t i = 0; i < 12; ++i)
                EXPECT_EQ(bandAt(doc, row, i), 128) << f << "," << i;
    }
    // Lines of 60 and then 70: each row is its line less the one two commits back.
    for (const auto& [base, stored] : {std::pair{60, 138}, std::pair{70, 148}}) {
        fillSample(*buffer, uint16_t(base));
        const uint32_t row = doc.traces.scan2D->head;
        doc.AddSampledLines(1);
        for (uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(bandAt(doc, row, i), stored) << base << "," << i;
    }
}

TEST_F(LiveLineScan, SkippedFieldsLeaveEmptyRowsAndMoveTheMarkersBack) {
    struct Case {
        int period, skipped, rows;
    };
    for (const Case c : {Case{1, 5, 5}, Case{2, 4, 2}}) {
        SCOPED_TRACE(c.period);
        InContext<TestLiveScanDoc> doc;
        ASSERT_NE(setUp(doc, 16, 1), nullptr);
        doc.sampleperiod = c.period;
        doc.StartMonitor(nullptr);
        const double dt = static_cast<ZZTrace*>(doc.content.traces[0])->sampleInterval;
        doc.traces.scan2D->rowValues->fill(16.0);
        auto* marker = new CMarker;
        marker->x = 10.0;
        ASSERT_TRUE(doc.AddMarker(marker));
        const uint32_t head = doc.traces.scan2D->head;
        ASSERT_EQ(doc.SkipFields(c.skipped), &doc.sample1);
        EXPECT_EQ(doc.traces.scan2D->head, head + uint32_t(c.rows));
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(doc.traces.scan2D->rowValues->getValue(head + uint32_t(r)), 0.0) << r;
        EXPECT_EQ(doc.traces.scan2D->rowValues->getValue(head + uint32_t(c.rows)), 16.0);
        EXPECT_NEAR(marker->x, 10.0 - dt * c.skipped / c.period, 1e-12);
    }
}

TEST_F(LiveLineScan, WithSamplePeriodTwoTheSecondFieldOverwritesTheFirstInOneRow) {
    InContext<TestLiveScanDoc> doc;
    Cubyte2Vect* buffer = setUp(doc, 8, 1);
    ASSERT_NE(buffer, nullptr);
    doc.sampleperiod = 2;
    doc.StartMonitor(nullptr);
    const uint32_t row = doc.traces.scan2D->head;
    fillSample(*buffer, 10);
    doc.AddSampledLines(1);
    EXPECT_EQ(doc.traces.scan2D->head, row);
    fillSample(*buffer, 90);
    doc.AddSampledLines(1);
    EXPECT_EQ(doc.traces.scan2D->head, row + 1);
    EXPECT_EQ(bandAt(doc, row, 0), 90);
}

TEST_F(LiveLineScan, TwoLinesCommitTheirMeans) {
    InContext<TestLiveScanDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.settings.cbvmethod = 2;
    doc.lineWidth = 1;
    doc.SetupTwoLineScan(&view, 4, 6, 0.02, 10.0, "um", "two");
    ASSERT_NE(doc.traces.line1, nullptr);
    ASSERT_NE(doc.traces.line2, nullptr);
    EXPECT_EQ(doc.sample1.count, 4u);
    EXPECT_EQ(doc.sample2.count, 6u);
    EXPECT_EQ(doc.traces.scanTrace, nullptr);
    EXPECT_DOUBLE_EQ(doc.lineDistance, 10.0);
    doc.StartMonitor(nullptr);
    const uint32_t r1 = doc.traces.line1->head, r2 = doc.traces.line2->head;
    for (uint32_t i = 0; i < 4; ++i)
        doc.sample1.elements[i] = uint16_t(10 * (i + 1)); // mean 25
    for (uint32_t i = 0; i < 6; ++i)
        doc.sample2.elements[i] = uint16_t(i); // mean 2.5
    EXPECT_EQ(doc.AddSampledLines(1), &doc.sample1);
    EXPECT_DOUBLE_EQ(doc.traces.line1->data->getValue(r1), 25.0);
    EXPECT_DOUBLE_EQ(doc.traces.line2->data->getValue(r2), 2.5);
}

// Scans of known speed fed one field at a time through the document: the median accepted
// velocity is the speed in points per second.
TEST_F(LiveLineScan, CommittedFieldsGiveTheSpeedTheyWereMadeWith) {
    struct Case {
        double pointsPerRow;
        int lineWidth;
    };
    const int n = 120, rows = 300;
    const double field = 0.01; // fields taken apart: one row a field
    for (const Case c : {Case{2.0, 1}, Case{5.0, 3}, Case{8.0, 1}}) {
        SCOPED_TRACE(c.pointsPerRow);
        InContext<TestLiveScanDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.settings.useinterlace = true;
        doc.SetNoPtsToSample(rows);
        Cubyte2Vect* buffer = doc.SetupLineScan(&view, n, c.lineWidth, field, 1.0, "um", "scan");
        ASSERT_NE(buffer, nullptr);
        doc.StartMonitor(nullptr);
        const SpaceTimeScan scan = makeScan(rows, n, c.pointsPerRow, 7u);
        std::vector<double> accepted;
        for (int j = 0; j < rows; ++j) {
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < c.lineWidth; ++k)
                    buffer->elements[x * c.lineWidth + k] =
                        uint16_t(std::lround(std::clamp(scan.at(j, x), 0.0, 255.0)));
            const uint32_t head = doc.traces.cbv->head;
            buffer = doc.AddSampledLines(1);
            ASSERT_NE(buffer, nullptr);
            if (const double v = doc.traces.cbv->data->getValue(head); j > 20 && v >= 0.0)
                accepted.push_back(v);
        }
        ASSERT_GT(accepted.size(), size_t(rows / 2));
        const double expected = c.pointsPerRow / field;
        const double got = medianOf(accepted);
        std::printf("live line scan: %.1f points/s expected, %.1f recovered (%.2f %%)\n", expected, got,
                    100.0 * (got - expected) / expected);
        EXPECT_NEAR(got, expected, 0.05 * expected);
    }
}

// The velocity record the video's rows take: the accepted velocities of the marked part (the
// whole ring without one), however many rejections come in a row, and the mean correlation
// of the rows at the limit or above.
TEST_F(LiveLineScan, TheVelocityResultIsOfTheAcceptedRowsOfThePartMarked) {
    InContext<TestLiveScanDoc> doc;
    ASSERT_NE(setUp(doc, 40, 1), nullptr);
    doc.SetNoPtsToSample(8);
    doc.settings.coeflimit = 0.2;
    const double rejected = linescan::kRejectedVelocity;
    const double cbv[8] = {rejected, rejected, rejected, 10.0, -20.0, rejected, rejected, 30.0};
    const double r[8] = {100, 150, 199, 200, 800, 900, 0, 700};
    for (uint32_t i = 0; i < 8; ++i) {
        doc.traces.cbv->data->set(i, cbv[i]);
        doc.traces.correlation->data->set(i, r[i]);
    }
    const double scale = doc.traces.cbv->yScale; // um per point: 0.5
    ASSERT_EQ(scale, 0.5);
    struct Case {
        int first, last;
        double mean, highest, lowest, accepted;
    };
    const Case cases[] = {
        {0, 0, 20.0 / 3, 30.0, -20.0, 100.0 * 3 / 8}, // the whole ring
        {3, 5, -5.0, 10.0, -20.0, 100.0},             // rows 3 and 4
        {6, 4, 20.0, 30.0, 10.0, 100.0 * 2 / 6},      // round the ring: 6, 7, 0 .. 3
        {0, 3, 0.0, 0.0, 0.0, 0.0},                   // only rejections: nothing
    };
    for (const Case& c : cases) {
        CResultRecord record;
        fillVelocityRecord(*doc.traces.cbv, doc.traces.correlation, c.first, c.last, doc.settings.coeflimit,
                           record);
        SCOPED_TRACE(c.first);
        ASSERT_EQ(record.m_values.size(), 8u);
        EXPECT_EQ(record.m_text3, doc.traces.cbv->yUnits);
        EXPECT_NEAR(record.m_values[2], c.mean * scale, 1e-12);
        EXPECT_NEAR(record.m_values[3], c.highest * scale, 1e-12);
        EXPECT_NEAR(record.m_values[4], c.lowest * scale, 1e-12);
        EXPECT_NEAR(record.m_values[5], c.accepted, 1e-12);
        EXPECT_NEAR(record.m_values[7], (200 + 800 + 900 + 700) / 4 * 0.001, 1e-12);
    }

    // Through the document: without a window the whole ring; with Hough the segments' summary.
    CResultRecord whole;
    doc.ShowVelocityResult(&whole);
    EXPECT_NEAR(whole.m_values[2], 20.0 / 3 * scale, 1e-12);
    doc.settings.dohough = true;
    ASSERT_TRUE(doc.EnsureSegmentTable());
    doc.segments.Append({0, 0, 2, 4});
    CResultRecord slopes;
    doc.ShowVelocityResult(&slopes);
    EXPECT_EQ(slopes.m_values[2], 2.0);
    EXPECT_EQ(slopes.m_values[5], 1.0);
    // One streak is the velocity of its own stretch, not of the scan: at one point a row,
    // which the columns resolve, still not given as the velocity.
    const double dt = doc.traces.scanTrace->sampleInterval, yScale = doc.traces.scanTrace->yScale;
    doc.segments.Clear();
    doc.segments.Append({0, 0, 16 * dt, 16 * yScale});
    CResultRecord one;
    doc.ShowVelocityResult(&one);
    EXPECT_NEAR(one.m_values[2], yScale / dt, 1e-9);
    EXPECT_EQ(resolutionOf(one).verdict, VelocityVerdict::belowResolution);
    EXPECT_EQ(resolutionOf(one).setting, ResolvingSetting::oneLine);
    EXPECT_NE(log.text().find(": 1 Hough streaks over"), std::string::npos);
}

// Before a new line is scanned every trace is emptied, and a row no field reaches is no
// velocity; a recorded frame is one row whatever the interlace and the sample period.
TEST_F(LiveLineScan, ClearingTheScanLeavesRejectedRowsAndRowsLastAFrame) {
    InContext<TestLiveScanDoc> doc;
    ASSERT_NE(setUp(doc, 40, 1), nullptr);
    doc.traces.cbv->data->fill(12.0);
    doc.traces.correlation->data->fill(900.0);
    doc.ClearScan();
    for (uint32_t i = 0; i < doc.traces.cbv->data->count; ++i) {
        EXPECT_EQ(doc.traces.cbv->data->getValue(i), linescan::kRejectedVelocity);
        EXPECT_EQ(doc.traces.cbvUncut->data->getValue(i), linescan::kRejectedVelocity);
        EXPECT_EQ(doc.traces.correlation->data->getValue(i), 0.0);
    }
    struct Case {
        bool interlace;
        int period;
        double field;
    };
    for (const Case& c :
         {Case{false, 1, 0.02}, Case{true, 1, 0.04}, Case{false, 2, 0.01}, Case{true, 3, 0.04 / 3}}) {
        doc.settings.useinterlace = c.interlace;
        doc.sampleperiod = c.period;
        EXPECT_NEAR(doc.fieldIntervalForRows(0.04), c.field, 1e-15) << c.interlace << " " << c.period;
    }
}

TEST_F(LiveLineScan, RowsFromTheSettingsAreHeldToWhatTheScanMayTake) {
    struct Case {
        int32_t stored, taken;
    };
    // Two thousand million rows would have the window's traces take tens of gigabytes.
    for (const Case c : {Case{700, 700}, Case{0, 1}, Case{-5, 1}, Case{kMaxLiveScanRows, kMaxLiveScanRows},
                         Case{2000000000, kMaxLiveScanRows}}) {
        theProfile.WriteInt("linescan", "NoPtsToSample", c.stored);
        InContext<TestLiveScanDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(doc.NoPtsToSample, c.taken) << c.stored;
        ASSERT_NE(doc.traces.cbv, nullptr);
        EXPECT_EQ(doc.traces.cbv->data->count, uint32_t(c.taken)) << c.stored;
    }
}

namespace {

// A run of the live scan: `rows` rows of a scan moving kSpeed points a row, fed field by
// field into a ring of kRing rows after an earlier run left its head `before` rows on, its
// first row a black frame (a row of zeros the run measured) when asked. A marker and a slope
// segment end at the newest row's time; the Hough trace is voted.
class SavedLiveRun : public LiveLineScan {
protected:
    static constexpr uint32_t kRing = 300;
    static constexpr int kPoints = 80;
    static constexpr double kField = 0.01; // fields taken apart: a row a field
    static constexpr double kSpeed = 3.0;  // points a row

    void run(TestLiveScanDoc& doc, uint32_t before, uint32_t rows, bool blackFirst) {
        ASSERT_TRUE(doc.OnNewDocument());
        doc.settings.useinterlace = true;
        doc.SetNoPtsToSample(int32_t(kRing));
        Cubyte2Vect* buffer = doc.SetupLineScan(&view, kPoints, 1, kField, 1.0, "um", "scan");
        ASSERT_NE(buffer, nullptr);
        ASSERT_TRUE(doc.StartMonitor(nullptr));
        doc.SkipFields(int(before));
        // As a run starts.
        doc.ClearScan();
        scan = makeScan(int32_t(rows), kPoints, kSpeed, 11u);
        for (uint32_t j = 0; j < rows; ++j) {
            for (int x = 0; x < kPoints; ++x)
                buffer->elements[x] =
                    j == 0 && blackFirst
                        ? 0
                        : uint16_t(std::lround(std::clamp(scan.at(int32_t(j), x), 0.0, 255.0)));
            buffer = doc.AddSampledLines(1);
            ASSERT_NE(buffer, nullptr);
        }
        dt = doc.traces.scan2D->sampleInterval;
        const double newest = (kRing - 1) * dt;
        auto* marker = new CMarker;
        marker->x = newest;
        ASSERT_TRUE(doc.AddMarker(marker));
        ASSERT_TRUE(doc.EnsureSegmentTable());
        doc.segments.Append({newest - 20 * dt, 0.0, newest, 60.0});
        doc.OnCalculateHough();
        ASSERT_NE(doc.hough, nullptr);
        doc.StopMonitor();
    }

    SpaceTimeScan scan;
    double dt = 0.0;
};

} // namespace

// A run the ring outlasts is saved as the rows it gave, oldest first, wherever in the ring it
// began; a run that went round the ring is saved whole from its oldest row. A file saved
// before with the ring's unfilled rows opens as those rows too. Reopened, the scan spans the
// run's time, its marker and segment stay on the row they marked, and Calculate velocity
// gives the speed the rows were made with, of the rows that were measured.
TEST_F(SavedLiveRun, ReopensAsTheRowsTheRunGaveInTimeOrder) {
    struct Case {
        const char* what;
        uint32_t before, rows;
        bool savedBefore; // the chart and the block written as the save wrote them before
        bool blackFirst;
    };
    const Case cases[] = {
        {"a run shorter than the ring", 0, 120, false, false},
        {"a short run across the ring's end", 250, 120, false, false},
        {"a run round the ring", 40, 420, false, false},
        {"a short run in a file saved before", 250, 120, true, false},
        {"a short run that began on a black frame", 0, 120, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("run.zzl");
        uint32_t liveHead = 0;
        {
            InContext<TestLiveScanDoc> doc;
            ASSERT_NO_FATAL_FAILURE(run(doc, c.before, c.rows, c.blackFirst));
            liveHead = doc.traces.scan2D->head;
            if (c.savedBefore) {
                LineScanBlock block;
                block.segments = {doc.segments.at(0)};
                block.settings = doc.settings;
                dir.write("run.zzl", storeBytes([&](CArchive& ar) {
                              doc.content.Serialize(ar);
                              writeLineScanBlock(ar, block);
                          }));
            } else {
                ASSERT_TRUE(doc.OnSaveDocument(path));
            }
            // The live ring stays the ring it was.
            EXPECT_EQ(doc.traces.scan2D->data->count, kRing);
            EXPECT_EQ(doc.traces.scan2D->head, liveHead);
            EXPECT_EQ(static_cast<CMarker*>(doc.content.markers.GetHead())->x, (kRing - 1) * dt);
            EXPECT_NEAR(doc.hough->data->count * doc.hough->sampleInterval, kRing * dt, 1e-9);
        }
        const size_t logged = log.text().size();
        InContext<TestScanDoc> back;
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_TRUE(script.messages.empty());
        const uint32_t kept = std::min(c.rows, kRing);
        // Only a file that holds them says it left unfilled rows out.
        const std::string opening = log.text().substr(logged);
        EXPECT_EQ(opening.find(std::to_string(kRing - kept) + " unfilled rows of the ring left out") !=
                      std::string::npos,
                  c.savedBefore)
            << opening;
        const C2DTrace* band = back.traces.scan2D;
        ASSERT_NE(band, nullptr);
        ASSERT_EQ(band->data->count, kept) << "rows stored";
        ASSERT_NE(back.traces.cbv, nullptr);
        EXPECT_EQ(back.traces.cbv->data->count, kept);
        EXPECT_EQ(back.traces.correllogram->data->count, kept);
        // Oldest first from the head: row j is the run's row rows - kept + j.
        for (uint32_t j = 0; j < kept; ++j) {
            const uint32_t r = (band->head + j) % kept, made = c.rows - kept + j;
            ASSERT_NE(band->rowValues->getValue(r), 0.0) << j;
            for (int x : {0, kPoints / 2, kPoints - 1}) {
                const double want = made == 0 && c.blackFirst
                                        ? 0.0
                                        : std::lround(std::clamp(scan.at(int32_t(made), x), 0.0, 255.0));
                ASSERT_EQ(bandSample(*band, r, uint32_t(x)), want) << j << ", " << x;
            }
        }
        const double newest = (kept - 1) * dt;
        ASSERT_EQ(back.content.markers.GetCount(), 1);
        EXPECT_NEAR(static_cast<CMarker*>(back.content.markers.GetHead())->x, newest, 1e-9);
        ASSERT_EQ(back.segmentCount(), 1);
        EXPECT_NEAR(back.segments.at(0).x2, newest, 1e-9);
        ASSERT_NE(back.hough, nullptr);
        EXPECT_NEAR(back.hough->data->count * back.hough->sampleInterval, kept * dt, 1e-9)
            << "the Hough trace across the rows";
        // The black frame weighs in the background the recalculation starts from.
        if (c.blackFirst) continue;

        back.settings.showcbvvcoef = back.settings.showcbvcorrel = back.settings.dohough = false;
        back.OnCalculateVelocity();
        CResultRecord record;
        const auto head = int32_t(back.traces.cbv->head);
        fillVelocityRecord(*back.traces.cbv, back.traces.correlation, head, head, back.settings.coeflimit,
                           record);
        const double truth = kSpeed / dt;
        std::printf("%s: %u rows, %.1f points/s for %.1f, %.0f %% of the rows accepted\n", c.what,
                    band->data->count, record.m_values[2], truth, record.m_values[5]);
        EXPECT_NEAR(record.m_values[2], truth, 0.03 * truth);
        EXPECT_GT(record.m_values[5], 80.0) << "accepted of the rows measured";
    }
}

// Two lines have no band: their samples tell the rows a run gave. Saved, the run is its rows,
// oldest first, the lines and the velocities in step; a row only one line saw dark is a row.
TEST_F(SavedLiveRun, ATwoLineRunReopensAsItsRows) {
    const uint32_t rows = 90;
    const std::string path = dir.file("two.zzl");
    {
        InContext<TestLiveScanDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.settings.cbvmethod = 2;
        doc.SetNoPtsToSample(int32_t(kRing));
        doc.SetupTwoLineScan(&view, 4, 6, 0.02, 10.0, "um", "two");
        ASSERT_NE(doc.traces.line1, nullptr);
        ASSERT_TRUE(doc.StartMonitor(nullptr));
        doc.SkipFields(250);
        doc.ClearScan();
        for (uint32_t j = 0; j < rows; ++j) {
            std::fill_n(doc.sample1.elements, 4, uint16_t(j));
            std::fill_n(doc.sample2.elements, 6, uint16_t(2 * j + 1));
            ASSERT_NE(doc.AddSampledLines(1), nullptr);
        }
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    InContext<TestScanDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    const ZZTrace* line1 = back.traces.line1;
    const ZZTrace* line2 = back.traces.line2;
    ASSERT_NE(line1, nullptr);
    ASSERT_NE(line2, nullptr);
    ASSERT_EQ(line1->data->count, rows);
    ASSERT_EQ(line2->data->count, rows);
    ASSERT_NE(back.traces.cbv, nullptr);
    EXPECT_EQ(back.traces.cbv->data->count, rows);
    for (uint32_t j = 0; j < rows; ++j) {
        EXPECT_EQ(line1->data->getValue((line1->head + j) % rows), double(j)) << j;
        EXPECT_EQ(line2->data->getValue((line2->head + j) % rows), double(2 * j + 1)) << j;
    }
}

// Fields skipped once the ring has gone round leave rows without a row value that still hold
// the samples of the round before: the ring is full, and a row that holds samples is never
// taken for one nothing was put in (files older than row values derive them from a sample).
TEST_F(SavedLiveRun, SkippedRowsAtTheOldestEndOfAFullRingStay) {
    const std::string path = dir.file("full.zzl");
    {
        InContext<TestLiveScanDoc> doc;
        ASSERT_NO_FATAL_FAILURE(run(doc, 0, kRing, false));
        ASSERT_TRUE(doc.StartMonitor(nullptr));
        ASSERT_EQ(doc.traces.scan2D->head, 0u);
        doc.SkipFields(5);
        std::fill_n(doc.sample1.elements, kPoints, uint16_t(77));
        for (uint32_t j = 5; j < kRing; ++j)
            ASSERT_NE(doc.AddSampledLines(1), nullptr);
        ASSERT_EQ(doc.traces.scan2D->head, 0u);
        ASSERT_EQ(doc.traces.scan2D->rowValues->getValue(0), 0.0);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    InContext<TestScanDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    const C2DTrace* band = back.traces.scan2D;
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->data->count, kRing);
    for (uint32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(band->rowValues->getValue(r), 0.0) << r;
        EXPECT_NE(bandSample(*band, r, 1), 0) << r;
    }
    EXPECT_EQ(bandSample(*band, 5, 1), 77);
}
