/*
 * Implements the doubles declared in AppTestDoubles.h: fake documents that store a single tag and
 * log Stop, the command tables of the model frames, a view that may claim Stop, a start-up
 * application that records what existed at two points of its start, and the per-test fixture.
 * Every Stop handler, whether in a document, view, child frame or main frame, appends to one
 * process-wide log, which SetUp and restartApp clear so each test sees only its own entries. The
 * fixture builds the scripted user interface before the application object and destroys it after,
 * and restartApp keeps that order while resetting the program's global state in between.
 */
#include "AppTestDoubles.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/base/ProgramState.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "shell/res/commands.h"

// The tag's bytes as they lie in memory, so the length is always sizeof(uint32_t), four bytes.
std::string goodDocumentBytes() {
    const uint32_t tag = kTestDocTag;
    return std::string(reinterpret_cast<const char*>(&tag), sizeof tag);
}

// A function-local static, built on first use and shared by every test in the process; nothing but
// an explicit clear empties it.
std::vector<std::string>& stopLog() {
    static std::vector<std::string> log;
    return log;
}

// Documents under the names of the program's document classes. They live in a namespace
// of their own: only their runtime-class names matter.
namespace fake {

// Storing writes only the tag. Loading reads one uint32_t and rejects any other value, so a file
// that starts with different bytes is refused as a bad schema.
class FakeDocBase : public CDocument {
    DECLARE_DYNAMIC(FakeDocBase)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << kTestDocTag;
            return;
        }
        uint32_t tag = 0;
        ar >> tag;
        if (tag != kTestDocTag) throw CArchiveException(CArchiveException::badSchema, "not a test document");
    }
    // Each FAKE_DOCUMENT class has its own runtime class, so the entry tells a test which of the
    // documents received Stop.
    void onStop() { stopLog().push_back(std::string("doc:") + GetRuntimeClass()->m_lpszClassName); }
    DECLARE_MESSAGE_MAP()
};
// Dynamic but not dyncreate, so a template can create only the derived documents, never this base.
IMPLEMENT_DYNAMIC(FakeDocBase, CDocument)
BEGIN_MESSAGE_MAP(FakeDocBase, CDocument)
ON_COMMAND(ID_STOP, onStop)
END_MESSAGE_MAP()

#define FAKE_DOCUMENT(name)                                                                                  \
    class name : public FakeDocBase {                                                                        \
        DECLARE_DYNCREATE(name)                                                                              \
    };                                                                                                       \
    IMPLEMENT_DYNCREATE(name, FakeDocBase)

FAKE_DOCUMENT(ZBasicDoc)
FAKE_DOCUMENT(ZBasicfgDoc)
FAKE_DOCUMENT(CDynaCapDoc)
FAKE_DOCUMENT(ZZcytoDoc)
FAKE_DOCUMENT(CReviewDoc)
FAKE_DOCUMENT(ZliveChartDoc)
FAKE_DOCUMENT(xychartdoc)
FAKE_DOCUMENT(ZDimDoc)
FAKE_DOCUMENT(Ctav1Doc)
FAKE_DOCUMENT(ZlineScanBaseDoc)
FAKE_DOCUMENT(ZlineScanDoc)
FAKE_DOCUMENT(fcfdoc)

} // namespace fake

// Each posted command is routed as a one-id range to onCommand, which records its id in ran. The
// close request goes through the same handler, so a close appears in the same sequence as the
// commands queued before it.
BEGIN_MESSAGE_MAP(ModelMainFrame, CMDIFrameWnd)
ON_COMMAND_RANGE(ID_SELECT_SUBJECT, ID_SELECT_SUBJECT, onCommand)
ON_COMMAND_RANGE(ID_EXPORT_UNCOMPRESSED_AVI, ID_EXPORT_UNCOMPRESSED_AVI, onCommand)
ON_COMMAND_RANGE(ID_AMC_WITHOUT_DISPLAY, ID_AMC_WITHOUT_DISPLAY, onCommand)
ON_COMMAND_RANGE(ID_PANORAMIC, ID_PANORAMIC, onCommand)
ON_COMMAND_RANGE(ID_CONTROLS_TRIGGER, ID_CONTROLS_TRIGGER, onCommand)
ON_COMMAND_RANGE(kCloseRequest, kCloseRequest, onCommand)
ON_COMMAND(ID_STOP, onStop)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(StopFrame, CMDIChildWnd)
ON_COMMAND(ID_STOP, onStop)
END_MESSAGE_MAP()

