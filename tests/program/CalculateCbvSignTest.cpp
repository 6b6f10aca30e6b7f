// Calculate CBV (Ctrl+R) on a recorded movie whose cells move along or against the lines
// drawn over it: the line's label on the image, its row in "Capillary Measurement Results"
// and the summary row under the rows must tell one story. A velocity against the line's
// direction is negative wherever it shows, its flow too, and the summary is the mean of
// the rows above it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/LineScanMovie.h"
#include "support/SyntheticMovie.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/LostFrames.h"

namespace cbvsign {

constexpr double kFps = 25.0;
constexpr int kFrames = 200;
constexpr int32_t kLineWidth = 3;
// 4.8 px a frame: 120 px/s.
constexpr double kSpeed = 4.8;

// The movie's frames into the video document, the first one shown.
void record(CDynaCapDoc& doc, synth::LineScanMovie& movie) {
    const synth::MovieSpec& s = movie.spec();
    int shown = -1;
    std::vector<uint8_t> px;
    recordMovie(*doc.Movie(), s.frames, s.width, s.height, [&](int f, int x, int y) {
        if (f != shown) px = movie.frame(shown = f);
        return px[size_t(y) * size_t(s.width) + size_t(x)];
    });
    doc.UpdateCurrentImage();
}

// The vessel's centreline, a vertex every 10 px, from its start or from its end.
std::vector<CPoint> centreline(const synth::Vessel& v, bool fromEnd) {
    std::vector<CPoint> pts;
    for (double u = 0; u <= v.length + 1e-9; u += 10.0) {
        const synth::Point p = v.at(fromEnd ? v.length - u : u);
        pts.emplace_back(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)));
    }
    return pts;
}

// The number a cell or a label starts with; NaN when it holds none.
double leadingNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    return end == begin ? std::nan("") : v;
}

class CalculateCbvSign : public ZBasicDocFixture {
protected:
    CVantrelApp app;
    AppContext& context = app.context();

    // The command opens the live line scan and the table through their templates.
    void SetUp() override {
        app.m_pMainWnd = &frame;
        context.resultsTemplate = &results;
        context.resultsTemplate->setContext(&context);
        context.linescanTemplate = &linescans;
        context.linescanTemplate->setContext(&context);
        video.m_bAutoDelete = false;
        ASSERT_TRUE(video.OnNewDocument());
        video.setFps(kFps);
        linescans.OpenDocumentFile(std::string());
        scan = liveLineScanDoc(context);
        ASSERT_NE(scan, nullptr);
    }
    void TearDown() override {
        if (context.measurementResults != nullptr) {
            context.measurementResults->SetModifiedFlag(false);
            context.measurementResults->OnCloseDocument();
        }
        linescans.CloseAllDocuments(false);
        context.resultsTemplate = nullptr;
        context.linescanTemplate = nullptr;
    }

    // The display position of the column with that title; -1 without one.
    int column(const std::string& title) const {
        const CResultDoc& table = *context.measurementResults;
        for (int p = 0; p < table.ColumnCount(); ++p)
            if (const Ccolformat* c = table.ColumnBySlot(p); c != nullptr && c->m_title == title) return p;
        return -1;
    }
    double cell(int row, const std::string& title) const {
        return leadingNumber(context.measurementResults->CellText(row, column(title)));
    }

    CMDIFrameWnd frame;
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    CDocTemplate linescans{10016, LoadStringText(10016), RUNTIME_CLASS(ZlineScanDoc)};
    InContext<CDynaCapDoc> video;
    ZlineScanDoc* scan = nullptr;
};

} // namespace cbvsign

using cbvsign::CalculateCbvSign;

