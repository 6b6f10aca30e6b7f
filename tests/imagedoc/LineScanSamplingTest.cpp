// An image view's side of the live line scan: which items are the measuring lines, how a
// line or the ROI sets the scan up, how many fields a late image skips, and what is sampled
// into the scan for each field mode, against a scan double that notes every call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagedoc/LineScanSampling.h"
#include "platform/framework/Document.h"
#include "shell/Neighbours.h"
#include "signal/Cubyte2Vect.h"
#include "support/DimTestSupport.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

class AView : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

class ScanDouble : public ILiveLineScan {
public:
    struct Setup {
        int n, width;
        double dt, scale;
        std::string units, title;
    };
    struct TwoSetup {
        int n, m;
        double dt, distance;
    };

    CView* lineScanOwner() const override { return owner; }
    void setLineScanOwner(CView* view) override { owner = view; }
    int lineScanMethod() const override { return method; }
    bool lineScanInterlaced() const override { return interlaced; }
    Cubyte2Vect* SetupLineScan(CView* view, int n, int width, double dt, double scale,
                               const std::string& units, const std::string& title) override {
        if (owner != nullptr && owner != view) return nullptr;
        owner = view;
        setups.push_back({n, width, dt, scale, units, title});
        s1.setCount(uint32_t(n * width));
        return &s1;
    }
    void SetupTwoLineScan(CView* view, int n, int m, double dt, double distance, const std::string&,
                          const std::string&) override {
        owner = view;
        twoSetups.push_back({n, m, dt, distance});
        s1.setCount(uint32_t(n));
        s2.setCount(uint32_t(m));
    }
    Cubyte2Vect* SkipFields(int n) override {
        skips.push_back(n);
        return running ? &s1 : nullptr;
    }
    Cubyte2Vect* AddSampledLines(int) override {
        first.emplace_back(s1.elements, s1.elements + s1.count);
        second.emplace_back(s2.elements, s2.elements + s2.count);
        return running ? &s1 : nullptr;
    }
    Cubyte2Vect* sampleBuffer() override { return &s1; }
    Cubyte2Vect* secondSampleBuffer() override { return &s2; }
    void StartScan() override {}
    void StopScan() override {}
    void ShowScanWindow() override {}
    void markUnmodified() override {}
    void setScanRows(int) override {}

    CView* owner = nullptr;
    int method = 0;
    bool interlaced = false;
    bool running = true;
    Cubyte2Vect s1, s2;
    std::vector<Setup> setups;
    std::vector<TwoSetup> twoSetups;
    std::vector<int> skips;
    std::vector<std::vector<uint16_t>> first, second; // the buffers at each commit
};

class LineScanSamplingTest : public ZBasicDocFixture {
protected:
    LineScanSamplingTest() {
        doc.m_bAutoDelete = false;
        doc.SetTitle("cap");
        doc.m_image = patternImage(60, 40);
    }
    // A horizontal line along row y from x0 to x1.
    void addLine(int32_t x0, int32_t x1, int32_t y, int32_t width = 1) {
        doc.CurrentList().AddCopy(makeDim<CDimLine>({CPoint(x0, y), CPoint(x1, y)}, width).get());
    }
    LineScanSampling::Source source() { return {doc, &view, measuring, second, 25.0}; }

    ZBasicDoc doc;
    AView view, other;
    int32_t measuring = -1, second = -1;
    LineScanSampling sampling;
    ScanDouble scan;
};

} // namespace

TEST(MeasuringLines, AreKeptWithinTheList) {
    struct Case {
        int32_t count, line, second;
        bool ok;
        int32_t lineAfter, secondAfter;
    };
    const Case cases[] = {
        {0, 2, 1, false, -1, -1}, {1, -1, -1, true, 0, -1}, {1, 0, 0, true, 0, -1}, {3, 5, -1, true, 0, 1},
        {3, 2, 1, true, 2, 1},    {3, 1, 3, true, 1, 1},    {2, 1, 0, true, 1, 0},
    };
    for (const Case& c : cases) {
        int32_t line = c.line, second = c.second;
        EXPECT_EQ(ValidateMeasuringLines(c.count, line, second), c.ok) << c.count;
        EXPECT_EQ(line, c.lineAfter) << c.count << " " << c.line;
        EXPECT_EQ(second, c.secondAfter) << c.count << " " << c.second;
    }
}

TEST_F(LineScanSamplingTest, AMeasuringLineSetsTheScanUpForItsPoints) {
    addLine(10, 40, 20, 3);
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        ScanDouble s;
        s.interlaced = interlaced;
        sampling.Setup(source(), &s);
        ASSERT_EQ(s.setups.size(), 1u);
        const int whole = sampling.list(0, 0).count;
        const int fields = std::max(sampling.list(0, 1).count, sampling.list(0, 2).count);
        EXPECT_GE(whole, 30);
        EXPECT_EQ(s.setups[0].n, interlaced ? fields : whole);
        EXPECT_EQ(s.setups[0].width, 3);
        EXPECT_DOUBLE_EQ(s.setups[0].dt, 0.02);
        EXPECT_DOUBLE_EQ(s.setups[0].scale, 1.0);
        EXPECT_EQ(s.setups[0].title, "cap line1");
        EXPECT_EQ(measuring, 0);
        EXPECT_EQ(s.owner, &view);
    }
}