bool StopView::OnCmdMsg(unsigned id, CCmdUI* update) {
    // With an update object this is an enable query: it is answered without logging. With none,
    // the command is carried out and logged under the view's name.
    if (id == ID_STOP && handlesStop) {
        if (update != nullptr)
            update->Enable(true);
        else
            stopLog().push_back("view:" + name);
        return true;
    }
    // Any other id, and Stop when handlesStop is false, takes the base class's routing.
    return CView::OnCmdMsg(id, update);
}

// The template count is taken before anything else, so a test can check which templates were
// registered before the main frame. When frameLoads is false, m_pMainWnd is never set and start-up
// sees the frame fail.
bool StartupApp::CreateMainFrame() {
    m_log.add("app.CreateMainFrame");
    templatesAtFrame = docManager().templates().size();
    if (!frameLoads) return false;
    m_pMainWnd = &frame;
    return true;
}

void StartupApp::ShowMainWindow() {
    m_log.add("app.ShowMainWindow");
    // A snapshot of the documents' paths at the moment the window is shown.
    openAtShow = openDocumentPaths(*this);
}

std::vector<std::string> openDocumentPaths(CWinApp& app) {
    std::vector<std::string> paths;
    for (CDocument* doc : app.docManager().allDocuments())
        paths.push_back(doc->GetPathName());
    return paths;
}

std::vector<std::string> templateClasses(CWinApp& app) {
    std::vector<std::string> names;
    for (CDocTemplate* t : app.docManager().templates())
        names.push_back(t->documentClass()->m_lpszClassName);
    return names;
}

// The stop log is cleared and the working folder saved before anything runs, so TearDown can
// return there if start-up changes it. The defaults file is copied into the temporary folder, and
// the scripted UI is installed before the application object is constructed.
void ShellFixture::SetUp() {
    stopLog().clear();
    char cwd[PATH_MAX];
    // If getcwd fails, savedFolder stays empty and TearDown skips the chdir.
    if (::getcwd(cwd, sizeof cwd) != nullptr) savedFolder = cwd;
    std::filesystem::copy_file(std::filesystem::path(VANTREL_RES_DIR) / "vantrel.def",
                               dir.file("vantrel.def"));
    scopedUi = std::make_unique<ScopedUi>(user);
    app = std::make_unique<StartupApp>(calls);
    app->path = dir.file("vantrel");
}

void ShellFixture::TearDown() {
    // The application goes first, so its destructor still runs with the scripted UI installed.
    app.reset();
    scopedUi.reset();
    if (!savedFolder.empty() && ::chdir(savedFolder.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << savedFolder;
}

// The application is torn down before the UI and rebuilt after it, with the program's global state
// reset in between. The same user object is reinstalled, so its queued answers and records carry
// over; the files already in the folder stay as they are.
void ShellFixture::restartApp() {
    app.reset();
    // The program as a new test finds it, with this test's user.
    scopedUi.reset();
    resetProgramState();
    scopedUi = std::make_unique<ScopedUi>(user);
    stopLog().clear();
    app = std::make_unique<StartupApp>(calls);
    app->path = dir.file("vantrel");
}

// The arguments are handed to the application, and the full InitInstance result comes back.
bool ShellFixture::start(std::vector<std::string> args) {
    app->m_args = std::move(args);
    return app->InitInstance();
}
