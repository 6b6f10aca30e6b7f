// The live-video window over the synthetic camera at 2048 x 1536 with noise: a frame taken
// and painted with the live overlays (ROI, target, a few dimensions) at the zoom that fits a
// 1504 x 911 window and at 1/1 in a 2048 x 1536 one (aim: well under 16 ms, 60 fps on one
// core); Save Image from the command to the ".vt1" and its ".bmp" on disk (aim: under
// 150 ms); and a timed series of 5 images at 1 s on the camera's own 30 fps clock, with the
// event loop and the idle poll running as in the program: frames dropped and the longest
// wait between two frames shown.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QWindow>

// The tests' camera library (no test framework in it): frames as fast as they are polled for.
#include "DidWork.h"
#include "SmokeRun.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "support/SyntheticCameraLibrary.h"

namespace {

// Steady figures of a frame's and a save's time.
const double kMinSeconds = steadyOrSmoke(3.0, 0.001);

using WallClock = std::chrono::steady_clock;

double msSince(WallClock::time_point start) {
    return std::chrono::duration<double, std::milli>(WallClock::now() - start).count();
}

// The one QApplication and application object of the run, offscreen unless the caller chose a
// platform. Never destroyed: Qt makes the input devices of a shown window after the
// application, and destroying it at exit would meet them gone.
void application() {
    static int argc = 1;
    static char name[] = "bench_liveview";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static CVantrelApp* vantrel = new CVantrelApp;
    (void)app;
    (void)vantrel;
}

// The same camera on the machine's clock, for the run that counts drops in real time.
class SteadyLibrary : public SyntheticLibrary {
public:
    camera::Status openFirstCamera(std::unique_ptr<camera::Camera>* out) override {
        *out = std::make_unique<camera::SyntheticCamera>(settings, camera::steadyCameraClock());
        camera = static_cast<camera::SyntheticCamera*>(out->get());
        return camera::kOk;
    }
};

// A live window as the program opens it: a settings file and a recording folder of its own,
// the live document from its template, and the view started, shown at width x height.
class LiveWindow {
public:
    LiveWindow(SyntheticLibrary& camera, int width, int height)
        : library(camera), m_width(width), m_height(height) {
        application();
        library.present = true; // at its defaults: 2048 x 1536, 30 fps, noise on
        theLogEnabled = false;
        std::string pattern = std::filesystem::temp_directory_path().string() + "/bench_liveview.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        recordings = folder + "/rec";
        std::filesystem::create_directory(recordings);
        theProfile.SetPath(folder + "/vantrel.ini");
        theApp().context().record.recorddir = recordings;
        theApp().context().record.basename = "nail";
        camera::installCameraLibrary(&library);

        tmpl.setContext(&theApp().context());
        doc = dynamic_cast<ZBasicfgDoc*>(tmpl.OpenDocumentFile(std::string()));
        if (doc != nullptr) view.reset(ZBasicfgView::create(*doc));
        if (view == nullptr) return;
        view->resize(width, height);
        view->show();
        for (int i = 0; i < 1000 && !(view->windowHandle() != nullptr && view->windowHandle()->isExposed());
             ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        view->StartLive();
    }
    ~LiveWindow() {
        // The view goes first: its window closes the camera while the document exists.
        view.reset();
        if (doc != nullptr) doc->OnCloseDocument();
        camera::installCameraLibrary(nullptr);
        theApp().context().record = RecordSettings{};
        theProfile.SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // False, with the reason given to the benchmark, when the window is not the one to measure.
    bool measurable(benchmark::State& state) const {
        std::string problem;
        int w = 0, h = 0;
        if (doc != nullptr) doc->grabber().fgGetGrabSize(&w, &h);
        if (view == nullptr)
            problem = "no live view";
        else if (!doc->grabber().fgIsGrabbing())
            problem = "the camera does not grab";
        else if (w != 2048 || h != 1536)
            problem = "grab size " + std::to_string(w) + "x" + std::to_string(h);
        else if (view->width() != m_width || view->height() != m_height)
            problem = "client " + std::to_string(view->width()) + "x" + std::to_string(view->height());
        if (!problem.empty()) state.SkipWithError(problem.c_str());
        return problem.empty();
    }

    // What the live view draws over a frame: the ROI, the target and a few dimension lines.
    void addOverlays() {
        doc->m_roi = CRect(200, 150, 1850, 1380);
        doc->m_showTarget = 1;
        doc->m_target = CPoint(1024, 768);
        const CPoint lines[][2] = {{{300, 300}, {900, 420}},
                                   {{1200, 500}, {1250, 1100}},
                                   {{400, 1200}, {1700, 1250}},
                                   {{1500, 200}, {1800, 700}}};
        for (const auto& line : lines) {
            const int32_t index = doc->AddDimension(line[0], 1);
            doc->AddDimensionPoint(index, &line[1]);
        }
    }

    // The live document's camera driver.
    CFrameGrabber& camera() const { return doc->grabber(); }

    size_t filesRecorded() const {
        size_t n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(recordings, ec), end; !ec && it != end; it.increment(ec))
            ++n;
        return n;
    }
    uintmax_t bytesRecorded() const {
        uintmax_t n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(recordings, ec), end; !ec && it != end; it.increment(ec))
            n += it->file_size(ec);
        return n;
    }
    void clearRecordings() const {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(recordings, ec), end; !ec && it != end; it.increment(ec))
            std::filesystem::remove(it->path(), ec);
    }

