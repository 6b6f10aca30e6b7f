#include "shell/ProcessResults.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Cores.h"
#include "platform/base/Log.h"
#include "platform/base/OrderedWorkers.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/ProgressWindow.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/ShellFrame.h"
#include "shell/SubjectExam.h"
#include "shell/UnattendedUi.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "shell/res/commands.h"

namespace {

// The files of the current examination, in its order; none when they cannot be read.
std::vector<std::string> examinationFiles(CVantrelApp& app) {
    std::vector<std::string> names;
    DbStatement results(app.db, "SELECT * FROM results WHERE examid=?111;");
    results.bindInt(111, app.examId);
    while (results.stepRow())
        names.push_back(results.columnText(3));
    if (DbFailed(app, results,
                 "The files of examination " + std::to_string(app.examId) + " could not be read"))
        names.clear();
    return names;
}

// A file opened for the run, with what its search and save need.
struct OpenedFile {
    int place = 0; // in the examination
    std::string name, fullPath;
    CDocument* doc = nullptr;
    IImageDocProcessing* image = nullptr;
    bool openBefore = false; // the user had it open already
};

// One run over the files of an examination.
class ProcessResultsRun {
public:
    ProcessResultsRun(CVantrelApp& app, int workers, int files);
    // Opens each file in turn, queueing the search of each image, until the last or Stop.
    void processAll(const std::vector<std::string>& names);
    // Waits for the searches and saves still due, then logs and lists the files left out.
    void finish(int total);

private:
    // The file of this place opened, or nothing when it is left out.
    std::optional<OpenedFile> open(int i, const std::string& name, bool& process);
    void search(OpenedFile file);
    // The search's follow-up, back on this thread in the order of the files.
    void afterSearch(const OpenedFile& file, const std::shared_ptr<bool>& starved,
                     const std::function<bool()>& then);
    void save(const OpenedFile& file);
    void report();

    void leaveOut(int file, const std::string& name, const std::string& why);
    void tell(const std::string& name, const std::string& said);

    CVantrelApp& app;
    AppContext& ctx;
    const int postprocess;
    // A whole examination takes a while: the window shows which file is at work and
    // Stop ends the run between files. Nothing the files would ask or tell covers it:
    // what they say comes as a line of the window, into the log and, for a file left out,
    // into the list at the end.
    CProgressWindow progress;
    // Each file left out, by its place in the examination: the list at the end follows
    // the files, whether a file was left out as it opened or after its search.
    std::vector<std::pair<int, std::string>> skipped;
    int saves = 0;
    // The run writes only regular files of the data folder, never through a link.
    const WriteCheck mayWrite;
    std::vector<std::string> searching; // files searched or being searched, not yet saved
    OrderedWorkers searches;
};

// The images are searched side by side, each on its own copy of its pixels. Opening,
// the circles, the saves and their rows stay on this thread, in the order of the
// files. A file's follow-up comes while a later file opens once kSearchesAhead wait
// for theirs, whatever the number of workers: what the window and the log show, and
// when Stop is looked at, is the same on any machine.
constexpr int kSearchesAhead = 16;

int searchWorkers(int workers) {
    return workers < 1 ? std::min(UsableCores(), kSearchesAhead) : workers;
}

ProcessResultsRun::ProcessResultsRun(CVantrelApp& app, int workers, int files)
    : app(app), ctx(app.context()), postprocess(theProfile.GetInt("settings", "postprocess", 0)),
      mayWrite([dataFolder = app.dataFolder](const std::string& path, std::string* why) {
          return WritableInFolder(path, dataFolder, why);
      }),
      searches(searchWorkers(workers), kSearchesAhead) {
    if (files > 0) progress.Open("Process Results");
}

void ProcessResultsRun::leaveOut(int file, const std::string& name, const std::string& why) {
    LogPrintf("Process Results: %s left out: %s\n", name.c_str(), why.c_str());
    progress.Message("%s left out: %s", name.c_str(), why.c_str());
    skipped.emplace_back(file, name + ": " + why);
}

void ProcessResultsRun::tell(const std::string& name, const std::string& said) {
    if (said.empty()) return;
    LogPrintf("Process Results: %s: %s\n", name.c_str(), said.c_str());
    progress.Message("%s: %s", name.c_str(), said.c_str());
}

void ProcessResultsRun::processAll(const std::vector<std::string>& names) {
    const int total = int(names.size());
    for (int i = 0; i < total; ++i) {
        const std::string& name = names[size_t(i)];
        if (progress.Message("%s (%d of %d)", name.c_str(), i + 1, total)) {
            LogPrintf("Process Results stopped before %s\n", name.c_str());
            break;
        }
        bool process = false;
        std::optional<OpenedFile> file = open(i, name, process);
        if (!file || !process) continue;
        file->image = dynamic_cast<IImageDocProcessing*>(file->doc);
        if (file->image == nullptr) continue;
        if (file->image->CapillariesMarked()) {
            LogPrintf("Process Results: %s keeps the capillaries marked before\n", name.c_str());
            continue;
        }
        search(std::move(*file));
    }
}

std::optional<OpenedFile> ProcessResultsRun::open(int i, const std::string& name, bool& process) {
    if (!IsPlainName(name) || !IsPlainName(app.examFolder)) {
        LogPrintf("results file skipped: %s\n", name.c_str());
        skipped.emplace_back(i, name + ": its name leads out of the examination folder");
        return std::nullopt;
    }
    const std::string path = app.dataFolder + app.examFolder + "/" + name;
    const std::string fullPath = AfxFullPath(path);
    // Each file goes to the document that reads its kind (as File/Open does): a
    // results table or a chart is no image.
    CDocTemplate* tmpl = app.docManager().TemplateFor(fullPath);
    if (tmpl == nullptr) {
        LogPrintf("results file skipped, no document reads it: %s\n", name.c_str());
        skipped.emplace_back(i, name + ": the program opens no files of this kind");
        return std::nullopt;
    }
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) {
        LogPrintf("results file missing: %s\n", path.c_str());
        skipped.emplace_back(i, name + ": the file is not in the examination folder");
        return std::nullopt;
    }
    // Only still images are searched and saved; a recording, an FCF document or a chart
    // is opened and left as it is.
    process = postprocess != 0 && tmpl == ctx.imageTemplate;
    if (std::string why; process && !mayWrite(fullPath, &why)) {
        leaveOut(i, name, "not processed, the file " + why);
        return std::nullopt;
    }
    // A file listed twice is opened and searched again once its first search is saved.
    if (std::find(searching.begin(), searching.end(), fullPath) != searching.end()) searches.finish();
    CDocument* alreadyOpen = nullptr;
    const bool openBefore = tmpl->MatchDocType(fullPath, alreadyOpen) == CDocTemplate::yesAlreadyOpen;
    CDocument* doc = nullptr;
    std::string said;
    {
        UnattendedUi nobodyAsked;
        doc = app.OpenDocumentFile(path);
        said = nobodyAsked.saidText();
    }
    if (doc == nullptr) {
        leaveOut(i, name, said.empty() ? "it could not be opened" : said);
        return std::nullopt;
    }
    tell(name, said);
    return OpenedFile{i, name, fullPath, doc, nullptr, openBefore};
}

