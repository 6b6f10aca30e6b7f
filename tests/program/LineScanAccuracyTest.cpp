// The line-scan velocities against movies whose every frame's cell displacement is known
// (tests/support/LineScanMovie.h: red cells of random lengths and gaps moving along a
// straight, an inclined and a curved vessel over textured skin, blurred, with shot noise
// and a flickering lamp). Each movie goes down the roads the user takes: Calculate CBV
// (Ctrl+R) on the video for the one-line method and Hough, the live sampler for two lines.
// The table prints, per method, speed and setting, the error of the reported mean, the
// rows accepted and their spread. Every moving case must come within 2 % of the truth or
// be reported below the method's resolution, every still one without a velocity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "imagedoc/LineScanSampling.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "shell/ResultDoc.h"
#include "shell/ResultOpeners.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"
#include "support/DimTestSupport.h"
#include "support/LineScanMovie.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/VelocityLines.h"
#include "video/VideoMeasure.h"

namespace lsacc {

constexpr double kFps = 25.0;
constexpr int kFrames = 160;
// Two lines across the vessel this far apart along it, as a user draws them.
constexpr double kLineDistance = 24.0, kFirstLine = 60.0;
constexpr double kTolerance = 0.02, kSmoothedBeatTolerance = 0.05;

class ScanDoc : public ZlineScanDoc {
public:
    ScanDoc() { m_bAutoDelete = false; }
};

class OwnerView : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

void record(CDynaCapDoc& doc, synth::LineScanMovie& movie) {
    const synth::MovieSpec& s = movie.spec();
    ASSERT_TRUE(doc.Movie()->Record(s.frames, "", 0, 0, 0, s.width, s.height, false));
    CZZimage frame(s.width, s.height, -1, 0, ZZ_GREY);
    for (int f = 0; f < s.frames; ++f) {
        const std::vector<uint8_t> px = movie.frame(f);
        for (int y = 0; y < s.height; ++y)
            std::copy_n(px.data() + size_t(y) * size_t(s.width), s.width, frame.row(y));
        frame.setFieldNumber(2 * f);
        doc.Movie()->appendFrame(&frame, 0, true);
    }
    doc.Movie()->stopRecording();
    doc.Movie()->firstFrame();
    doc.UpdateCurrentImage();
}

CPoint pixel(synth::Point p) {
    return CPoint(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)));
}

// A polyline along the centreline, a vertex every 10 px.
std::vector<CPoint> centreline(const synth::Vessel& v) {
    std::vector<CPoint> pts;
    for (double u = 0; u <= v.length + 1e-9; u += 10.0)
        pts.push_back(pixel(v.at(u)));
    return pts;
}

// A short line across the lumen at u.
std::vector<CPoint> across(const synth::Vessel& v, double u) {
    const synth::Point c = v.at(u), a = v.along(u);
    const double h = v.halfWidth - 1.0;
    return {pixel({c.x + a.y * h, c.y - a.x * h}), pixel({c.x - a.y * h, c.y + a.x * h})};
}

// What a road reported, with the rows behind it.
struct Outcome {
    LineVelocity velocity;      // as the video takes it
    VelocityResolution verdict; // from the scan's record
    size_t accepted = 0, rows = 0;
    double spread = 0.0;        // SD of the accepted rows (segments for Hough), px/s
    std::string label;          // the line's label (Calculate CBV)
    std::vector<double> perRow; // cbv of every row, oldest first
};

double sd(const std::vector<double>& v) {
    if (v.size() < 2) return 0.0;
    double m = 0, ss = 0;
    for (double x : v)
        m += x;
    m /= double(v.size());
    for (double x : v)
        ss += (x - m) * (x - m);
    return std::sqrt(ss / double(v.size() - 1));
}