    SyntheticLibrary& library;
    CDocTemplate tmpl{10005, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n\n", RUNTIME_CLASS(ZBasicfgDoc)};
    ZBasicfgDoc* doc = nullptr;
    std::unique_ptr<ZBasicfgView> view;
    std::string folder;
    std::string recordings;

private:
    int m_width;
    int m_height;
};

// One frame of the live window's camera is due on the manual clock.
void nextFrameDue(ManualClock& clock, const LiveWindow& live) {
    clock.t += int64_t(1e6 / live.camera().fgGetFps()) + 1;
}

// ---------------------------------------------------------------------------
// A frame taken and painted, as the idle pass does it: the driver's poll hands the frame to
// its subscribers, the live view among them, which paints it at once. The timed share of the
// camera's own rendering of the synthetic frame (inside the poll, where a real camera costs
// nothing) is shown apart, measured on a copy of the scene.

void frameToScreen(benchmark::State& state, int width, int height, bool oneToOne) {
    SyntheticLibrary library;
    ManualClock& clock = library.clock;
    LiveWindow live(library, width, height);
    if (!live.measurable(state)) return;
    live.addOverlays();
    if (oneToOne) live.view->mapping().SetZoom(1, 1);
    double frameMs = 0.0;
    int64_t missed = 0;
    const int32_t drawnBefore = live.view->framesDrawn();
    for (auto _ : state) {
        nextFrameDue(clock, live);
        const auto start = WallClock::now();
        missed += live.camera().fgWaitFrame() != kFrameWaitNewFrame;
        frameMs += msSince(start);
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    // The synthetic camera's rendering alone, over as many frames, for the share above.
    camera::SyntheticCamera scene{camera::SyntheticCameraSettings{}, clock};
    std::vector<uint8_t> pixels(size_t(2048) * 1536);
    const int64_t renders = std::min<int64_t>(state.iterations(), 20);
    const auto renderStart = WallClock::now();
    for (int64_t k = 0; k < renders; ++k)
        scene.renderFrame(k, pixels.data());
    const double renderMs = msSince(renderStart) / double(std::max<int64_t>(renders, 1));

    state.counters["frame ms"] = frameMs / n;
    state.counters["camera render ms"] = renderMs;
    state.counters["missed"] = double(missed);
    state.counters["undrawn"] = double(state.iterations() - (live.view->framesDrawn() - drawnBefore));
    state.counters["dropped"] = double(live.library.camera->droppedFrames());
    state.SetLabel("zoom " + live.view->mapping().zoomStatus());
    didWork(state, missed == 0 && live.view->framesDrawn() - drawnBefore == state.iterations(),
            "every frame taken and drawn");
}

void BM_FrameToScreenFitted(benchmark::State& state) {
    frameToScreen(state, 1504, 911, false);
}
BENCHMARK(BM_FrameToScreenFitted)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kMinSeconds);

void BM_FrameToScreenOneToOne(benchmark::State& state) {
    frameToScreen(state, 2048, 1536, true);
}
BENCHMARK(BM_FrameToScreenOneToOne)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kMinSeconds);

