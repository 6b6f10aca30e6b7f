#pragma once
// The program's application object: program files, settings, start-up, the idle
// polling of the instrument input and the camera, shut-down, and the state that the
// whole program shares (database, current subject and examination).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/WinApp.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"

struct sqlite3;
class CVantrelApp;

// Set by a batch switch on the command line; the image and video documents then skip
// their parameter dialogs and save (and close) after an automatic run.
extern int theBatchMode;
// Set when a batch run (a switch on the command line) did not do its work: the program
// then ends with a non-zero status.
extern int theBatchFailed;
// A batch step that failed: logged, written to the standard error and remembered for the
// exit status. Outside a batch run only logged.
void BatchStepFailed(const std::string& why);
// Tells the user the instrument input is not open: why, when the input knows, else that no
// board was detected. The input may be null (none installed).
void TellTav1NotOpen(const ITav1Input* input);
extern int theBatchAutoSave;

// The database code lives in files of its own and plugs in here when it is linked:
// open at start-up (sets databasePath, dataFolder and db; db stays null on failure) and
// close at exit. While they are null the program runs without a database.
extern bool (*theDatabaseOpener)(CVantrelApp& app);
extern void (*theDatabaseCloser)(CVantrelApp& app);

// The command line as start-up reads it.
struct CommandLineInfo {
    std::string text;      // as logged: the arguments joined by blanks
    char switchLetter = 0; // the letter after "/", 0 without a switch
    std::string path;      // the file to open; empty for none
    bool empty() const { return text.empty(); }
};

// Windows passes the program one command-line string; here the arguments come one by
// one. A switch is "/" and one character, alone ("/a" "path") or at the start of one
// argument ("/a path"). Anything else is the path: the arguments joined by blanks, as
// an unquoted Windows command line would read, without surrounding double quotes.
// A single argument that names an existing file is always the path, so an absolute
// path such as "/x" is not mistaken for a switch. A relative path is taken from
// startFolder, the folder the program was started in (the program moves to its working
// folder before it reads the command line); empty leaves it relative.
CommandLineInfo ParseCommandLine(const std::vector<std::string>& args, const std::string& startFolder = {});

