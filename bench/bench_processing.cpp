// The image document's filter commands on a camera-size image (2048 x 1536 grey), run
// through the document's command table as the menu runs them: the undo copy, the
// kernel on the whole image and the note. Dialogs answer OK with the values they are
// preset with (the stored settings), as a user accepting the proposal would.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "imagecore/ZZimage.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "support/InContext.h"

namespace {

// Accepts every dialog as it is preset.
class AcceptingUi : public NullUi {
public:
    int DoModal(DialogData&) override { return IDOK; }
};

// A folder of its own with the settings file in it, the accepting user and the image
// template (the minima searches ask for it), for the whole run.
struct BenchSetup {
    BenchSetup() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/bench_processing.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        theProfile.SetPath(path + "/vantrel.ini");
        theProfile.WriteInt("WINDOWSZ", "whpf", 51);
        const char* laplace[9] = {"0", "-1", "0", "-1", "5", "-1", "0", "-1", "0"};
        for (int i = 0; i < 9; ++i)
            theProfile.WriteString("ProcessingArgs", ("custom" + std::to_string(i)).c_str(), laplace[i]);
        theProfile.WriteString("minima", "width", "50");
        theProfile.WriteString("minima", "height", "50");
        theProfile.WriteString("minima", "threshold", "128");
        setUi(&accepting);
        context.imageTemplate =
            new CDocTemplate(IDR_IMAGE, "\nImage\nImage\nImages (*.vt1)\n.vt1\n\n", RUNTIME_CLASS(ZBasicDoc));
        context.imageTemplate->setContext(&context);
    }
    ~BenchSetup() {
        delete context.imageTemplate;
        context.imageTemplate = nullptr;
        setUi(nullptr);
        theProfile.SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
    AcceptingUi accepting;
    AppContext context;
};

BenchSetup& setup() {
    static BenchSetup s;
    return s;
}

// Vessel-like dark bands over smooth noise: minima and filters see camera-like texture.
std::unique_ptr<CZZimage> cameraImage() {
    auto image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int32_t y = 0; y < 1536; ++y)
        for (int32_t x = 0; x < 2048; ++x) {
            const int band = ((x + y / 3) % 97) < 9 ? 70 : 0;
            image->row(y)[x] = uint8_t(std::clamp(170 - band + noise(rng), 0, 255));
        }
    return image;
}

// One command per iteration on a fresh copy of the picture (the copy is not timed).
void runCommand(benchmark::State& state, unsigned id) {
    BenchSetup& bench = setup();
    const std::unique_ptr<CZZimage> original = cameraImage();
    InContext<ZBasicDoc> doc;
    doc.SetContext(&bench.context);
    doc.m_image = std::make_unique<CZZimage>();
    for (auto _ : state) {
        state.PauseTiming();
        doc.m_image->copy(original.get());
        doc.m_notes.clear();
        state.ResumeTiming();
        doc.OnCmdMsg(id, nullptr);
        benchmark::DoNotOptimize(doc.m_image->pixels());
    }
    // Every command notes itself: without a note the figure would time a refusal.
    if (doc.m_notes.empty()) state.SkipWithError("the command did not run");
    // The minima searches fill the current list: how many they found.
    if (doc.CurrentList().GetCount() > 0) state.counters["minima"] = double(doc.CurrentList().GetCount());
    state.SetItemsProcessed(state.iterations() * 2048 * 1536);
}

BENCHMARK_CAPTURE(runCommand, HighPass51, unsigned(ID_FILTER_HIGH_PASS))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runCommand, Blur, unsigned(ID_FILTER_BLUR))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runCommand, Custom3x3, unsigned(ID_FILTER_CUSTOM))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runCommand, L3, unsigned(ID_FILTER_L3))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runCommand, U3, unsigned(ID_FILTER_U3))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runCommand, FindMinima50x50, unsigned(ID_FIND_MINIMA_WINDOW))
    ->Unit(benchmark::kMillisecond);

} // namespace