TEST_F(LineScanSamplingTest, AScanOwnedByAnotherViewIsNeitherSetUpNorFed) {
    addLine(10, 40, 20);
    scan.owner = &other;
    sampling.Setup(source(), &scan);
    sampling.Sample(source(), &scan, *doc.m_image, 2, kScanWholeFrame);
    EXPECT_TRUE(scan.setups.empty());
    EXPECT_TRUE(scan.skips.empty());
    EXPECT_TRUE(scan.first.empty());
}

// Without items the ROI is the line: across its longer side, half the rows of a tall one
// when fields are taken apart.
TEST_F(LineScanSamplingTest, TheRoiSetsTheScanUpWithoutItems) {
    struct Case {
        CRect roi;
        bool interlaced;
        int n;
        double scale;
    };
    const Case cases[] = {
        {CRect(5, 5, 45, 15), false, 40, 1.0},
        {CRect(5, 5, 15, 35), false, 30, 1.0},
        {CRect(5, 5, 15, 35), true, 15, 2.0},
    };
    for (const Case& c : cases) {
        ScanDouble s;
        s.interlaced = c.interlaced;
        doc.m_roi = c.roi;
        sampling.Setup(source(), &s);
        ASSERT_EQ(s.setups.size(), 1u);
        EXPECT_EQ(s.setups[0].n, c.n);
        EXPECT_EQ(s.setups[0].width, 1);
        EXPECT_DOUBLE_EQ(s.setups[0].scale, c.scale);
        EXPECT_EQ(s.setups[0].title, "cap ROI");
    }
}

TEST_F(LineScanSamplingTest, FieldsThatWentByAreSkipped) {
    // A scan of whole frames has a row per frame, so frames that went by skip a row each;
    // an interlaced one has a row per field.
    struct Case {
        int fields, mode;
        bool interlaced;
        std::vector<int> skips;
    };
    const Case cases[] = {
        {120, kScanWholeFrame, true, {48}}, {120, kScanWholeFrame, false, {24}},
        {1, kScanWholeFrame, false, {}},    {2, kScanWholeFrame, true, {}},
        {6, kScanWholeFrame, true, {4}},    {6, kScanWholeFrame, false, {2}},
        {1, kScanEvenField, false, {}},     {3, kScanOddField, false, {2}},
        {3, kScanOddField, true, {2}},
    };
    addLine(10, 40, 20);
    for (const Case& c : cases) {
        ScanDouble s;
        s.interlaced = c.interlaced;
        sampling.Setup(source(), &s);
        sampling.Sample(source(), &s, *doc.m_image, c.fields, c.mode);
        EXPECT_EQ(s.skips, c.skips) << c.fields << " " << c.mode << " " << c.interlaced;
        EXPECT_EQ(s.first.size(), c.interlaced && c.mode == kScanWholeFrame ? 2u : 1u) << c.fields;
    }
}

// The pattern image holds x + 10 y at (x, y): a line along row 20 samples x + 200, and a
// field one of its rows, still rising by one a point.
TEST_F(LineScanSamplingTest, EachFieldModeSamplesItsRowsOfTheLine) {
    addLine(10, 40, 20);
    struct Case {
        bool interlaced;
        int mode;
        size_t commits;
    };
    for (const Case c :
         {Case{false, kScanWholeFrame, 1}, Case{true, kScanWholeFrame, 2}, Case{false, kScanEvenField, 1}}) {
        SCOPED_TRACE(testing::Message() << c.interlaced << " " << c.mode);
        ScanDouble s;
        s.interlaced = c.interlaced;
        sampling.Setup(source(), &s);
        sampling.Sample(source(), &s, *doc.m_image, 1, c.mode);
        ASSERT_EQ(s.first.size(), c.commits);
        const std::vector<uint16_t>& row = s.first.front();
        ASSERT_GE(row.size(), 30u);
        if (!c.interlaced && c.mode == kScanWholeFrame) EXPECT_EQ(row.front(), 210);
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_EQ(row[i], row[i - 1] + 1) << i;
    }
    // A scan that stops taking lines after the first field gets no second one.
    ScanDouble stopped;
    stopped.interlaced = true;
    stopped.running = false;
    sampling.Setup(source(), &stopped);
    sampling.Sample(source(), &stopped, *doc.m_image, 1, kScanWholeFrame);
    EXPECT_EQ(stopped.first.size(), 1u);
}

TEST_F(LineScanSamplingTest, TwoLinesFeedBothBuffersAndOneItemFallsBackToTheRoi) {
    addLine(10, 40, 5);
    addLine(10, 40, 15);
    ScanDouble s;
    s.method = 2;
    sampling.Setup(source(), &s);
    ASSERT_EQ(s.twoSetups.size(), 1u);
    EXPECT_DOUBLE_EQ(s.twoSetups[0].distance, 10.0);
    sampling.Sample(source(), &s, *doc.m_image, 1, kScanWholeFrame);
    ASSERT_EQ(s.first.size(), 1u);
    EXPECT_EQ(s.first[0].front(), 60);
    EXPECT_EQ(s.second[0].front(), 160);

    // One item with the two-line method: the ROI's column means instead.
    doc.CurrentList().RemoveAt(1);
    doc.m_roi = CRect(10, 0, 50, 10);
    ScanDouble one;
    one.method = 2;
    one.owner = &view;
    one.s1.setCount(40);
    sampling.Sample(source(), &one, *doc.m_image, 1, kScanWholeFrame);
    ASSERT_EQ(one.first.size(), 1u);
    // Column x over rows 0..9: x + 45 on average, truncated.
    EXPECT_EQ(one.first[0][0], 55);
    EXPECT_EQ(one.first[0][39], 94);
}
