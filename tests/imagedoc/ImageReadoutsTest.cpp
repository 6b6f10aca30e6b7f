// The image view's computed readouts: the profile along a line and the histogram of the
// ROI into a live chart, the vignette check's diagonals, statistics, row and log, and Set
// region as an image-document step.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/ZBasicDoc.h"
#include "shell/res/commands.h"
#include "signal/CdataVect.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/LiveChartDouble.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Builds a two-point line dimension running from the first point to the second.
std::unique_ptr<CDimLine> lineDim(CPoint from, CPoint to) {
    return makeDim<CDimLine>({from, to});
}

// Reads each of the data's count samples as a double, so whole charts can be compared with one
// EXPECT_EQ.
std::vector<double> valuesOf(const CdataVect& data) {
    std::vector<double> out;
    for (uint32_t i = 0; i < data.count; ++i)
        out.push_back(data.getValue(i));
    return out;
}

// Builds an 8-bit sample vector holding v. An empty v gives a vector with count 0.
std::unique_ptr<CdataVect> bytes(const std::vector<uint8_t>& v) {
    std::unique_ptr<CdataVect> data(CdataVect::createByType(SAMPLE_U8, uint32_t(v.size())));
    for (size_t i = 0; i < v.size(); ++i)
        data->set(uint32_t(i), v[i]);
    return data;
}

// ---------------------------------------------------------------------------
// The grey-level profile

struct ProfileCase {
    const char* what;
    CPoint from, to;
    double sx, sy;
    // The chart's capacity. A smaller value cuts the profile short.
    int32_t capacity;
    std::vector<double> expected; // the profile's samples
    // The chart interval that is expected, which should equal sx.
    double step;
};

class ProfileSampling : public ::testing::TestWithParam<ProfileCase> {};

// Pixel (x, y) holds x + 10y. A line lists the pixels from its first point up to, but not
// including, its second point. So (10,5)→(15,5) gives 60…64, the reverse gives 65…61, and
// (3,2)→(3,6) gives rows 2 to 5: 23, 33, 43, 53.
TEST_P(ProfileSampling, ListsTheLineAndFillsTheChartWithItsLevels) {
    const ProfileCase& c = GetParam();
    const auto image = patternImage(40, 30);
    const auto line = lineDim(c.from, c.to);
    LiveChartDouble chart;
    chart.capacity = c.capacity;
    ProfileRequest request;
    // The view pointer is only an identity value, checked later against chart.source_.
    request.view = reinterpret_cast<CView*>(0x1234);
    request.image = image.get();
    request.title = "nailfold";
    request.units = "um";
    request.sx = c.sx;
    request.sy = c.sy;
    ::ProfileSampling p;
    const int32_t n = sampleProfile(chart, request, *line, p);
    // With capacity 3, only the first three of the five pixels are counted and charted.
    ASSERT_EQ(n, int32_t(c.expected.size())) << c.what;
    ASSERT_TRUE(fillProfile(chart, *image, p.offsets));
    EXPECT_EQ(valuesOf(*chart.data), c.expected) << c.what;
    EXPECT_EQ(chart.source_, request.view);
    EXPECT_EQ(chart.type, SAMPLE_U8);
    // The chart's name is the request's title followed by " line".
    EXPECT_EQ(chart.name, "nailfold line");
    EXPECT_EQ(chart.xUnits, "um");
    EXPECT_EQ(chart.yUnits, "level");
    EXPECT_DOUBLE_EQ(chart.interval, c.step) << c.what;
}

