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
// (BM_ProcessResultsVsBandedFilter). Before each run the examination's files and rows are
// put back as they were saved, so every run does the same work, and after it each image
// must be open with its capillaries found and saved: an image already marked is opened and
// left as it is, so a run over marked images would time the opening alone.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchFolder.h"
#include "DidWork.h"
#include "PairedTiming.h"
#include "SmokeRun.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagedoc/CapillaryFinder.h"
#include "imagedoc/RoiOrWholeDlg.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Cores.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/ProcessResults.h"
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
    std::string pristine;                                  // the files as saved, put back before each run
    std::vector<std::pair<std::string, std::string>> rows; // each file's result as saved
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
    Exam exam{12 + int(exams.size()), "AB_1-" + std::to_string(width), {}, {}};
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
    std::filesystem::copy(app.dataFolder + exam.folder, exam.pristine,
                          std::filesystem::copy_options::recursive, failed);
    if (failed) return nullptr;
    DbStatement rows(app.db, "SELECT filename, result FROM results WHERE examid=?111;");
    rows.bindInt(111, exam.id);
    while (rows.stepRow())
        exam.rows.emplace_back(rows.columnText(0), rows.columnText(1));
    if (rows.failed() || exam.rows.size() != size_t(kImages)) return nullptr;
    return &exams.emplace(width, exam).first->second;
}

// The bytes of a file; none when it cannot be read.
std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether folder holds exactly the files of pristine, byte for byte.
bool sameFiles(const std::string& folder, const std::string& pristine) {
    namespace fs = std::filesystem;
    std::error_code failed;
    size_t files = 0;
    for (fs::recursive_directory_iterator it(pristine, failed), end; !failed && it != end;
         it.increment(failed)) {
        if (!it->is_regular_file()) continue;
        ++files;
        const fs::path copy = folder / fs::relative(it->path(), pristine);
        if (!fs::is_regular_file(copy) || bytesOf(copy) != bytesOf(it->path())) return false;
    }
    size_t now = 0;
    for (fs::recursive_directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed))
        now += it->is_regular_file();
    return !failed && files > 0 && now == files;
}

// The examination's documents closed, its files and rows put back as they were saved, outside
// the time; false when the files are not those saved. The copies go to the disk here: the
// saves' own flushes would otherwise write them out in the time.
bool resetExamination(CVantrelApp& app, const Exam& exam) {
    app.context().imageTemplate->CloseAllDocuments(false);
    const std::string examFolder = app.dataFolder + exam.folder;
    std::error_code failed;
    std::filesystem::remove_all(examFolder, failed);
    if (!failed)
        std::filesystem::copy(exam.pristine, examFolder, std::filesystem::copy_options::recursive, failed);
    bool restored = !failed && sameFiles(examFolder, exam.pristine);
    sqlite3_exec(app.db, "BEGIN;", nullptr, nullptr, nullptr);
    for (const auto& [file, result] : exam.rows) {
        DbStatement row(app.db, "UPDATE results SET result=?111 WHERE examid=?222 AND filename=?333;");
        restored = restored && row.bindText(111, result) && row.bindInt(222, exam.id) &&
                   row.bindText(333, file) && row.execute();
    }
    restored = sqlite3_exec(app.db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && restored;
    ::sync();
    return restored;
}

// The image documents' files of the examination by name, and their bytes.
std::map<std::string, std::string> archivesOf(CVantrelApp& app, const Exam& exam) {
    std::map<std::string, std::string> archives;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(app.dataFolder + exam.folder, failed), end;
         !failed && it != end; it.increment(failed))
        if (it->path().extension() == ".vt1") archives[it->path().filename().string()] = bytesOf(it->path());
    return archives;
}

// What a run must leave: every image of the examination open, its capillaries marked and
// saved (the document unmodified, its file other than before the run) and its row holding
// the density. Empty when it did, else what it did not do.
std::string missedWork(CVantrelApp& app, const Exam& exam, const std::map<std::string, std::string>& before) {
    const std::vector<CDocument*>& docs = app.context().imageTemplate->documents();
    if (docs.size() != size_t(kImages) || before.size() != size_t(kImages))
        return std::to_string(docs.size()) + " of " + std::to_string(kImages) + " images opened";
    for (CDocument* doc : docs) {
        auto* image = dynamic_cast<ZBasicDoc*>(doc);
        const std::filesystem::path path = doc->GetPathName();
        const std::string name = path.filename().string();
        if (image == nullptr || !image->CapillariesMarked()) return "no capillaries found in " + name;
        const auto was = before.find(name);
        if (image->IsModified() || was == before.end() || bytesOf(path) == was->second)
            return "the capillaries of " + name + " not saved";
    }
    DbStatement rows(app.db, "SELECT filename, result FROM results WHERE examid=?111;");
    rows.bindInt(111, exam.id);
    size_t counted = 0;
    for (; rows.stepRow(); ++counted)
        if (!isCapillaryDensity(rows.columnText(1))) return "no density in the row of " + rows.columnText(0);
    return rows.failed() || counted != exam.rows.size() ? "the rows could not be read" : std::string();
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
    app->context().capillaryFind = capillaryFindDocumentDefaults();
    QuietShellFrame frame;
    int64_t opened = 0;
    bool restored = true;
    std::map<std::string, std::string> before; // the documents' files as the run finds them
    const auto reset = [&] {
        restored = resetExamination(*app, *exam) && restored;
        before = archivesOf(*app, *exam);
    };
    // After each run: the files put back before it were those saved, and it did the work.
    const auto checkRun = [&](const char* side) {
        if (!restored) return didWork(state, false, "the examination was not put back as saved");
        const std::string missed = missedWork(*app, *exam, before);
        opened = int64_t(app->context().imageTemplate->documents().size());
        return didWork(state, missed.empty(), std::string(side) + ": " + missed);
    };
    paired::time(
        state, bandedYardstick ? "sequential_banded" : "one_worker", [&] { OnProcessResults(*app, frame); },
        [&] {
            if (bandedYardstick) {
                OnProcessResults(*app, frame, 1);
            } else {
                BandsInTurn oneThread;
                OnProcessResults(*app, frame, 1);
            }
        },
        1, reset, reset, [&] { return checkRun("ours"); }, [&] { return checkRun("yardstick"); });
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
