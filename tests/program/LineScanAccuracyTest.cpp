// The line-scan velocities against movies whose every frame's cell displacement is known
// (tests/support/LineScanMovie.h: red cells of random lengths and gaps moving along a
// straight, an inclined, a curved and a narrow vessel over textured skin, blurred, with
// shot noise and a flickering lamp). Each movie goes down the roads the user takes:
// Calculate CBV (Ctrl+R) on the video for the one-line method and Hough, the live sampler
// for two lines. The table is a parameterised test, a case per method, vessel and flow,
// so that each runs, fails and filters alone (--gtest_filter='*TwoLines*curved*'); each
// prints, per setting, the error of the reported mean, the rows accepted and set aside and
// their spread. Every moving case must come within 2 % of the truth or be reported below
// the method's resolution, every still one without a velocity; a setting named to resolve
// it is run again and must; Hough says so only where its segments cannot give the speed. A
// beating flow's rows (Hough: its segments) are set against the truth over the same
// stretch of the movie. A flow that stops (at once, or slowing down to it and speeding up
// after) is measured against the truth of the moving rows the method averages, and its
// stops reported as they were (how often, how long); one that reverses, once or twice, is
// reported each way with each way's share of the time, never as one mean.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/LineScanMovie.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/VelocityLines.h"
#include "video/VideoMeasure.h"

