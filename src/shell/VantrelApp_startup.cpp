// Start-up and shut-down of the application object, and the command line.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Frame.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "shell/res/ProgramStrings.h"
#include "shell/res/commands.h"

int theBatchMode = 0;
int theBatchAutoSave = 0;
int theBatchFailed = 0;

bool (*theDatabaseOpener)(CVantrelApp& app) = nullptr;
void (*theDatabaseCloser)(CVantrelApp& app) = nullptr;

namespace {

constexpr int kVersion[4] = {4, 60, 0, 0};
constexpr std::size_t kRecentFiles = 4;

// The local time as asctime writes it, without its line end ("Tue Sep  2 14:40:32 2025"):
// English names whatever the user's locale, which Qt has made the C library's.
std::string localTimeText() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (::localtime_r(&now, &t) == nullptr || t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11)
        return "?";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.tm_wday], kMonths[t.tm_mon],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return buf;
}

// "/" and one character, the whole argument.
bool isSwitchArg(const std::string& s) {
    return s.size() == 2 && s[0] == '/' && s[1] != '/' && s[1] != ' ';
}

// "/x rest": a switch and its path in one argument, as Windows hands them over.
bool startsWithSwitch(const std::string& s) {
    return s.size() >= 3 && s[0] == '/' && s[1] != '/' && s[1] != ' ' && s[2] == ' ';
}

std::string unquoted(std::string s) {
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Checked before the first read: what the reads of a file that cannot be read give are
// defaults, which must never be written over it. The problem; empty when the file reads.
std::string keepIfUnreadable(CProfileIni& ini) {
    std::string problem = ini.readProblem();
    if (!problem.empty()) ini.keepFileAsItIs(problem);
    return problem;
}

std::string joined(const std::vector<std::string>& args, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (i > from) out += ' ';
        out += args[i];
    }
    return out;
}

} // namespace

CommandLineInfo ParseCommandLine(const std::vector<std::string>& args, const std::string& startFolder) {
    CommandLineInfo info;
    info.text = joined(args, 0);
    if (args.empty()) return info;
    auto fromStart = [&](const std::string& path) {
        if (path.empty() || path.front() == '/' || startFolder.empty()) return path;
        return startFolder + (startFolder.back() == '/' ? "" : "/") + path;
    };
    const std::string& first = args.front();
    const bool wholeIsFile = args.size() == 1 && IsRegularFile(fromStart(unquoted(first)));
    if (!wholeIsFile && isSwitchArg(first)) {
        info.switchLetter = first[1];
        info.path = unquoted(joined(args, 1));
    } else if (!wholeIsFile && startsWithSwitch(first)) {
        info.switchLetter = first[1];
        info.path = unquoted(first.substr(3) + (args.size() > 1 ? " " + joined(args, 1) : std::string()));
    } else {
        info.path = unquoted(info.text);
    }
    info.path = fromStart(info.path);
    return info;
}

CVantrelApp& theApp() {
    auto* app = dynamic_cast<CVantrelApp*>(AfxGetApp());
    if (app == nullptr) {
        std::fprintf(stderr, "vantrel: no application object\n");
        std::abort();
    }
    return *app;
}

// The program's texts are in the table before anything can show one.
CVantrelApp::CVantrelApp() {
    m_context.setProgram(this);
    RegisterProgramStrings();
    // The store has logged the failure already. Told through the application object of the
    // moment, which a test may have replaced.
    setProfileWriteFailureHandler([](const std::string& path, const std::string& why) {
        if (auto* app = dynamic_cast<CVantrelApp*>(AfxGetApp()))
            app->tellSettingsProblem("The settings cannot be saved to\n" + path + ":\n" + why +
                                     ".\n\nChanged settings are lost when the program ends. Further "
                                     "failures are written to the log only.");
    });
}

CVantrelApp::~CVantrelApp() {
    if (AfxGetApp() == this) setProfileWriteFailureHandler(nullptr);
    LogPrintf("end:%s\n", localTimeText().c_str());
    // The context (a member) releases its templates before the document manager deletes
    // the list's templates.
}

bool CVantrelApp::OpenDatabase() {
    if (theDatabaseOpener == nullptr) return false;
    if (!theDatabaseOpener(*this)) return false;
    // Rows a busy database could not take before are filed now.
    FilePendingResults(*this);
    return true;
}

void CVantrelApp::CloseDatabase() {
    if (theDatabaseCloser != nullptr) theDatabaseCloser(*this);
}