void ProcessResultsRun::search(OpenedFile file) {
    TwoStepWork steps = file.image->FindCapillariesInSteps();
    searching.push_back(file.fullPath);
    // An image too large for the memory left is left out; the others go on.
    auto starved = std::make_shared<bool>(false);
    auto work = [starved, work = std::move(steps.work)] {
        try {
            work();
        } catch (const std::bad_alloc&) {
            *starved = true;
        }
    };
    auto follow = [this, file = std::move(file), starved, then = std::move(steps.then)] {
        afterSearch(file, starved, then);
    };
    searches.add(std::move(work), std::move(follow));
}

void ProcessResultsRun::afterSearch(const OpenedFile& file, const std::shared_ptr<bool>& starved,
                                    const std::function<bool()>& then) {
    searching.erase(std::find(searching.begin(), searching.end(), file.fullPath));
    bool changed = false;
    std::string searchSaid;
    bool halfMarked = false;
    if (!*starved) {
        UnattendedUi nobodyAsked;
        try {
            changed = then();
        } catch (const std::bad_alloc&) {
            *starved = halfMarked = true;
        }
        searchSaid = nobodyAsked.saidText();
    }
    if (*starved) {
        leaveOut(file.place, file.name, "not searched, there was not enough memory");
        // What the search marked before memory ran out is not the file's: a window
        // this run opened goes unsaved, one the user had open stays, marked unsaved.
        if (halfMarked && !file.openBefore) {
            file.doc->OnCloseDocument();
        } else if (halfMarked) {
            file.doc->SetModifiedFlag();
            file.doc->UpdateAllViews(nullptr);
        }
        return;
    }
    // A document the search did not change stays as it is on disk.
    if (!changed) {
        if (!searchSaid.empty()) leaveOut(file.place, file.name, searchSaid);
        return;
    }
    tell(file.name, searchSaid);
    save(file);
}

void ProcessResultsRun::save(const OpenedFile& file) {
    bool saved = false;
    std::string saveSaid, refused;
    {
        UnattendedUi nobodyAsked;
        try {
            saved = file.image->SaveProcessed(mayWrite, &refused);
        } catch (const std::bad_alloc&) {
            refused = "there was not enough memory";
        }
        saveSaid = nobodyAsked.saidText();
    }
    if (saved) {
        ++saves;
        tell(file.name, saveSaid);
    } else {
        leaveOut(file.place, file.name,
                 !refused.empty()   ? "not saved, " + refused
                 : saveSaid.empty() ? std::string("it could not be saved")
                                    : saveSaid);
    }
}

void ProcessResultsRun::finish(int total) {
    // Stopped or not, every file opened so far is searched and saved.
    searches.finish();
    progress.Close();
    LogPrintf("Process Results of examination %d: %d files, %d saved, %d left out\n", app.examId, total,
              saves, int(skipped.size()));
    report();
}

void ProcessResultsRun::report() {
    if (skipped.empty()) return;
    std::string text = skipped.size() == 1 ? "Process Results left out one file of this examination:"
                                           : "Process Results left out " + std::to_string(skipped.size()) +
                                                 " files of this examination:";
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [file, line] : skipped)
        text += "\n" + line;
    ui().MessageBox(text, MB_OK | MB_ICONINFORMATION);
}

} // namespace

void OnProcessResults(CVantrelApp& app, IShellFrame& frame, int workers) {
    AppContext& ctx = app.context();
    if (ctx.frozenVideoTemplate != nullptr) ctx.frozenVideoTemplate->CloseAllDocuments(false);
    if (app.db != nullptr && ctx.imageTemplate != nullptr) {
        const std::vector<std::string> names = examinationFiles(app);
        ProcessResultsRun run(app, workers, int(names.size()));
        run.processAll(names);
        run.finish(int(names.size()));
    }
    frame.PostCommand(ID_WINDOW_TILE_VERT);
    frame.PostCommand(ID_VIEW_EXAMS);
}