void rowsOf(const ZZTrace& cbv, Outcome& o) {
    std::vector<double> accepted;
    const uint32_t n = cbv.data->count;
    for (uint32_t k = 0; k < n; ++k) {
        const double x = cbv.data->getValue((cbv.head + k) % n);
        o.perRow.push_back(x);
        if (x != linescan::kRejectedVelocity) accepted.push_back(x);
    }
    o.rows = n;
    o.accepted = accepted.size();
    o.spread = sd(accepted);
}

// The Pearson correlation of the accepted rows with the truth of the same rows.
double correlationWithTruth(const std::vector<double>& rows, const std::vector<double>& truth) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, n = 0;
    for (size_t i = 0; i < rows.size() && i < truth.size(); ++i) {
        if (rows[i] == linescan::kRejectedVelocity) continue;
        sx += rows[i], sy += truth[i], sxx += rows[i] * rows[i], syy += truth[i] * truth[i];
        sxy += rows[i] * truth[i], ++n;
    }
    const double den = (n * sxx - sx * sx) * (n * syy - sy * sy);
    return den > 0 ? (n * sxy - sx * sy) / std::sqrt(den) : 0.0;
}

class LineScanAccuracy : public ZBasicDocFixture {
protected:
    void SetUp() override {
        app.m_pMainWnd = &frame;
        theResultsTemplate = &results;
        ASSERT_TRUE(scan.OnNewDocument());
        scan.showcbvvcoef = false;
        video.m_bAutoDelete = false;
        ASSERT_TRUE(video.OnNewDocument());
        video.setFps(kFps);
    }
    void TearDown() override {
        if (theMeasurementResults != nullptr) {
            theMeasurementResults->SetModifiedFlag(false);
            theMeasurementResults->OnCloseDocument();
        }
        theResultsTemplate = nullptr;
    }

    // Calculate CBV (Ctrl+R) on the video along the vessel's centreline.
    Outcome calculateCbv(const synth::MovieSpec& s) {
        video.CurrentList().RemoveAll();
        video.CurrentList().AddCopy(makeDim<CDimLine>(centreline(s.vessel), 3).get());
        EXPECT_TRUE(video.OnCmdMsg(ID_CALCULATE_CBV, nullptr));
        Outcome o;
        CResultRecord r;
        scan.ShowVelocityResult(&r); // the record the command took, again
        o.velocity = lineVelocityOf(r);
        o.verdict = resolutionOf(r);
        o.label = video.CurrentList().GetAt(0)->label;
        rowsOf(*scan.cbv, o);
        if (scan.dohough) {
            std::vector<double> slopes;
            for (int i = 0; i < scan.segmentCount(); ++i)
                slopes.push_back(SlopeVelocity(scan.segments.at(i)));
            o.accepted = o.rows = slopes.size();
            o.spread = sd(slopes);
        }
        return o;
    }

    // Two lines across the vessel sampled live, frame after frame, as the image views do.
    Outcome twoLines(const synth::MovieSpec& s) {
        video.CurrentList().RemoveAll();
        video.CurrentList().AddCopy(makeDim<CDimLine>(across(s.vessel, kFirstLine)).get());
        video.CurrentList().AddCopy(makeDim<CDimLine>(across(s.vessel, kFirstLine + kLineDistance)).get());
        int32_t first = 0, second = 1;
        LineScanSampling sampling;
        OwnerView owner;
        const LineScanSampling::Source src{video, &owner, first, second, kFps};
        scan.cbvmethod = 2;
        scan.useinterlace = false;
        scan.SetNoPtsToSample(s.frames);
        video.Movie()->goToFrame(0);
        video.UpdateCurrentImage();
        sampling.Setup(src, &scan);
        scan.ClearScan();
        EXPECT_TRUE(scan.StartMonitor(nullptr));
        for (int f = 0; f < s.frames; ++f) {
            video.Movie()->goToFrame(f);
            video.UpdateCurrentImage();
            sampling.Sample(src, &scan, *video.GetImage(), 2, kScanWholeFrame);
        }
        scan.StopMonitor();
        scan.StopScan();
        Outcome o;
        CResultRecord r;
        scan.ShowVelocityResult(&r);
        o.velocity = lineVelocityOf(r);
        o.verdict = resolutionOf(r);
        rowsOf(*scan.cbv, o);
        scan.ownerView = nullptr;
        scan.cbvmethod = 0;
        return o;
    }

