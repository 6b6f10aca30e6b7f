// The application object's commands: About, File New and Open, Help, Print Setup.

#include <sys/stat.h>

#include "platform/base/Log.h"
#include "platform/framework/Frame.h"
#include "shell/AboutDlgData.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

// Descriptions and patterns alternate between "|" signs, several patterns in one entry are
// separated by ";", and "||" ends the list; the first entry gathers every type listed after it, so
// the dialog opens showing them all.
constexpr const char* kOpenFilter =
    "ZZ files|*.vt1;*.dvt;*.zz1;*.rst;*.zzl;*.zzfcf;*.zzxy;*.avi|Images (*.vt1)|*.vt1|Videos (*.dvt)|*.dvt|"
    "AVI Videos (*.avi)|*.avi|Charts (*.zz1)|*.zz1|Results (*.rst)|*.rst|Linescans (*.zzl)|*.zzl|"
    "FCF (*.zzfcf)|*.zzfcf|XY charts (*.zzxy)|*.zzxy|All files (*.*)|*.*||";

} // namespace

BEGIN_MESSAGE_MAP(CVantrelApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_HELP_USER_MANUAL, OnHelp)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

std::string CVantrelApp::examinationFolder() const {
    return CurrentExaminationFolder(*this);
}

void CVantrelApp::OnAppAbout() {
    CAboutDlgData data;
    data.Fill(context().modules.tavEN, context().modules.vantrelEN, GetMemoryStatus(), GetDiskSpace("."));
    ui().DoModal(data);
}

void CVantrelApp::OnFileOpen() {
    // Without a registered template no chosen file could become a document, so the dialog is not
    // shown.
    if (docManager().templates().empty()) return;
    FileDialogSpec spec;
    spec.title = FrameworkString(IDS_FW_OPENFILE);
    spec.filter = kOpenFilter;
    spec.multiSelect = true;
    spec.overwritePrompt = false;
    spec.initialPath = CurrentExaminationFolder(*this);
    // The dialog reports no error codes here: an empty answer is a cancel.
    const std::vector<std::string> paths = ui().OpenFiles(spec);
    int opened = 0;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        // Each file on its own: one that fails does not stop the others.
        OpenDocumentFile(path);
        // This counts the files tried, not the ones that opened, because OpenDocumentFile's result
        // is not checked: with three chosen and one failing, opened is 3 and the windows still
        // cascade.
        ++opened;
    }
    if (opened > 1 && m_pMainWnd != nullptr) m_pMainWnd->MDICascade();
}

void CVantrelApp::OnHelp() {
    // theProgramFolder is empty when SetupPaths found no program path; then nothing happens and no
    // message is shown.
    if (theProgramFolder.empty()) return;
    // theProgramFolder ends in "/" because SetupPaths builds the stem as folder + name, so the
    // page name is appended directly.
    const std::string page = theProgramFolder + "help/index.html";
    struct stat st {};
    // Checking the file first gives a missing page its own message, separate from the desktop
    // failing to show it.
    if (::stat(page.c_str(), &st) != 0) {
        LogPrintf("help page missing: %s\n", page.c_str());
        ui().MessageBox("The help page was not found:\n" + page, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!ui().OpenWithDesktop(page)) {
        LogPrintf("help page not opened: %s\n", page.c_str());
        ui().MessageBox("No program could be started to show the help page:\n" + page,
                        MB_OK | MB_ICONEXCLAMATION);
    }
}

void CVantrelApp::OnFilePrintSetup() {
    ui().PrintSetup();
}

void CVantrelApp::OnDropFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!path.empty()) OpenDocumentFile(path);
}
