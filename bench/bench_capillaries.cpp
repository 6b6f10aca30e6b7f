// Capillary finding as the user runs it: Edit/Find Capillaries on a synthetic camera frame
// (the copy, the enhancement, the search and the circles), File/Process Results over an
// examination of 100 images (open, find, save with its database row), and the Voronoi
// analysis of 1 000 capillary centres through the qvoronoi program.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/RoiOrWholeDlg.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "platform/process/Process.h"
#include "platform/profile/ProfileIni.h"
#include "shell/DbStatement.h"
#include "shell/SubjectExam.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

const BenchFolder& folder() {
    static BenchFolder f("bench_capillaries");
    // The working folder (cappts.txt and voronoi.txt) is the run's folder too.
    static const bool working = theProfile.WriteString("settings", "directory", (f.path + "/").c_str());
    (void)working;
    return f;
}

std::unique_ptr<CZZimage> cameraFrame(int width, int height, unsigned seed = 1) {
    camera::SyntheticCameraSettings s;
    s.width = width;
    s.height = height;
    s.seed = seed;
    camera::SyntheticCamera cam(s);
    std::vector<uint8_t> frame(size_t(width) * size_t(height));
    cam.renderFrame(0, frame.data());
    auto image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    for (int y = 0; y < height; ++y)
        std::memcpy(image->row(y), &frame[size_t(y) * size_t(width)], size_t(width));
    return image;
}

// Edit/Find Capillaries on a frame with no circles yet: the whole search each time.
void BM_FindCapillaries(benchmark::State& state) {
    folder();
    const int width = int(state.range(0)), height = width * 3 / 4;
    ZBasicDoc doc;
    doc.m_image = cameraFrame(width, height);
    capillaryFindArgs = capillaryFindDocumentDefaults();
    int64_t found = 0;
    for (auto _ : state) {
        doc.CurrentList().RemoveAll();
        doc.RunFindCapillaries();
        found = doc.CurrentList().GetCount();
    }
    state.counters["capillaries"] = double(found);
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_FindCapillaries)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

class BenchFrame : public IShellFrame {
public:
    void ApplyExpertMode() override {}
    void OnCloseAll() override {}
    void OpenAcquisitionWindows() override {}
    void SyncRecordBar(bool) override {}
    void ShowRecordBar(bool) override {}
    void PostCommand(unsigned) override {}
};

// The data folder for the database chosen, and every save of an image with a ROI told to
// keep the whole image, without asking.
class FolderUi : public NullUi {
public:
    std::optional<std::string> BrowseFolder(const std::string&, const std::string&) override {
        return folder().path + "/data";
    }
    int DoModal(DialogData& data) override {
        auto* crop = dynamic_cast<CRoiOrWholeDlg*>(&data);
        if (crop == nullptr) return IDCANCEL;
        crop->choice = CRoiOrWholeDlg::wholeImage;
        return IDOK;
    }
};

constexpr const char* kImageDocString =
    "\nImage\nImage\nImages (*.vt1)\n.vt1\nVantrel.Image\nVantrel Document";

// An examination of 100 camera images of 640 x 480, each with its ROI over the loop row,
// run through File/Process Results with capillary finding on; the documents are closed
// after each run.
void BM_ProcessResults(benchmark::State& state) {
    folder();
    static FolderUi folderUi;
    Ui* saved = &ui();
    setUi(&folderUi);
    static CVantrelApp* app = new CVantrelApp;
    static bool ready = false;
    if (!ready) {
        std::filesystem::create_directories(folder().path + "/data/AB_1-left");
        if (!OpenVantrelDatabase(*app) || app->db == nullptr) {
            state.SkipWithError("no database");
            setUi(saved);
            return;
        }
        theImageTemplate = new CDocTemplate(IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc));
        app->AddDocTemplate(theImageTemplate);
        sqlite3_exec(
            app->db,
            "INSERT INTO patients ( id, lastused ) VALUES ( 'AB_1', datetime('now') );"
            "INSERT INTO exams VALUES ( 12, 'AB_1', '2024-01-01 10:00:00', 'left', '', 'AB_1-left' );",
            nullptr, nullptr, nullptr);
        app->subjectId = "AB_1";
        app->examId = 12;
        app->examFolder = "AB_1-left";
        for (int i = 0; i < 100; ++i) {
            auto* doc = dynamic_cast<ZBasicDoc*>(theImageTemplate->OpenDocumentFile(std::string()));
            doc->m_image = cameraFrame(640, 480, unsigned(i + 1));
            doc->m_imageNeedsWriting = 1;
            const std::string name = app->dataFolder + "AB_1-left/img" + std::to_string(i) + ".vt1";
            doc->m_roi = CRect(0, 120, 640, 280);
            if (!doc->OnSaveDocument(name)) state.SkipWithError("save failed");
            doc->OnCloseDocument();
        }
        theProfile.WriteInt("settings", "postprocess", 1);
        ready = true;
    }
    BenchFrame frame;
    int64_t opened = 0;
    for (auto _ : state) {
        OnProcessResults(*app, frame);
        opened = int64_t(theImageTemplate->documents().size());
        state.PauseTiming();
        theImageTemplate->CloseAllDocuments(false);
        state.ResumeTiming();
    }
    state.counters["images"] = double(opened);
    state.SetItemsProcessed(state.iterations() * opened);
    setUi(saved);
}
BENCHMARK(BM_ProcessResults)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1 000 capillary centres on a jittered grid, through cappts.txt, qvoronoi and voronoi.txt
// into the three lists and the row.
void BM_Voronoi(benchmark::State& state) {
    folder();
    if (!process::findProgram("qvoronoi", "")) {
        state.SkipWithError("qvoronoi is not installed (qhull-bin)");
        return;
    }
    ZBasicDoc doc;
    doc.m_image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-15.0, 15.0);
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 40; ++i)
            doc.AddDimension(CPoint(int32_t(40 + i * 50 + jitter(rng)), int32_t(40 + j * 58 + jitter(rng))),
                             CDimList::countingPoint);
    int64_t regions = 0;
    for (auto _ : state) {
        doc.OnVoronoi();
        regions = doc.List(5).GetCount();
    }
    state.counters["regions"] = double(regions);
}
BENCHMARK(BM_Voronoi)->Unit(benchmark::kMillisecond);

} // namespace