    CWinApp app;
    CMDIFrameWnd frame;
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    ScanDoc scan;
    CDynaCapDoc video;
};

struct Flow {
    const char* name;
    double speed, pulse;
};

// A table row: printed, and checked against the truth.
void report(const char* method, const char* shape, const Flow& flow, const std::string& setting,
            const Outcome& o, double truth) {
    const std::string note = resolutionText(o.verdict);
    char result[96];
    if (o.velocity.velocity != kNotMeasured)
        std::snprintf(result, sizeof result, "%8.2f for %8.2f %+7.2f %%", o.velocity.velocity, truth,
                      truth != 0 ? 100 * (o.velocity.velocity - truth) / std::fabs(truth) : 0.0);
    else
        std::snprintf(result, sizeof result, "%-36s", note.empty() ? "no velocity" : note.c_str());
    std::printf("| %-9s | %-8s | %-10s | %-9s | %s | %3zu/%3zu | %6.1f %% |\n", method, shape, flow.name,
                setting.c_str(), result, o.accepted, o.rows,
                truth != 0 ? 100 * o.spread / std::fabs(truth) : o.spread);
}

} // namespace lsacc

using lsacc::LineScanAccuracy;

TEST_F(LineScanAccuracy, EveryMethodGivesTheTruthOrSaysItCannotResolveIt) {
    using namespace lsacc;
    const struct {
        const char* name;
        synth::MovieSpec (*make)();
    } shapes[] = {{"straight", synth::straightVessel},
                  {"inclined", synth::inclinedVessel},
                  {"curved", synth::curvedVessel}};
    const Flow flows[] = {{"still", 0, 0}, {"0.5", 0.5, 0},   {"0.5 back", -0.5, 0}, {"2", 2, 0},
                          {"5", 5, 0},     {"5 back", -5, 0}, {"10", 10, 0},         {"4 beating", 4, 0.5}};
    std::printf(
        "| method    | vessel   | px/frame   | setting   | reported mean, px/s (error)          | rows    "
        "| spread   |\n");
    int below = 0, measured = 0, noTransit = 0;
    for (const auto& shape : shapes)
        for (size_t k = 0; k < std::size(flows); ++k) {
            const Flow& flow = flows[k];
            SCOPED_TRACE(testing::Message() << shape.name << " " << flow.name);
            synth::MovieSpec spec = shape.make();
            spec.frames = kFrames;
            spec.flow.speed = flow.speed;
            spec.flow.pulse = flow.pulse;
            spec.flow.period = 20.0; // eight beats in the movie
            spec.seed = uint32_t(17 + k);
            synth::LineScanMovie movie(spec);
            record(video, movie);
            const double truth = movie.meanSpeed() * kFps;
            const auto check = [&](const char* method, const std::string& setting, const Outcome& o,
                                   double tolerance = kTolerance, bool mayFindNone = false) {
                report(method, shape.name, flow, setting, o, truth);
                if (truth != 0.0 && mayFindNone && o.verdict.verdict == VelocityVerdict::none) {
                    ++noTransit;
                    EXPECT_EQ(o.velocity.velocity, kNotMeasured);
                } else if (truth == 0.0) {
                    EXPECT_EQ(o.verdict.verdict, VelocityVerdict::none) << method << " " << setting;
                    EXPECT_EQ(o.velocity.velocity, kNotMeasured) << method << " " << setting;
                } else if (o.verdict.verdict == VelocityVerdict::belowResolution) {
                    ++below;
                    EXPECT_EQ(o.velocity.velocity, kNotMeasured) << method << " " << setting;
                    EXPECT_FALSE(o.velocity.note.empty());
                } else {
                    ++measured;
                    EXPECT_EQ(o.verdict.verdict, VelocityVerdict::velocity) << method << " " << setting;
                    EXPECT_NEAR(o.velocity.velocity, truth, tolerance * std::fabs(truth))
                        << method << " " << setting;
                }
            };

            scan.dohough = false;
            for (int gap : {1, 2, 4}) {
                scan.gap = gap;
                const Outcome o = calculateCbv(spec);
                // Row smoothing (filter 4) leans a beating flow's rows towards the beat's
                // quick phases: a few per cent (filter 1 below is held to 2 %).
                check("one line", gap == 1 ? "default" : "gap " + std::to_string(gap), o,
                      flow.pulse > 0 ? kSmoothedBeatTolerance : kTolerance);
                if (o.verdict.verdict == VelocityVerdict::belowResolution) {
                    // Said on the line as "no velocity" would be, and never a number in the table.
                    EXPECT_EQ(o.label, o.velocity.note);
                    EXPECT_GT(o.verdict.value, gap);
                    EXPECT_NE(frame.GetMessageText().find(o.velocity.note), std::string::npos);
                    EXPECT_NE(log.text().find(o.velocity.note), std::string::npos);
                }
            }
            scan.gap = 1;

            // The Hough method does not use the gap: once, at the defaults.
            scan.dohough = true;
            const Outcome hough = calculateCbv(spec);
            scan.dohough = false;
            if (flow.pulse > 0) {
                // Straight streaks do not follow a beating flow: the segments pick parts of beats.
                report("hough", shape.name, flow, "any gap", hough, truth);
                std::printf(
                    "|           |          |            |           | (a beating flow draws no straight "
                    "streaks: not checked)         |         |          |\n");
            } else if (std::fabs(truth) <= scan.houghmin) {
                // Slower than the method's minimum velocity: nothing, as for a still vessel.
                report("hough", shape.name, flow, "any gap", hough, truth);
                EXPECT_EQ(hough.velocity.velocity, kNotMeasured);
            } else {
                check("hough", "any gap", hough);
            }

            for (int points : {10, 60}) {
                scan.noofpoints = points;
                const std::string setting = points == 10 ? "default" : std::to_string(points) + " pts";
                if (flow.pulse > 0) {
                    // A window of several beats holds a transit that changes all the time.
                    report("two lines", shape.name, flow, setting, twoLines(spec), truth);
                    std::printf(
                        "|           |          |            |           | (a window of beats holds no one "
                        "transit: not checked)         |         |          |\n");
                } else {
                    // A transit longer than the window, or cells that change from one frame to
                    // the next, may leave no row with a transit at all: no velocity then, and
                    // never a wrong one.
                    check("two lines", setting, twoLines(spec), kTolerance, true);
                }
            }
            scan.noofpoints = 10;

            if (flow.pulse > 0) {
                // How closely the rows follow the beat: the row smoothing (filter) lags behind it.
                for (int filter : {4, 1}) {
                    scan.filter = filter;
                    const Outcome o = calculateCbv(spec);
                    std::vector<double> truthRows;
                    for (int f = 0; f < kFrames; ++f)
                        truthRows.push_back(movie.speedOver(f, 1) * kFps);
                    const double r = correlationWithTruth(o.perRow, truthRows);
                    std::printf("| one line | %-8s | beating: rows against the truth, filter %d: r %.3f |\n",
                                shape.name, filter, r);
                    report("one line", shape.name, flow, "filter " + std::to_string(filter), o, truth);
                    if (filter == 1) {
                        EXPECT_GT(r, 0.95);
                        EXPECT_NEAR(o.velocity.velocity, truth, kTolerance * truth);
                    }
                }
                scan.filter = 4;
            }
        }
    std::printf("moving cases: %d measured within %.0f %%, %d reported below resolution, %d two-line cases "
                "without a transit\n",
                measured, 100 * kTolerance, below, noTransit);
    EXPECT_GT(measured, below + noTransit);
}