// ---------------------------------------------------------------------------
// Save Image (F4) while live: from the view's command to the ".vt1" and the whole frame's
// ".bmp" in the recording folder. A new frame comes before each save; the folder is emptied
// between saves, outside the timing, so each save finds its name free as a user's first does.

void BM_SaveImageLatency(benchmark::State& state) {
    SyntheticLibrary library;
    LiveWindow live(library, 1504, 911);
    if (!live.measurable(state)) return;
    live.doc->m_timedCount = 0; // one image per press, no series
    uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        live.clearRecordings();
        nextFrameDue(library.clock, live);
        live.camera().fgWaitFrame();
        state.ResumeTiming();
        if (live.view->OnFreezeSaveMessage(nullptr, 0) != 1) {
            state.SkipWithError("the save failed");
            break;
        }
        state.PauseTiming();
        if (live.filesRecorded() != 2) {
            state.SkipWithError("the save did not write a .vt1 and its image");
            break;
        }
        bytes = live.bytesRecorded();
        state.ResumeTiming();
    }
    state.counters["file bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_SaveImageLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kMinSeconds);

// ---------------------------------------------------------------------------
// A timed series of 5 images at 1 s on the camera's own clock at 30 fps, the event loop
// delivering the view's timers and the idle poll taking and drawing each frame. The driver
// counts 2 fields for every frame it takes, so a step above 2 between two drawn frames is a
// frame taken but never drawn; a frame that fell due while all the camera's buffers were
// full never reaches the driver, and the camera counts those. A save holds up the poll:
// the frames meanwhile wait in the buffers, and the longest gap shows how long.

void BM_TimedSeriesDrops(benchmark::State& state) {
    SteadyLibrary library;
    LiveWindow live(library, 1504, 911);
    if (!live.measurable(state)) return;
    live.addOverlays();
    live.doc->m_timedCount = 5;
    live.doc->m_timedInterval = 1;
    int64_t frames = 0, fieldJumps = 0, lateFrames = 0;
    double longestGapMs = 0.0, elapsedMs = 0.0;
    int32_t series = 0;
    for (auto _ : state) {
        // Live for a moment first, as a user looks before pressing F4.
        const auto warm = WallClock::now();
        while (msSince(warm) < 500.0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            live.camera().fgWaitFrame();
        }
        const int64_t droppedBefore = live.library.camera->droppedFrames();
        int lastField = live.camera().fgGetImage()->fieldNumber();
        // The first image's save counts as a wait between frames too.
        const auto start = WallClock::now();
        auto lastFrame = start;
        live.view->OnFreezeSaveMessage(nullptr, 0);
        // The series ends 4 s after the first image; a little more shows the time after the last.
        // A loaded machine's timer may run late: the series is waited for, up to half a minute.
        const auto seriesSaved = [&] { return live.filesRecorded() >= 10; };
        while (msSince(start) < 4500.0 || (!seriesSaved() && msSince(start) < 30000.0)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!frameArrived(live.camera().fgWaitFrame())) continue;
            const int field = live.camera().fgGetImage()->fieldNumber();
            fieldJumps += field - lastField > 2;
            lastField = field;
            const double gap = msSince(lastFrame);
            lastFrame = WallClock::now();
            longestGapMs = std::max(longestGapMs, gap);
            lateFrames += gap > 1000.0 / live.camera().fgGetFps() * 1.5;
            ++frames;
        }
        elapsedMs = msSince(start);
        series = int32_t(live.filesRecorded() / 2);
        state.counters["camera dropped"] = double(live.library.camera->droppedFrames() - droppedBefore);
    }
    state.counters["frames"] = double(frames);
    state.counters["frames expected"] = elapsedMs * live.camera().fgGetFps() / 1000.0;
    state.counters["field jumps"] = double(fieldJumps);
    state.counters["longest gap ms"] = longestGapMs;
    state.counters["gaps > 1.5 frames"] = double(lateFrames);
    state.counters["images saved"] = double(series);
    if (series != 5) state.SkipWithError("the series did not save 5 images");
}
BENCHMARK(BM_TimedSeriesDrops)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