namespace lsacc {

constexpr double kFps = 25.0;
// Sixteen seconds: a two-line window is only trusted when a longer one finds the same
// transit, and the slowest transit (48 frames) wants the ring to hold both.
constexpr int kFrames = 400;
// Two lines across the vessel this far apart along it, as a user draws them.
constexpr double kLineDistance = 24.0, kFirstLine = 60.0;
constexpr double kTolerance = 0.02;

class ScanDoc : public ZlineScanDoc {
public:
    ScanDoc() { m_bAutoDelete = false; }
};

class OwnerView : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

// A movie's frames, made once per program run: every method reads the same movie.
struct MadeMovie {
    explicit MadeMovie(const synth::MovieSpec& s) : movie(s) {
        for (int f = 0; f < s.frames; ++f)
            frames.push_back(movie.frame(f));
    }
    synth::LineScanMovie movie;
    std::vector<std::vector<uint8_t>> frames;
};

void record(CDynaCapDoc& doc, const MadeMovie& made) {
    const synth::MovieSpec& s = made.movie.spec();
    ASSERT_TRUE(doc.Movie()->Record(s.frames, "", 0, 0, 0, s.width, s.height, nullptr, false));
    CZZimage frame(s.width, s.height, -1, 0, ZZ_GREY);
    for (int f = 0; f < s.frames; ++f) {
        const std::vector<uint8_t>& px = made.frames[size_t(f)];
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

enum class Method { oneLine, hough, twoLines };

// What a road reported, with the rows behind it.
struct Outcome {
    LineVelocity velocity;      // as the video takes it
    VelocityResolution verdict; // from the scan's record
    size_t accepted = 0, rows = 0;
    double spread = 0.0;                // SD of the accepted rows (segments for Hough), px/s
    std::string label;                  // the line's label (Calculate CBV)
    std::vector<double> perRow;         // cbv of every row, oldest first
    std::vector<SlopeSegment> segments; // Hough
    int still = 0;                      // one line: rows judged still (a stop's)
    std::string status, note;           // the status line, and what the record says beside its number
    std::vector<uint8_t> setAside;      // one line: rows a stop set aside (still, or straddling one)
    Method method = Method::oneLine;
    int gap = 1, points = 0; // the setting it ran at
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

struct Case;

class LineScanAccuracy : public ZBasicDocFixture, public testing::WithParamInterface<Case> {
protected:
    // The movie's frame rate and, for two lines, their distance along the vessel.
    double fps = kFps;
    double lineDistance = kLineDistance;
    // Lines drawn from the vessel's far end, against the flow.
    bool against = false;

    // The application object whose context the documents made here reach.
    CVantrelApp app;
    AppContext& context = app.context();

    void SetUp() override {
        app.m_pMainWnd = &frame;
        context.resultsTemplate = &results;
        results.setContext(&context);
        ASSERT_TRUE(scan.OnNewDocument());
        scan.settings.showcbvvcoef = false;
        video.m_bAutoDelete = false;
        ASSERT_TRUE(video.OnNewDocument());
        video.setFps(fps);
    }
    void TearDown() override {
        if (context.measurementResults != nullptr) {
            context.measurementResults->SetModifiedFlag(false);
            context.measurementResults->OnCloseDocument();
        }
        context.resultsTemplate = nullptr;
    }

    // Calculate CBV (Ctrl+R) on the video along the vessel's centreline.
    Outcome calculateCbv(const synth::MovieSpec& s) {
        video.CurrentList().RemoveAll();
        std::vector<CPoint> line = centreline(s.vessel);
        if (against) std::reverse(line.begin(), line.end());
        video.CurrentList().AddCopy(makeDim<CDimLine>(line, 3).get());
        EXPECT_TRUE(video.OnCmdMsg(ID_CALCULATE_CBV, nullptr));
        Outcome o;
        CResultRecord r;
        scan.ShowVelocityResult(&r); // the record the command took, again
        o.velocity = lineVelocityOf(r);
        o.verdict = resolutionOf(r);
        o.label = video.CurrentList().GetAt(0)->label;
        o.status = frame.GetMessageText();
        o.note = velocityNote(o.verdict, r.m_text3);
        rowsOf(*scan.traces.cbv, o);
        const int head = int(scan.traces.cbv->head);
        o.setAside = oneLineStillSpells(scan.traces.correllogram, head, head, scan.correlationParams()).stood;
        for (uint8_t k : o.setAside)
            o.still += k == 1 ? 1 : 0;
        o.method = scan.settings.dohough ? Method::hough : Method::oneLine;
        o.gap = scan.settings.gap;
        if (scan.settings.dohough) {
            std::vector<double> slopes;
            for (int i = 0; i < scan.segmentCount(); ++i) {
                slopes.push_back(SlopeVelocity(scan.segments.at(i)));
                o.segments.push_back(scan.segments.at(i));
            }
            o.accepted = o.rows = slopes.size();
            o.spread = sd(slopes);
        }
        return o;
    }

    // Two lines across the vessel sampled live, frame after frame, as the image views do.
    Outcome twoLines(const synth::MovieSpec& s) {
        video.CurrentList().RemoveAll();
        const double u1 = std::min(kFirstLine, s.vessel.length - lineDistance - 10.0), u2 = u1 + lineDistance;
        video.CurrentList().AddCopy(makeDim<CDimLine>(across(s.vessel, against ? u2 : u1)).get());
        video.CurrentList().AddCopy(makeDim<CDimLine>(across(s.vessel, against ? u1 : u2)).get());
        int32_t first = 0, second = 1;
        LineScanSampling sampling;
        OwnerView owner;
        const LineScanSampling::Source src{video, &owner, first, second, fps};
        scan.settings.cbvmethod = 2;
        scan.settings.useinterlace = false;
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
        o.status = frame.GetMessageText();
        o.note = velocityNote(o.verdict, r.m_text3);
        rowsOf(*scan.traces.cbv, o);
        const int head = int(scan.traces.cbv->head);
        o.setAside = twoLineStrayRows(*scan.traces.cbv, head, head);
        o.method = Method::twoLines;
        o.points = scan.settings.noofpoints;
        scan.ownerView = nullptr;
        scan.settings.cbvmethod = 0;
        return o;
    }

    CMDIFrameWnd frame;
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    InContext<ScanDoc> scan;
    InContext<CDynaCapDoc> video;
};

struct Flow {
    const char* name; // as the table prints it
    const char* id;   // in the test's name
    double speed, pulse;
    double flicker = 0.015; // the lamp's swing and jitter, relative
    double fps = kFps;
    double lineDistance = kLineDistance; // two lines, along the vessel
    std::vector<synth::Flow::Stop> stops = {};
    std::vector<double> reversals = {};
    double beatHz = 0.0;  // a beat of one harmonic at this rate; 0: two harmonics, 20 frames a beat
    bool against = false; // the lines drawn against the flow
    unsigned shapes = 7;  // the vessels it runs on, a bit each (kShapes' order)
};

// Flow that stops for two seconds, twice (two seconds, then 1.6), and flow that turns halfway.
const std::vector<synth::Flow::Stop> kStop = {{150.0, 50.0}}, kTwoStops = {{100.0, 50.0}, {260.0, 40.0}};
const std::vector<double> kHalfway = {200.0};
constexpr unsigned kStraight = 1, kNarrow = 8;

// Then a lamp flickering ten per cent: every pixel brightens and dims at once, over a
// still vessel and under slow cells. Then flow that stops and flow that turns. Then 1
// px/frame at 60 fps: 60 px/s, just above the default minimum velocity. Last, cells
// crossing the straight vessel in 23 frames, where Hough's columns are 1.3 % of the
// velocity apart.
const Flow kFlows[] = {
    {"still", "still", 0, 0},
    {"0.5", "slow", 0.5, 0},
    {"0.5 back", "slowBack", -0.5, 0},
    {"2", "two", 2, 0},
    {"5", "five", 5, 0},
    {"5 back", "fiveBack", -5, 0},
    {"10", "ten", 10, 0},
    {"4 beating", "beating", 4, 0.5},
    {"still, flk", "stillFlicker", 0, 0, 0.1},
    {"0.5, flk", "slowFlicker", 0.5, 0, 0.1},
    {"3, stops", "stops", 3, 0, 0.015, kFps, kLineDistance, kStop},
    {"3, 2 stops", "twoStops", 3, 0, 0.015, kFps, kLineDistance, kTwoStops},
    {"3.6 revers", "reverses", 3.6, 0, 0.015, kFps, kLineDistance, {}, kHalfway},

    {"1 @60fps", "oneAt60", 1, 0, 0.015, 60},
    {"7", "seven", 7, 0},
    {"2, 60 px", "twoApart60", 2, 0, 0.015, kFps, 60},
    {"3, 60 px", "threeApart60", 3, 0, 0.015, kFps, 60},
    {"5, 60 px", "fiveApart60", 5, 0, 0.015, kFps, 60},

    // Then, on the straight vessel: beats of one harmonic at 1 and 1.5 Hz; a
    // slowdown over a second to a stop and a restart over another; short
    // stops; stops at 15 and 60 fps at 2, 5 and 7 px/frame, lines drawn
    // with the flow and against it; reversals slow and fast, and a flow
    // that turns twice. Last, a stop in a 4 px vessel.
    {"3 at 1 Hz", "beat1Hz", 3, 0.5, 0.015, kFps, kLineDistance, {}, {}, 1.0, false, kStraight},
    {"2 at 1.5Hz", "beat15Hz", 2, 0.5, 0.015, 30, 100, {}, {}, 1.5},
    {"4, eases", "eases", 4, 0, 0.015, 30, kLineDistance, {{160.0, 15.0, 30.0}}, {}, 0, false, kStraight},
    {"3, short",
     "shortStops",
     3,
     0,
     0.015,
     kFps,
     kLineDistance,
     {{80.0, 10.0}, {180.0, 15.0}, {290.0, 20.0}},
     {},
     0,
     false,
     kStraight},
    {"2, 60 fps", "stop60", 2, 0, 0.015, 60, kLineDistance, {{150.0, 60.0}}, {}, 0, false, kStraight},
    {"2, 60 back", "stop60Against", 2, 0, 0.015, 60, kLineDistance, {{120.0, 120.0}}, {}, 0, true, kStraight},
    {"5, 60 fps", "stop60Five", 5, 0, 0.015, 60, kLineDistance, {{150.0, 60.0}}, {}, 0, false, kStraight},
    {"7, 60 fps", "stop60Seven", 7, 0, 0.015, 60, kLineDistance, {{150.0, 60.0}}, {}, 0, true, kStraight},
    {"2, 15 fps", "stop15", 2, 0, 0.015, 15, kLineDistance, {{150.0, 18.0}}, {}, 0, false, kStraight},
    {"5, 15 fps", "stop15Five", 5, 0, 0.015, 15, kLineDistance, {{150.0, 18.0}}, {}, 0, true, kStraight},
    {"7, 15 fps", "stop15Seven", 7, 0, 0.015, 15, kLineDistance, {{150.0, 18.0}}, {}, 0, false, kStraight},
    {"1 revers", "reversesSlow", 1, 0, 0.015, 30, kLineDistance, {}, kHalfway, 0, false, kStraight},
    {"10 revers", "reversesFast", 10, 0, 0.015, kFps, kLineDistance, {}, {160.0}, 0, false, kStraight},
    {"3 turns 2x", "turnsTwice", 3, 0, 0.015, kFps, kLineDistance, {}, {130.0, 270.0}, 0, false, kStraight},
    {"3, stops", "narrowStop", 3, 0, 0.015, kFps, kLineDistance, {{150.0, 38.0}}, {}, 0, false, kNarrow},
    // Two lines further apart across a stop, a slowdown and a reversal.
    {"3, stop", "stopApart60", 3, 0, 0.015, kFps, 60, kStop},
    {"2, stop", "stopApart100", 2, 0, 0.015, kFps, 100, kStop},
    {"4, eases", "easesApart60", 4, 0, 0.015, 30, 60, {{160.0, 15.0, 30.0}}},
    {"3.6 revers", "reversesApart100", 3.6, 0, 0.015, kFps, 100, {}, kHalfway}};

struct Shape {
    const char* name;
    synth::MovieSpec (*make)();
};
synth::MovieSpec narrowVessel() {
    synth::MovieSpec s = synth::straightVessel();
    s.vessel.halfWidth = 2.0;
    return s;
}
const Shape kShapes[] = {{"straight", synth::straightVessel},
                         {"inclined", synth::inclinedVessel},
                         {"curved", synth::curvedVessel},
                         {"narrow", narrowVessel}};

struct Case {
    Method method;
    size_t shape, flow;
};

std::string caseName(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const char* method = c.method == Method::oneLine ? "OneLine"
                         : c.method == Method::hough ? "Hough"
                                                     : "TwoLines";
    return std::string(method) + "_" + kShapes[c.shape].name + "_" + kFlows[c.flow].id;
}

// Lines drawn further apart change nothing for the one-line scan or Hough.
bool caseRuns(Method m, size_t shape, const Flow& f) {
    return (f.shapes >> shape & 1) != 0 && (m == Method::twoLines || f.lineDistance == kLineDistance);
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (Method m : {Method::oneLine, Method::hough, Method::twoLines})
        for (size_t shape = 0; shape < std::size(kShapes); ++shape)
            for (size_t flow = 0; flow < std::size(kFlows); ++flow)
                if (caseRuns(m, shape, kFlows[flow])) cases.push_back({m, shape, flow});
    return cases;
}

// The movie of a vessel and a flow, made on first use.
const MadeMovie& movieOf(size_t shape, size_t flow) {
    static std::map<std::pair<size_t, size_t>, std::unique_ptr<MadeMovie>> made;
    std::unique_ptr<MadeMovie>& m = made[{shape, flow}];
    if (!m) {
        const Flow& fl = kFlows[flow];
        synth::MovieSpec spec = kShapes[shape].make();
        spec.frames = kFrames;
        spec.flow.speed = fl.speed;
        spec.flow.pulse = fl.pulse;
        spec.flicker = fl.flicker;
        spec.flow.period = 20.0; // eight beats in the movie
        if (fl.beatHz > 0) spec.flow.period = fl.fps / fl.beatHz, spec.flow.second = 0.0;
        spec.flow.stops = fl.stops;
        spec.flow.reversals = fl.reversals;
        spec.seed = uint32_t(17 + flow);
        m = std::make_unique<MadeMovie>(spec);
    }
    return *m;
}

// Whether a steady flow's cells move far enough for the method to resolve them: one line
// when they move a point or more between the correlated rows (that peak is placed
// between shifts); two lines when the transit is long enough for its peak to be placed
// closely and lies well inside the delays tried. Such a case must give its velocity.
bool steady(const Flow& f) {
    return f.pulse == 0 && f.stops.empty() && f.reversals.empty() && f.speed != 0;
}
bool oneLineResolves(const Flow& f, int gap) {
    return steady(f) && std::fabs(f.speed) * gap >= 1.0;
}
bool twoLinesResolve(const Flow& f, int points) {
    const double transit = steady(f) ? f.lineDistance / std::fabs(f.speed) : 0.0;
    return transit >= linescan::kNarrowLagSamples && transit <= points / 2.0;
}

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
    const auto setAside =
        size_t(std::count_if(o.setAside.begin(), o.setAside.end(), [](uint8_t k) { return k != 0; }));
    std::printf("| %-9s | %-8s | %-10s | %-9s | %s | %3zu/%3zu, %3zu aside | %6.1f %% |\n", method, shape,
                flow.name, setting.c_str(), result, o.accepted, o.rows, setAside,
                truth != 0 ? 100 * o.spread / std::fabs(truth) : o.spread);
}

// Hough's "below resolution" only where its segments cannot give the speed: not while
// they are enough to represent the scan, agree and their mean is already within half
// the tolerance of the truth.
void neverNeedlesslyBelow(const Outcome& o, double truth, double scanSeconds) {
    if (o.verdict.verdict != VelocityVerdict::belowResolution || o.segments.empty() || truth == 0.0) return;
    std::vector<double> v;
    for (const SlopeSegment& g : o.segments)
        v.push_back(SlopeVelocity(g));
    double mean = 0.0;
    for (double x : v)
        mean += x;
    mean /= double(v.size());
    const bool enough = houghSegmentsEnough(v.size(), slopeCoverage(o.segments, scanSeconds, scanSeconds));
    EXPECT_FALSE(enough && sd(v) <= kHoughAgree * std::fabs(mean) &&
                 std::fabs(mean - truth) <= 0.5 * kTolerance * std::fabs(truth))
        << "below resolution, yet " << v.size() << " segments give " << mean << " for " << truth;
}

// Over the whole table: more moving cases measured than left without a velocity.
struct Tally {
    int cases = 0, below = 0, measured = 0, noTransit = 0;
};
Tally tally;

} // namespace lsacc

using lsacc::LineScanAccuracy;

TEST_P(LineScanAccuracy, GivesTheTruthOrSaysItCannotResolveIt) {
    using namespace lsacc;
    const Case& c = GetParam();
    const Shape& shape = kShapes[c.shape];
    const Flow& flow = kFlows[c.flow];
    const MadeMovie& made = movieOf(c.shape, c.flow);
    const synth::LineScanMovie& movie = made.movie;
    const synth::MovieSpec& spec = movie.spec();
    fps = flow.fps;
    lineDistance = flow.lineDistance;
    against = flow.against;
    video.setFps(fps);
    record(video, made);
    // A flow that stops: the speed of its cells while they move.
    const double truthAll =
        (flow.stops.empty() ? movie.meanSpeed() : movie.movingSpeed()) * fps * (against ? -1.0 : 1.0);
    const double& truth = truthAll;
    ++tally.cases;
    std::printf("| method    | vessel   | px/frame   | setting   | reported mean, px/s (error)          | "
                "rows accepted "
                "and set aside | spread   |\n");
    // A reversing flow's truth: each way's speed and share of the time.
    const synth::Flow& truthFlow = spec.flow;
    const double lastFrame = spec.frames - 1.0;
    const bool turn = !truthFlow.reversals.empty();
    double forward = 0, backward = 0, forwardShare = 0;
    if (turn) {
        double ahead = 0, back = 0, aheadFrames = 0, from = 0;
        std::vector<double> ends = truthFlow.reversals;
        ends.push_back(lastFrame);
        for (size_t i = 0; i < ends.size(); from = ends[i++]) {
            const double d = truthFlow.displacement(ends[i]) - truthFlow.displacement(from);
            (i % 2 == 0 ? ahead : back) += d;
            if (i % 2 == 0) aheadFrames += ends[i] - from;
        }
        forward = ahead / aheadFrames * fps, backward = back / (lastFrame - aheadFrames) * fps;
        forwardShare = 100.0 * aheadFrames / lastFrame;
    }
    // The time the cells stood: the frames they moved less than a row can tell from none
    // (a stop, and the slowest frames of a slowdown to it and of the restart).
    double stillSeconds = 0.0;
    for (int f = 1; f < spec.frames; ++f)
        stillSeconds +=
            std::fabs(truthFlow.displacement(f) - truthFlow.displacement(f - 1)) < linescan::kStillShift
                ? 1.0 / fps
                : 0.0;
    // What the result says of a flow that stops or reverses: the rows judged still, and
    // the pattern against the truth.
    const auto pattern = [&](const char* method, const std::string& setting, const Outcome& o) {
        const FlowPattern& p = o.verdict.pattern;
        std::printf(
            "| %-9s | %-8s | %-10s | %-9s | still rows %3d; stops %d for %.2f s (truth %zu for %.2f s); "
            "ways %+.2f %.0f %%, %+.2f %.0f %% (truth %+.2f %.0f %%, %+.2f %.0f %%) | %s |\n",
            method, shape.name, flow.name, setting.c_str(), o.still, p.stops, p.stillSeconds,
            flow.stops.size(), stillSeconds, p.forward, p.forwardShare, p.backward, p.backwardShare, forward,
            forwardShare, backward, 100 - forwardShare, o.note.c_str());
    };
    // Said where the user looks: on the line, in the status line and the log.
    const auto said = [&](const Outcome& o) {
        EXPECT_FALSE(o.note.empty());
        if (c.method != Method::twoLines) EXPECT_NE(o.label.find(o.note), std::string::npos) << o.label;
        EXPECT_NE(o.status.find(o.note), std::string::npos) << o.status;
        EXPECT_NE(log.text().find(o.note), std::string::npos);
    };
    // Each row's truth. One line: the cells' speed between the two rows it correlates.
    // Two lines: the straight distance between the lines (all the method knows of a
    // curved vessel) over the time the cells moved on their way from one to the other,
    // the middle of those that reached the second line while moving in the row's window.
    const auto truthOfRows = [&](int gap) {
        std::vector<double> t;
        for (int f = 0; f < spec.frames; ++f)
            t.push_back(movie.speedOver(f, gap) * fps * (against ? -1.0 : 1.0));
        return t;
    };
    const double u1 = std::min(kFirstLine, spec.vessel.length - lineDistance - 10.0);
    const synth::Point p1 = spec.vessel.at(u1), p2 = spec.vessel.at(u1 + lineDistance);
    const double chord = std::hypot(p2.x - p1.x, p2.y - p1.y);
    std::vector<double> transit(size_t(spec.frames), 0.0); // 0: no cell has crossed yet, or none arrived
    if (truthFlow.reversals.empty())
        for (int f = 0; f < spec.frames; ++f) {
            if (truthFlow.still(f)) continue;
            const double x = std::fabs(truthFlow.displacement(f));
            if (x - std::fabs(truthFlow.displacement(0)) < lineDistance) continue;
            double lo = 0.0, hi = f;
            for (int i = 0; i < 50; ++i)
                (x - std::fabs(truthFlow.displacement(f - (lo + hi) / 2)) < lineDistance ? lo : hi) =
                    (lo + hi) / 2;
            // The time it moved: its transit less the time the cells stood.
            double stood = 0.0;
            for (const synth::Flow::Stop& st : truthFlow.stops)
                stood += std::max(0.0, std::min(double(f), st.from + st.frames) - std::max(f - hi, st.from));
            transit[size_t(f)] = hi - stood;
        }
    const auto twoLineTruthOfRows = [&](int points) {
        std::vector<double> t, window;
        for (int f = 0; f < spec.frames; ++f) {
            window.clear();
            for (int k = std::max(f - points, 0); k < f; ++k)
                if (transit[size_t(k)] > 0) window.push_back(transit[size_t(k)]);
            if (window.empty()) {
                t.push_back(0.0);
                continue;
            }
            // The transit most of the window's cells took, which its correlation lines up.
            std::nth_element(window.begin(), window.begin() + std::ptrdiff_t(window.size() / 2),
                             window.end());
            const double middle = window[window.size() / 2];
            t.push_back(chord / middle * fps * ((against != (flow.speed < 0)) ? -1.0 : 1.0));
        }
        return t;
    };
    // What a flow that stops measures: the mean truth of the rows the method averaged.
    const auto truthOver = [&](const Outcome& o) {
        const std::vector<double> rows =
            o.method == Method::twoLines ? twoLineTruthOfRows(o.points) : truthOfRows(o.gap);
        double sum = 0.0;
        int n = 0;
        for (size_t i = 0; i < o.perRow.size() && i < rows.size(); ++i)
            if (o.perRow[i] != linescan::kRejectedVelocity && (i >= o.setAside.size() || o.setAside[i] == 0))
                sum += rows[i], ++n;
        return n > 0 ? sum / n : truth;
    };
    const auto check = [&](const char* method, const std::string& setting, const Outcome& o,
                           double tolerance = kTolerance, bool mayFindNone = false, bool resolvable = false) {
        if (!flow.stops.empty() || turn) pattern(method, setting, o);
        // A flow that stops: the moving rows the method averages (Hough: the moving frames).
        // Two lines: over the straight distance between them.
        const double truth = !flow.stops.empty() && o.method != Method::hough ? truthOver(o)
                             : o.method == Method::twoLines ? truthAll * chord / lineDistance
                                                            : truthAll;
        if (turn) {
            // Each way at its speed, never one mean of both; one line and Hough see it.
            report(method, shape.name, flow, setting, o, forward);
            EXPECT_EQ(o.velocity.velocity, kNotMeasured) << method << " " << setting;
            if (o.verdict.verdict == VelocityVerdict::reverses) {
                ++tally.measured;
                const FlowPattern& p = o.verdict.pattern;
                EXPECT_NEAR(p.forward, forward, tolerance * std::fabs(forward)) << method << " " << setting;
                EXPECT_NEAR(p.backward, backward, tolerance * std::fabs(backward))
                    << method << " " << setting;
                EXPECT_NEAR(p.forwardShare, forwardShare, 5.0) << method << " " << setting;
                EXPECT_NEAR(p.forwardShare + p.backwardShare, 100.0, 1e-6);
                EXPECT_NE(o.note.find("flow reverses"), std::string::npos) << o.note;
                said(o);
            } else if (c.method == Method::hough && o.verdict.verdict == VelocityVerdict::belowResolution &&
                       o.verdict.setting == ResolvingSetting::oneLine && o.verdict.value > 0) {
                // Too slow for Hough's streaks: the one-line method named, which must see it.
                ++tally.below;
            } else if (c.method != Method::twoLines) {
                ADD_FAILURE() << method << " " << setting << " does not report the reversal";
            } else if (o.verdict.verdict == VelocityVerdict::belowResolution) {
                ++tally.below;
            } else {
                ++tally.noTransit;
            }
            return;
        }
        report(method, shape.name, flow, setting, o, truth);
        if (resolvable) EXPECT_EQ(o.verdict.verdict, VelocityVerdict::velocity) << method << " " << setting;
        // No stop where the flow never stopped (a beat's slow phase, a still vessel).
        if (flow.stops.empty()) EXPECT_EQ(o.verdict.pattern.stops, 0) << method << " " << setting;
        if (!flow.stops.empty() && o.verdict.verdict == VelocityVerdict::velocity) {
            // The stops as they were: how often, for how long (to a tenth); one line and
            // Hough (from the same rows) see them, two lines do not say them yet.
            const FlowPattern& p = o.verdict.pattern;
            if (c.method != Method::twoLines || p.stops > 0) {
                EXPECT_EQ(p.stops, int(flow.stops.size())) << method << " " << setting;
                const double seconds = stillSeconds;
                EXPECT_NEAR(p.stillSeconds, seconds, 0.1 * seconds) << method << " " << setting;
                EXPECT_NE(o.note.find("flow stopped"), std::string::npos) << o.note;
                said(o);
            }
        }
        if (truth != 0.0 && mayFindNone && o.verdict.verdict == VelocityVerdict::none) {
            ++tally.noTransit;
            EXPECT_EQ(o.velocity.velocity, kNotMeasured);
        } else if (truth == 0.0) {
            EXPECT_EQ(o.verdict.verdict, VelocityVerdict::none) << method << " " << setting;
            EXPECT_EQ(o.velocity.velocity, kNotMeasured) << method << " " << setting;
        } else if (o.verdict.verdict == VelocityVerdict::belowResolution) {
            ++tally.below;
            EXPECT_EQ(o.velocity.velocity, kNotMeasured) << method << " " << setting;
            EXPECT_FALSE(o.velocity.note.empty());
        } else {
            ++tally.measured;
            EXPECT_EQ(o.verdict.verdict, VelocityVerdict::velocity) << method << " " << setting;
            EXPECT_NEAR(o.velocity.velocity, truth, tolerance * std::fabs(truth)) << method << " " << setting;
        }
    };

    // What a beating flow's rows (or segments) follow of it: the Pearson r of each
    // against the truth over the same stretch of the movie.
    const auto beat = [&](const char* method, const std::string& setting, double r) {
        std::printf("| %-9s | %-8s | beating: against the truth, %-17s r %.3f |\n", method, shape.name,
                    setting.c_str(), r);
    };
    switch (c.method) {
    case Method::oneLine:
        scan.settings.dohough = false;
        for (int gap : {1, 2, 4}) {
            scan.settings.gap = gap;
            const Outcome o = calculateCbv(spec);
            const std::string setting = gap == 1 ? "default" : "gap " + std::to_string(gap);
            check("one line", setting, o, kTolerance, false, oneLineResolves(flow, gap));
            if (flow.pulse > 0) beat("one line", setting, correlationWithTruth(o.perRow, truthOfRows(gap)));
            if (o.verdict.verdict == VelocityVerdict::belowResolution) {
                // Said on the line as "no velocity" would be, and never a number in the table.
                EXPECT_EQ(o.label, o.velocity.note);
                EXPECT_NE(frame.GetMessageText().find(o.velocity.note), std::string::npos);
                EXPECT_NE(log.text().find(o.velocity.note), std::string::npos);
                // The setting named resolves it: a longer gap for slow flow, no row
                // smoothing for a beating one.
                if (o.verdict.setting == ResolvingSetting::filter) {
                    EXPECT_EQ(o.verdict.value, 1);
                    scan.settings.filter = 1;
                    const Outcome rows = calculateCbv(spec);
                    check("one line", setting + ", filter 1", rows);
                    // Without the smoothing the rows follow the beat.
                    const double r = correlationWithTruth(rows.perRow, truthOfRows(gap));
                    beat("one line", setting + ", filter 1", r);
                    EXPECT_GT(r, 0.95);
                    scan.settings.filter = 4;
                } else {
                    ASSERT_EQ(o.verdict.setting, ResolvingSetting::gap);
                    EXPECT_GT(o.verdict.value, gap);
                    scan.settings.gap = o.verdict.value;
                    check("one line", "named gap " + std::to_string(o.verdict.value), calculateCbv(spec));
                }
            }
        }
        break;

    case Method::hough: {
        // The Hough method does not use the gap: once, at the defaults.
        scan.settings.dohough = true;
        const Outcome hough = calculateCbv(spec);
        check("hough", "any gap", hough);
        neverNeedlesslyBelow(hough, truth, spec.frames / fps);
        if (flow.pulse > 0) {
            std::vector<double> slopes, truths;
            const double last = spec.frames - 1.0;
            for (const SlopeSegment& g : hough.segments) {
                const double f1 = std::clamp(std::min(g.x1, g.x2) * fps, 0.0, last);
                const double f2 = std::clamp(std::max(g.x1, g.x2) * fps, 0.0, last);
                if (!(f2 > f1)) continue;
                slopes.push_back(SlopeVelocity(g));
                const synth::Flow& fl = spec.flow;
                truths.push_back((fl.displacement(f2) - fl.displacement(f1)) / (f2 - f1) * fps);
            }
            beat("hough", "segments", correlationWithTruth(slopes, truths));
        }
        if (hough.verdict.verdict == VelocityVerdict::belowResolution &&
            hough.verdict.setting == ResolvingSetting::houghmin) {
            // The minimum velocity named resolves it.
            scan.settings.houghmin = hough.verdict.value;
            check("hough", "min " + std::to_string(hough.verdict.value), calculateCbv(spec));
        }
        if (hough.verdict.verdict == VelocityVerdict::belowResolution &&
            hough.verdict.setting == ResolvingSetting::oneLine && hough.verdict.value > 0) {
            // A scan without a streak whose rows move: the one-line method at the gap named.
            scan.settings.dohough = false;
            scan.settings.gap = hough.verdict.value;
            check("one line", "named gap " + std::to_string(hough.verdict.value), calculateCbv(spec));
        }
        break;
    }

    case Method::twoLines:
        scan.settings.dohough = false;
        for (int points : {10, 30, 60, 90}) {
            scan.settings.noofpoints = points;
            const std::string setting = points == 10 ? "default" : std::to_string(points) + " pts";
            // A transit longer than the window, or cells that change from one frame to the
            // next, may leave no row with a transit at all: no velocity then, and never a
            // wrong one.
            const Outcome o = twoLines(spec);
            check("two lines", setting, o, kTolerance, true, twoLinesResolve(flow, points));
            if (flow.pulse > 0) {
                // Row f's truth: the mean speed over the transit that ends at f.
                const synth::Flow& fl = spec.flow;
                std::vector<double> truths;
                for (int f = 0; f < spec.frames; ++f) {
                    double lo = 0.0, hi = f;
                    if (fl.displacement(f) - fl.displacement(0) < lineDistance) {
                        truths.push_back(0.0);
                        continue;
                    }
                    for (int i = 0; i < 50; ++i)
                        (fl.displacement(f) - fl.displacement(f - (lo + hi) / 2) < lineDistance ? lo : hi) =
                            (lo + hi) / 2;
                    truths.push_back(lineDistance / hi * fps);
                }
                beat("two lines", setting, correlationWithTruth(o.perRow, truths));
            }
            if (o.verdict.verdict == VelocityVerdict::belowResolution &&
                o.verdict.setting == ResolvingSetting::points) {
                // The points named resolve it.
                scan.settings.noofpoints = o.verdict.value;
                check("two lines", "named " + std::to_string(o.verdict.value), twoLines(spec));
            }
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineScanAccuracy, testing::ValuesIn(lsacc::allCases()), lsacc::caseName);

// The whole table, when it ran whole: most moving cases measure.
class LineScanAccuracyTally : public testing::Environment {
public:
    void TearDown() override {
        using lsacc::tally;
        if (tally.cases == 0) return;
        std::printf(
            "moving cases: %d measured within %.0f %%, %d reported below resolution, %d two-line cases "
            "without a transit\n",
            tally.measured, 100 * lsacc::kTolerance, tally.below, tally.noTransit);
        if (tally.cases == int(lsacc::allCases().size()))
            EXPECT_GT(tally.measured, tally.below + tally.noTransit);
    }
};
const testing::Environment* const kTally = testing::AddGlobalTestEnvironment(new LineScanAccuracyTally);

// The movies' own truth for flow that stops and flow that reverses.
TEST(LineScanMovieFlow, StopsHoldTheCellsAndAReversalRetracesThem) {
    synth::Flow flow;
    flow.speed = 2.0;
    flow.pulse = 0.3;
    flow.stops = {{100.0, 50.0}, {300.0, 10.0}};
    EXPECT_DOUBLE_EQ(flow.displacement(150.0), flow.displacement(100.0));
    EXPECT_DOUBLE_EQ(flow.speedAt(120.0), 0.0);
    EXPECT_TRUE(flow.still(149.5));
    EXPECT_FALSE(flow.still(150.0));
    EXPECT_DOUBLE_EQ(flow.flowing(400.0), 340.0);
    // The beat goes on where it stood: the same as a flow that never stopped, 50 frames on.
    synth::Flow steady = flow;
    steady.stops.clear();
    EXPECT_NEAR(flow.displacement(200.0), steady.displacement(150.0), 1e-9);
    EXPECT_NEAR(flow.speedAt(200.0), steady.speedAt(150.0), 1e-9);

    synth::Flow back;
    back.speed = 3.0;
    back.reversals = {100.0};
    EXPECT_NEAR(back.displacement(150.0), back.displacement(50.0), 1e-9);
    EXPECT_DOUBLE_EQ(back.speedAt(150.0), -3.0);

    synth::MovieSpec spec = synth::straightVessel();
    spec.frames = 200;
    spec.flow.speed = 2.0;
    spec.flow.stops = {{50.0, 40.0}};
    const synth::LineScanMovie movie(spec);
    EXPECT_EQ(movie.stillFrames(), 40);
    EXPECT_NEAR(movie.movingSpeed(), 2.0, 1e-9);
}