TEST_F(CalculateCbvSign, LabelRowsAndSummaryShowOneSignedVelocity) {
    using namespace cbvsign;
    // Flow along the vessel (from its start to its end) or back, and the lines drawn over
    // it from its start (along) or from its end (against).
    const struct {
        const char* name;
        double flow;               // px/frame along the vessel
        std::vector<bool> fromEnd; // each line's direction
    } cases[] = {
        {"with the line", kSpeed, {false}},           {"against the line", kSpeed, {true}},
        {"back, against the line", -kSpeed, {false}}, {"back, with the line", -kSpeed, {true}},
        {"two lines against", kSpeed, {true, true}},  {"one line each way", kSpeed, {false, true}},
    };
    // The one-line method's rows and the Hough method's segments: each gives the record the
    // command reads.
    for (const auto& c : cases) {
        synth::MovieSpec spec = synth::straightVessel();
        spec.frames = kFrames;
        spec.flow.speed = c.flow;
        synth::LineScanMovie movie(spec);
        record(video, movie);
        video.CurrentList().RemoveAll();
        for (bool fromEnd : c.fromEnd)
            video.CurrentList().AddCopy(
                makeDim<CDimLine>(centreline(spec.vessel, fromEnd), kLineWidth).get());
        for (bool hough : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (hough ? ", hough" : ", one line"));
            scan->settings.dohough = hough;
            const int firstRow = context.measurementResults ? context.measurementResults->RowCount() : 0;
            ASSERT_TRUE(video.OnCmdMsg(ID_CALCULATE_CBV, nullptr));
            // Rows from the recording, in no file yet: Window > Linescan asks before they go.
            EXPECT_EQ(scan->unsavedScan(), scan->GetTitle());
            ASSERT_NE(context.measurementResults, nullptr);
            const CResultDoc& table = *context.measurementResults;
            ASSERT_EQ(table.RowCount(), firstRow + int(c.fromEnd.size()) + 1);

            const double diameter = kLineWidth; // uncalibrated: one unit a pixel
            double sum = 0.0, sumFlow = 0.0;
            for (size_t i = 0; i < c.fromEnd.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "line " << i + 1);
                const double truth = (c.fromEnd[i] ? -1.0 : 1.0) * c.flow * kFps;
                const std::string& label = video.CurrentList().GetAt(int32_t(i))->label;
                const double shown = leadingNumber(label);
                const int row = firstRow + int(i);
                const double velocity = cell(row, "velocity"), flow = cell(row, "flow");
                std::printf(
                    "| %-22s | %-8s | line %zu | truth %+7.1f | label %-16s | row %+5.0f flow %+5.0f |\n",
                    c.name, hough ? "hough" : "one line", i + 1, truth, label.c_str(), velocity, flow);
                EXPECT_NEAR(shown, truth, 0.02 * std::fabs(truth)) << label;
                EXPECT_NEAR(velocity, shown, 0.5 + 1e-9);
                EXPECT_NEAR(flow, std::numbers::pi * diameter * diameter * shown / 4,
                            0.5 + 0.01 * std::fabs(flow));
                sum += velocity;
                sumFlow += flow;
            }
            const int summary = firstRow + int(c.fromEnd.size());
            const double mean = sum / double(c.fromEnd.size());
            std::printf("| %-22s | %-8s | summary | mean of rows %+7.1f | row %+5.0f flow %+5.0f |\n", c.name,
                        hough ? "hough" : "one line", mean, cell(summary, "velocity"), cell(summary, "flow"));
            // Every cell is rounded to a whole unit: the summary's within one of the mean of the
            // cells above it.
            EXPECT_NEAR(cell(summary, "velocity"), mean, 1.0);
            EXPECT_NEAR(cell(summary, "flow"), sumFlow / double(c.fromEnd.size()), 1.0);
        }
    }
}

// A velocity measured on a recording that lost frames on the way to the disc says so where
// the user looks, beside the velocity's own words; one that lost none says nothing of it.
TEST_F(CalculateCbvSign, AVelocityOnARecordingThatLostFramesSaysSo) {
    using namespace cbvsign;
    synth::MovieSpec spec = synth::straightVessel();
    spec.frames = kFrames;
    spec.flow.speed = kSpeed;
    synth::LineScanMovie movie(spec);
    record(video, movie);
    video.CurrentList().RemoveAll();
    video.CurrentList().AddCopy(makeDim<CDimLine>(centreline(spec.vessel, false), kLineWidth).get());
    for (const int64_t lost : {int64_t(0), int64_t(41)}) {
        SCOPED_TRACE(lost);
        video.m_notes = "Captured today\r\n" + (lost > 0 ? LostFramesNote(lost) : std::string());
        frame.SetMessageText("");
        ASSERT_TRUE(video.OnCmdMsg(ID_CALCULATE_CBV, nullptr));
        const std::string said =
            "velocity measured on a recording with 41 frames lost while recording: the disc "
            "did not keep up, so the frames are not evenly spaced in time";
        EXPECT_EQ(frame.GetMessageText().find(said) != std::string::npos, lost > 0) << frame.GetMessageText();
        // Beside what the velocity itself said, not over it.
        if (lost > 0)
            EXPECT_EQ(frame.GetMessageText().find(said), frame.GetMessageText().size() - said.size());
        EXPECT_EQ(log.contains(said), lost > 0);
        EXPECT_NEAR(leadingNumber(video.CurrentList().GetAt(0)->label), kSpeed * kFps, 0.02 * kSpeed * kFps);
    }
}