// Its own settings (expertmode, showdb, fgmode) come from AppSettings. It is what the
// documents ask of the program, each part through its own interface (Neighbours.h).
class CVantrelApp : public CWinApp,
                    public AppSettings,
                    public ISettingsStore,
                    public ICaptureControl,
                    public IUiMode,
                    public ICurrentExamination,
                    public ISubjectDatabase,
                    public IFileOpener {
public:
    CVantrelApp();
    // Logs the end of the run.
    ~CVantrelApp() override;

    // Start-up: program files, settings, log banner, instrument input, database, camera
    // settings, document templates, main frame, command line. False ends the program.
    bool InitInstance() override;
    // One idle pass: pumps the instrument input and the camera (what they deliver goes to their
    // subscribers), then the trigger and the recording errors.
    // True while the camera grabs or the instrument monitor runs.
    bool OnIdle(long count) override;
    // Saves the settings kept at exit and closes the instrument input and the database.
    int ExitInstance() override;

    // The instrument input document's monitor starts (1) or stops (0) the sound capture.
    void OnTav1Acquire(int start) override;
    bool expertMode() const override { return expertmode != 0; }
    bool recordBarShown() const override { return fgmode != 0 && expertmode != 0; }
    std::string currentSubjectId() const override { return subjectId; }
    std::string dataFolderPath() const override { return dataFolder; }
    std::string examinationFolder() const override;
    // The rows of the connection db; nothing without it.
    std::optional<SubjectRecord> subjectRecord(const std::string& id) const override;
    std::optional<ExaminationRecord> examinationRecord(int32_t id) const override;
    CDocument* openDocument(const std::string& path) override { return OpenDocumentFile(path); }

    // Derives the settings, default-settings, hardware and log files from the program's
    // path and copies the default settings when the folder has no ".ini" file yet. With ask,
    // and some ".ini" file present, the user picks a profile; false only when that is
    // cancelled. No program path: true, and nothing is set.
    bool SetupPaths(bool ask);
    bool SetupPaths(bool ask, const std::string& programPath);

    // Reads the application-wide settings into the globals and this object and turns
    // the log on.
    void LoadSettings();
    // Writes back the settings kept at exit (not the module switches, weights or showdb);
    // nothing when the settings file could not be read at start-up.
    void SaveSettings() override;
    // The colour weights from the settings into weights, a missing one keeping its value,
    // and back; the documents pass the holder of their context.
    void LoadColourWeights(ColourWeights& weights) override;
    void SaveColourWeights(const ColourWeights& weights) override;

    // Through the database code when it is linked; false (db null) otherwise.
    bool OpenDatabase();
    void CloseDatabase();

    // Commands of the application object.
    void OnAppAbout();
    // Several files; the windows are cascaded when more than one was chosen.
    void OnFileOpen();
    // help/index.html beside the program, in the desktop's browser.
    void OnHelp();
    void OnFilePrintSetup();
    // Files dropped on the main window (or handed over by the desktop), opened in order.
    void OnDropFiles(const std::vector<std::string>& paths);

    std::string databasePath;
    std::string subjectId;
    std::string subjectName;
    int examId = -1;
    std::string dataFolder;
    std::string examFolder;
    sqlite3* db = nullptr;
    // Why the configured database is not in use (locked, damaged, not found); empty while
    // it is open or none is configured. Select Subject tries to open it again while set.
    std::string databaseProblem;
    // Whether the user has been told this session that a save was not filed for want of an
    // examination: the box shows once, the log has every one.
    bool unfiledSaveTold = false;

    // Set by SetupPaths: the settings file in use (the program's own or a chosen profile)
    // and the default-settings file beside the program.
    std::string m_settingsPath;
    std::string m_defaultSettingsPath;

    // The first settings-file problem of the session goes to the user; the later ones
    // are only logged, where they are found.
    void tellSettingsProblem(const std::string& text);

    // The command line that start-up read.
    const CommandLineInfo& commandLine() const { return m_cmdLine; }
    // Whether the instrument input opened at start-up.
    bool tav1Opened() const { return m_tav1Opened; }

    // The templates and results tables the program's documents share; the templates
    // registered at start-up hand it to every document they make. It reaches this object
    // as its program.
    AppContext& context() { return m_context; }

protected:
    // The running program's file (/proc/self/exe); nothing when it cannot be read.
    virtual std::optional<std::string> programPath() const;

    // What the windowing side supplies. The main frame (from resource 10000) becomes
    // m_pMainWnd; false ends start-up.
    virtual bool CreateMainFrame() { return false; }
    // Dropped files and the desktop's file types (installed from res/ on this system).
    virtual void EnableShellOpen() {}
    // Shows the main window in its normal state and paints it.
    virtual void ShowMainWindow() {}
    // A switch on the command line: from here on the run waits for nobody. The windowing
    // side puts a user interface that shows nothing in place of its own.
    virtual void BeginBatchRun() {}

    DECLARE_MESSAGE_MAP()

private:
    // Opens the command line's file; false, with a message and a log line, when it is
    // missing or does not open.
    bool OpenCommandLineFile(const std::string& path);

    // Logs and tells why a settings file that exists cannot be read.
    void reportUnreadableSettings(const std::string& path, const std::string& problem);

    CommandLineInfo m_cmdLine;
    bool m_tav1Opened = false;
    AppContext m_context;
    bool m_settingsProblemTold = false;
};

// The one application object (the program's, or a test's); it must exist.
CVantrelApp& theApp();

// Sends a command to every window below the main window: each view of every open
// document (which passes it on to its document), each of their frames, and the main
// frame's own route. Nothing without a main window.
void SendCommandToAllWindows(unsigned id);

// The folder of path (or the current folder when path has none) as "settings"/"directory".
void SaveWorkingDirectory(const char* path);
// "settings"/"directory", "./" when missing; a folder stored on Windows keeps its "\".
std::string LoadWorkingDirectory();
// Makes LoadWorkingDirectory() the current folder; failure is ignored.
void RestoreWorkingDirectory();