// Pixel (x, y) holds x + 10 y.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProfileSampling,
    ::testing::Values(
        ProfileCase{"along a row", {10, 5}, {15, 5}, 1.0, 1.0, 1000, {60, 61, 62, 63, 64}, 1.0},
        ProfileCase{"down a column", {3, 2}, {3, 6}, 1.0, 1.0, 1000, {23, 33, 43, 53}, 1.0},
        ProfileCase{"right to left", {15, 5}, {10, 5}, 1.0, 1.0, 1000, {65, 64, 63, 62, 61}, 1.0},
        ProfileCase{"calibrated: steps of sx", {10, 5}, {15, 5}, 2.5, 2.5, 1000, {60, 61, 62, 63, 64}, 2.5},
        ProfileCase{"a chart that holds fewer", {10, 5}, {15, 5}, 1.0, 1.0, 3, {60, 61, 62}, 1.0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The first call lists 8 pixels (x = 1 to 8). Resetting prepared afterwards shows that neither
// failing call prepares the chart. A chart that was never prepared refuses to be filled.
TEST(ProfileSampling, ALineWithoutLengthOrImagePreparesNothing) {
    const auto image = patternImage(40, 30);
    LiveChartDouble chart;
    ::ProfileSampling p;
    ProfileRequest request;
    request.image = image.get();
    ASSERT_EQ(sampleProfile(chart, request, *lineDim({1, 1}, {9, 1}), p), 8);
    chart.prepared = 0;
    // The last line's pixels are not left listed.
    EXPECT_EQ(sampleProfile(chart, request, *lineDim({7, 7}, {7, 7}), p), 0);
    EXPECT_EQ(p.offsets.count, 0);
    request.image = nullptr;
    EXPECT_EQ(sampleProfile(chart, request, *lineDim({1, 1}, {9, 1}), p), 0);
    EXPECT_EQ(chart.prepared, 0);
    LiveChartDouble unprepared;
    EXPECT_FALSE(fillProfile(unprepared, *image, p.offsets));
}

// ---------------------------------------------------------------------------
// The histogram

TEST(Histogram, CountsTheLevelsOfTheRoiOrOfTheWholeImage) {
    // Columns 0–3 hold level 7, and each other pixel holds 200 plus its row. For the whole image
    // that gives 4 × 8 = 32 pixels at 7 and 12 pixels at each level from 200 to 207. The ROI
    // (2,1)–(6,3) excludes its right and bottom edges, so it covers x = 2–5 and y = 1–2: 4 pixels
    // at 7, 2 at 201 and 2 at 202.
    CZZimage image(16, 8, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            image.row(y)[x] = uint8_t(x < 4 ? 7 : 200 + y);
    LiveChartDouble chart;
    // With no source document, preparing the chart leaves its document unmodified.
    prepareHistogram(chart, nullptr, "frame 3");
    EXPECT_EQ(chart.type, SAMPLE_U32);
    EXPECT_EQ(chart.name, "frame 3");
    EXPECT_EQ(chart.xUnits, "level");
    EXPECT_EQ(chart.yUnits, "n");
    EXPECT_DOUBLE_EQ(chart.interval, 1.0);
    EXPECT_FALSE(chart.doc.IsModified());
    ASSERT_EQ(chart.data->count, 256u);

    struct Case {
        CRect roi;
        std::vector<std::pair<int, double>> counts; // level, count; every other level 0
    };
    // An empty CRect means the whole image.
    const Case cases[] = {
        {CRect(),
         {{7, 32}, {200, 12}, {201, 12}, {202, 12}, {203, 12}, {204, 12}, {205, 12}, {206, 12}, {207, 12}}},
        {CRect(2, 1, 6, 3), {{7, 4}, {201, 2}, {202, 2}}},
    };
    // The same chart is filled twice, so the second fill must clear the first fill's counts.
    for (const Case& c : cases) {
        ASSERT_TRUE(fillHistogram(chart, image, c.roi));
        std::vector<double> expected(256, 0.0);
        for (auto [level, n] : c.counts)
            expected[size_t(level)] = n;
        EXPECT_EQ(valuesOf(*chart.data), expected);
    }
}

// A default chart fails, and so does a prepared chart with a capacity of only 100, since it cannot
// hold 256 levels.
TEST(Histogram, AChartWithoutRoomForTheLevelsIsLeftAlone) {
    const auto image = patternImage(8, 8);
    LiveChartDouble chart;
    EXPECT_FALSE(fillHistogram(chart, *image, CRect()));
    chart.capacity = 100;
    prepareHistogram(chart, nullptr, "short");
    EXPECT_FALSE(fillHistogram(chart, *image, CRect()));
}

// ---------------------------------------------------------------------------
// The vignette check

TEST(Vignette, TheDiagonalsRunFivePixelsInFromTheCorners) {
    // The insets are 2048 − 5 = 2043 and 1536 − 5 = 1531. The first diagonal runs from bottom-left
    // to top-right, the second from top-left to bottom-right.
    const auto d = vignetteDiagonals(2048, 1536);
    EXPECT_EQ(d[0].from, CPoint(5, 1531));
    EXPECT_EQ(d[0].to, CPoint(2043, 5));
    EXPECT_EQ(d[1].from, CPoint(5, 5));
    EXPECT_EQ(d[1].to, CPoint(2043, 1531));
}

struct StatsCase {
    std::vector<uint8_t> samples;
    // An empty optional means the profile gives no value for that statistic.
    std::optional<double> mean, min, max;
};

TEST(Vignette, ProfileStatsLeaveOutWhatTheSamplesDoNotGive) {
    // The mean of the first case is (10 + 20 + 30 + 40) / 4 = 25. Empty data gives none of the
    // three statistics.
    const StatsCase cases[] = {
        {{10, 20, 30, 40}, 25.0, 10.0, 40.0},
        // getStats never moves a byte's minimum off 255 nor its maximum off 0.
        {{255, 255, 255}, 255.0, std::nullopt, 255.0},
        {{0, 0}, 0.0, 0.0, std::nullopt},
        {{}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const StatsCase& c : cases) {
        const auto data = bytes(c.samples);
        const ProfileStats s = profileStats(data.get());
        EXPECT_EQ(s.mean, c.mean) << c.samples.size();
        EXPECT_EQ(s.min, c.min) << c.samples.size();
        EXPECT_EQ(s.max, c.max) << c.samples.size();
    }
    EXPECT_FALSE(profileStats(nullptr).mean);
}

TEST(Vignette, ARowHasTwelveFieldsAndEmptyOnesForWhatIsMissing) {
    VignetteRowInput in;
    in.file = "/data/a.zzg";
    in.device = "camera 1";
    in.captured = 1700000000;
    in.now = 1700000100;
    struct Case {
        ProfileStats first, second;
        const char* middle;
    };
    const Case cases[] = {
        {{100.123456, 50.0, 200.0}, {90.0, 45.0, 180.0}, "100.123,50,200,25,90,45,180,25"},
        {{255.0, std::nullopt, 255.0}, {0.0, 0.0, std::nullopt}, "255,,255,,0,0,,"},
        {{}, {1.0 / 3.0, 0.0, 1.0}, ",,,,0.333333,0,1,0"},
    };
    for (const Case& c : cases) {
        in.first = c.first;
        in.second = c.second;
        EXPECT_EQ(vignetteRow(in),
                  std::string("/data/a.zzg,camera 1,") + c.middle + ",1700000000,1700000100");
    }
}

// A comma, quote, LF or CR makes a field quoted, and quotes inside it are doubled. With no
// statistics or times set, the row ends in eight empty fields followed by two zeros.
TEST(Vignette, ANameThatWouldSplitTheRowIsQuoted) {
    struct Case {
        const char *file, *device, *start;
    };
    const Case cases[] = {
        {"/data/a.zzg", "camera 1", "/data/a.zzg,camera 1,"},
        {"/data/left, 2.zzg", "camera 1", "\"/data/left, 2.zzg\",camera 1,"},
        {"/data/a.zzg", "cam \"B\"", "/data/a.zzg,\"cam \"\"B\"\"\","},
        {"/data/a\nb.zzg", "cam\r1", "\"/data/a\nb.zzg\",\"cam\r1\","},
        {"", "", ",,"},
    };
    for (const Case& c : cases) {
        VignetteRowInput in;
        in.file = c.file;
        in.device = c.device;
        EXPECT_EQ(vignetteRow(in), std::string(c.start) + ",,,,,,,,0,0") << c.file << " " << c.device;
    }
}

// Joins the folder and the file name with exactly one slash. An empty folder gives just the file
// name.
TEST(Vignette, TheLogIsInTheRecordingFolder) {
    EXPECT_EQ(vignetteLogPath(""), "vignette.csv");
    EXPECT_EQ(vignetteLogPath("/rec"), "/rec/vignette.csv");
    EXPECT_EQ(vignetteLogPath("/rec/"), "/rec/vignette.csv");
}

class VignetteLog : public ZBasicDocFixture {};

// The first append writes the header first. Every line ends in CRLF, and later appends keep what
// is already there.
TEST_F(VignetteLog, TheFirstRowComesAfterTheHeaderAndLaterOnesAfterIt) {
    const std::string path = vignetteLogPath(dir.path());
    ASSERT_TRUE(appendVignetteRow(path, "row one"));
    EXPECT_EQ(dir.read("vignette.csv").value_or(""), std::string(kVignetteHeader) + "\r\nrow one\r\n");
    ASSERT_TRUE(appendVignetteRow(path, "row two"));
    EXPECT_EQ(dir.read("vignette.csv").value_or(""),
              std::string(kVignetteHeader) + "\r\nrow one\r\nrow two\r\n");
}

// A named pipe sits at the log's path. The append fails, reports that the log could not be read,
// and leaves the pipe in place instead of writing a new file over it.
TEST_F(VignetteLog, ALogThatCannotBeReadIsNotReplaced) {
    const std::string path = dir.path() + "/vignette.csv";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(appendVignetteRow(path, "row"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(log.contains("vignette.csv could not be read"));
}

// The missing folder is not created, and the failure is reported as a write error.
TEST_F(VignetteLog, AFolderThatTakesNoFileIsReported) {
    EXPECT_FALSE(appendVignetteRow(dir.path() + "/missing/vignette.csv", "row"));
    EXPECT_TRUE(log.contains("could not be written"));
}

// ---------------------------------------------------------------------------
// Set region

class SetRegion : public ZBasicDocFixture {};

TEST_F(SetRegion, WhitensTheLineAsAStepThatCanBeUndone) {
    InContext<ZBasicDoc> doc;
    // This stops the document from deleting itself when closed, since InContext owns it.
    doc.m_bAutoDelete = false;
    doc.m_image = patternImage(40, 30);
    const auto before = patternImage(40, 30);
    ::ProfileSampling p;
    // Lists pixels x = 10 to 14 on row 5, the same span as the row profile.
    p.sampler.build(lineDim({10, 5}, {15, 5}).get(), 0, doc.m_image.get(), &p.offsets, 1.0);
    ASSERT_EQ(p.offsets.count, 5);

    ASSERT_TRUE(doc.SetRegion(p.offsets));
    for (int32_t x = 0; x < 40; ++x)
        EXPECT_EQ(doc.m_image->row(5)[x], x >= 10 && x < 15 ? 255 : before->row(5)[x]) << x;
    EXPECT_EQ(doc.m_image->row(4)[12], before->row(4)[12]);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_NE(doc.m_notes.find("set region to 255\r\n"), std::string::npos);

    // An undo must give back exactly the earlier pixels.
    ASSERT_TRUE(doc.OnCmdMsg(ID_EDIT_UNDO, nullptr));
    EXPECT_TRUE(samePixels(*doc.m_image, *before));
}

// Neither refusal marks the document modified or adds a note: one has an empty pixel list, the
// other has offsets built against an image that is then dropped.
TEST_F(SetRegion, NothingHappensWithoutPixelsOrWithoutALine) {
    InContext<ZBasicDoc> doc;
    doc.m_bAutoDelete = false;
    CPixelOffsetList empty;
    doc.m_image = patternImage(40, 30);
    EXPECT_FALSE(doc.SetRegion(empty));
    ::ProfileSampling p;
    p.sampler.build(lineDim({10, 5}, {15, 5}).get(), 0, doc.m_image.get(), &p.offsets, 1.0);
    doc.m_image.reset();
    EXPECT_FALSE(doc.SetRegion(p.offsets));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.m_notes.empty());
}

} // namespace