void CVantrelApp::tellSettingsProblem(const std::string& text) {
    if (m_settingsProblemTold) return;
    m_settingsProblemTold = true;
    ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CVantrelApp::reportUnreadableSettings(const std::string& path, const std::string& problem) {
    LogPrintf("settings: cannot read %s: %s; defaults are used and the file is left as it is\n", path.c_str(),
              problem.c_str());
    tellSettingsProblem("The settings file\n" + path + "\ncannot be read: " + problem +
                        ".\n\nThe program runs with its default settings and leaves the file as it is.");
}

bool CVantrelApp::InitInstance() {
    if (!SetupPaths(false)) return false;
    const std::string settingsProblem = keepIfUnreadable(theProfile);
    LoadSettings();
    std::error_code noFolder;
    const std::string startFolder = std::filesystem::current_path(noFolder).string();
    RestoreWorkingDirectory();
    m_cmdLine = ParseCommandLine(m_args, startFolder);
    // A batch run never waits for a person, from its first message on: a settings
    // problem, the data-folder question of a first start, the document it works on.
    if (m_cmdLine.switchLetter != 0) {
        theBatchMode = 1;
        theBatchAutoSave = 1;
        BeginBatchRun();
    }
    LogPrintf("\n\n\n****  start:%s\n", localTimeText().c_str());
    LogPrintf("%i-%i-%i-%i build:%s %s\n", kVersion[0], kVersion[1], kVersion[2], kVersion[3], __DATE__,
              __TIME__);
    LogPrintf("%s\n", m_settingsPath.c_str());
    if (!settingsProblem.empty()) reportUnreadableSettings(m_settingsPath, settingsProblem);
    LogMemoryStatus();
    // No control-container support to switch on: Qt hosts no ActiveX controls.

    if (context().modules.vantrelEN) {
        DustFilterSwitch s;
        loadSettings(dustFilterSwitchTable(), s, DustFilterSwitch{context().useDustMask});
        context().useDustMask = s.dustmask;
    }

    m_tav1Opened = false;
    if (context().modules.tavEN) {
        if (ITav1Input* input = m_context.tav1) {
            if (const std::string problem = keepIfUnreadable(theHardwareProfile); !problem.empty())
                reportUnreadableSettings(theHardwareProfile.GetPath(), problem);
            input->setaddress(theHardwareProfile.GetInt("tav1", "address", 0x300));
            InstrumentChannels channels;
            loadSettings(instrumentChannelsTable(), channels);
            input->init(channels.numberofchannels);
            if (input->isOpen()) m_tav1Opened = true;
        } else {
            LogPrintf("no TAV1 input in this build\n");
        }
    }

    // The recent files have a file of their own beside the settings, not in them.
    if (!m_defaultSettingsPath.empty()) {
        std::string stem;
        StripExtension(m_defaultSettingsPath, stem);
        docManager().LoadRecentFileList(stem + ".recent", kRecentFiles);
    }

    OpenDatabase(); // a failure leaves db null; the program runs without it

    if (context().modules.vantrelEN && m_context.cameraControllers != nullptr)
        m_context.cameraControllers->LoadCameraControllers();

    TemplateSwitches switches;
    switches.tavEN = context().modules.tavEN;
    switches.vantrelEN = context().modules.vantrelEN;
    switches.dynacapEN = context().modules.dynacapEN;
    switches.fgmode = fgmode;
    switches.tav1Opened = m_tav1Opened;
    RegisterDocTemplates(*this, m_context, switches);

    if (!CreateMainFrame() || m_pMainWnd == nullptr) return false;
    AttachViewFactories(*this, m_context, *m_pMainWnd);

    if (context().modules.vantrelEN || context().modules.tavEN) EnableShellOpen();

    const bool opened = !m_cmdLine.path.empty() && OpenCommandLineFile(m_cmdLine.path);

    ShowMainWindow();
    LogPrintf("%s", m_cmdLine.text.c_str());

    if (m_cmdLine.empty()) {
        if (db != nullptr && showdb) m_pMainWnd->PostCommand(ID_SELECT_SUBJECT);
    } else if (m_cmdLine.switchLetter != 0) {
        switch (m_cmdLine.switchLetter) {
        case 'a':
            m_pMainWnd->PostCommand(ID_EXPORT_UNCOMPRESSED_AVI);
            m_pMainWnd->PostClose();
            break;
        // Without a document nothing would run the correction, nor end the run.
        case 'm':
            m_pMainWnd->PostCommand(ID_AMC_WITHOUT_DISPLAY);
            if (!opened) m_pMainWnd->PostClose();
            break;
        case 'P':
            m_pMainWnd->PostCommand(ID_PANORAMIC);
            if (!opened) m_pMainWnd->PostClose();
            break;
        default:
            break;
        }
    }

    LogPrintf("initinst ok\n");
    return true;
}

bool CVantrelApp::OpenCommandLineFile(const std::string& path) {
    // The framework's own report of a file that is not there would name the wrong cause
    // when no document type claims the extension.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        LogPrintf("command line: cannot find %s\n", path.c_str());
        ui().MessageBox(FrameworkString(IDP_FW_FAILED_TO_OPEN_DOC) + "\n" + path + "\nCannot find this file.",
                        MB_OK | MB_ICONEXCLAMATION);
        BatchStepFailed("cannot find " + path);
        return false;
    }
    if (OpenDocumentFile(path) == nullptr) {
        LogPrintf("command line: could not open %s\n", path.c_str());
        BatchStepFailed("could not open " + path);
        return false;
    }
    return true;
}

void BatchStepFailed(const std::string& why) {
    LogPrintf("batch: %s\n", why.c_str());
    if (!theBatchMode) return;
    theBatchFailed = 1;
    std::fprintf(stderr, "vantrel: %s\n", why.c_str());
}

int CVantrelApp::ExitInstance() {
    SaveSettings();
    delete m_context.linescanTemplate;
    m_context.linescanTemplate = nullptr;
    if (context().modules.tavEN && m_context.tav1 != nullptr) m_context.tav1->exit();
    CloseDatabase();
    const int code = CWinApp::ExitInstance();
    return theBatchFailed ? 1 : code;
}
