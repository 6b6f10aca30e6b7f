// File/Process Results as the user runs it: every image of an examination opened, its
// capillaries found and the image saved with its database row. Two examinations of 100
// synthetic camera images each: 640 x 480 with a ROI over the loop row, and full camera
// frames of 2048 x 1536 searched whole. The images, the database and the settings live in
// a temporary folder of the run's own, removed at its end.
//
// Ours searches the images side by side, one worker per usable core (run it under taskset
// to choose the cores). The yardstick in the same run is the same command with one worker:
// one image after another, all on one thread (BM_ProcessResults), or as the command ran
// before it had workers, the apex filter alone sharing its rows over the cores
// (BM_ProcessResultsVsBandedFilter). Before each run the examination's files are put back
// as they were saved, so every run does the same work.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "BenchFolder.h"
#include "PairedTiming.h"
#include "SmokeRun.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagedoc/RoiOrWholeDlg.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Cores.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/SubjectExam.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/QuietShellFrame.h"
#include "support/SyntheticFrame.h"

namespace {

// The images of an examination: a smoke run's few still run the command's workers side by side.
const int kImages = steadyOrSmoke(100, 4);

const BenchFolder& folder() {
    static BenchFolder f("bench_processresults");
    return f;
}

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

struct Exam {
    int id = 0;
    std::string folder;
    std::string pristine; // the files as saved, put back before each run
};

// The program with its database in the run's folder and the image template, made once.
CVantrelApp* program() {
    static CVantrelApp* app = [] {
        std::filesystem::create_directories(folder().path + "/data");
        auto* a = new CVantrelApp;
        if (!OpenVantrelDatabase(*a) || a->db == nullptr) return static_cast<CVantrelApp*>(nullptr);
        a->context().imageTemplate = new CDocTemplate(IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc));
        a->context().imageTemplate->setContext(&a->context());
        a->AddDocTemplate(a->context().imageTemplate);
        sqlite3_exec(a->db, "INSERT INTO patients ( id, lastused ) VALUES ( 'AB_1', datetime('now') );",
                     nullptr, nullptr, nullptr);
        theProfile.WriteInt("settings", "postprocess", 1);
        return a;
    }();
    return app;
}

// 100 images of width x 3/4 width, saved once into an examination of their own; a ROI over
// the loop row on the small ones.
const Exam* examOf(CVantrelApp& app, int width) {
    static std::map<int, Exam> exams;
    if (auto it = exams.find(width); it != exams.end()) return &it->second;
    const int height = width * 3 / 4;
    Exam exam{12 + int(exams.size()), "AB_1-" + std::to_string(width), {}};
    std::filesystem::create_directories(app.dataFolder + exam.folder);
    const std::string row = "INSERT INTO exams VALUES ( " + std::to_string(exam.id) +
                            ", 'AB_1', '2024-01-01 10:00:00', 'left', '', '" + exam.folder + "' );";
    sqlite3_exec(app.db, row.c_str(), nullptr, nullptr, nullptr);
    app.subjectId = "AB_1";
    app.examId = exam.id;
    app.examFolder = exam.folder;
    for (int i = 0; i < kImages; ++i) {
        auto* doc = dynamic_cast<ZBasicDoc*>(app.context().imageTemplate->OpenDocumentFile(std::string()));
        doc->m_image = syntheticCameraImage(width, height, unsigned(i + 1));
        doc->m_imageNeedsWriting = 1;
        if (width < 1000) doc->m_roi = CRect(0, height / 4, width, height * 7 / 12);
        const std::string name = app.dataFolder + exam.folder + "/img" + std::to_string(i) + ".vt1";
        const bool saved = doc->OnSaveDocument(name);
        doc->OnCloseDocument();
        if (!saved) return nullptr;
    }
    exam.pristine = folder().path + "/pristine-" + std::to_string(width);
    std::error_code failed;
    std::filesystem::copy(app.dataFolder + exam.folder, exam.pristine, failed);
    if (failed) return nullptr;
    return &exams.emplace(width, exam).first->second;
}

// The examination's documents closed and its files put back, outside the time. The copies
// go to the disk here: the saves' own flushes would otherwise write them out in the time.
void resetExamination(CVantrelApp& app, const Exam& exam) {
    app.context().imageTemplate->CloseAllDocuments(false);
    std::filesystem::copy(exam.pristine, app.dataFolder + exam.folder,
                          std::filesystem::copy_options::overwrite_existing);
    ::sync();
}

// Process Results over the examination of width-wide images, ours with a worker per core
// against the one-worker command run as sequential (all on one thread, or with the apex
// filter's rows on threads of their own).
void timeProcessResults(benchmark::State& state, bool bandedYardstick) {
    folder();
    static FolderUi folderUi;
    Ui* saved = &ui();
    setUi(&folderUi);
    CVantrelApp* app = program();
    const Exam* exam = app ? examOf(*app, int(state.range(0))) : nullptr;
    if (exam == nullptr) {
        state.SkipWithError(app ? "the examination could not be saved" : "no database");
        setUi(saved);
        return;
    }
    app->subjectId = "AB_1";
    app->examId = exam->id;
    app->examFolder = exam->folder;
    capillaryFindArgs = capillaryFindDocumentDefaults();
    QuietShellFrame frame;
    int64_t opened = 0;
    const auto reset = [&] { resetExamination(*app, *exam); };
    paired::time(
        state, bandedYardstick ? "sequential_banded" : "one_worker",
        [&] {
            OnProcessResults(*app, frame);
            opened = int64_t(app->context().imageTemplate->documents().size());
        },
        [&] {
            if (bandedYardstick) {
                OnProcessResults(*app, frame, 1);
            } else {
                BandsInTurn oneThread;
                OnProcessResults(*app, frame, 1);
            }
        },
        1, reset, reset);
    app->context().imageTemplate->CloseAllDocuments(false);
    state.counters["images"] = double(opened);
    state.counters["cores"] = UsableCores();
    state.SetItemsProcessed(state.iterations() * opened);
    setUi(saved);
}

void BM_ProcessResults(benchmark::State& state) {
    timeProcessResults(state, false);
}
BENCHMARK(BM_ProcessResults)
    ->Arg(640)
    ->Iterations(steadyOrSmoke(9, 1))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_ProcessResults)
    ->Arg(2048)
    ->Iterations(steadyOrSmoke(5, 1))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_ProcessResultsVsBandedFilter(benchmark::State& state) {
    timeProcessResults(state, true);
}
BENCHMARK(BM_ProcessResultsVsBandedFilter)
    ->Arg(640)
    ->Iterations(steadyOrSmoke(9, 1))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_ProcessResultsVsBandedFilter)
    ->Arg(2048)
    ->Iterations(steadyOrSmoke(5, 1))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
