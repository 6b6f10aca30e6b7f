#pragma once
// The program's application object: program files, settings, and the state that
// the whole program shares (database, current subject and examination).

#include <optional>
#include <string>

#include "platform/framework/WinApp.h"

struct sqlite3;

class CVantrelApp : public CWinApp {
public:
    CVantrelApp() = default;

    // Derives the settings, default-settings, hardware and log files from the program's
    // path and copies the default settings when the folder has no ".ini" file yet. With ask,
    // and some ".ini" file present, the user picks a profile; false only when that is
    // cancelled. No program path: true, and nothing is set.
    bool SetupPaths(bool ask);
    bool SetupPaths(bool ask, const std::string& programPath);

    // Reads the application-wide settings into the globals and this object and turns
    // the log on.
    void LoadSettings();
    // Writes back the settings kept at exit (not the module switches, weights or showdb).
    void SaveSettings();
    void LoadColourWeights();
    void SaveColourWeights();

    std::string databasePath;
    std::string subjectId;
    std::string subjectName;
    int examId = -1;
    std::string dataFolder;
    std::string examFolder;
    sqlite3* db = nullptr;
    int expertmode = 1;
    int showdb = 1;
    int fgmode = 1;

    // Set by SetupPaths: the settings file in use (the program's own or a chosen profile)
    // and the default-settings file beside the program.
    std::string m_settingsPath;
    std::string m_defaultSettingsPath;

protected:
    // The running program's file (/proc/self/exe); nothing when it cannot be read.
    virtual std::optional<std::string> programPath() const;
};

// The folder of path (or the current folder when path has none) as "settings"/"directory".
void SaveWorkingDirectory(const char* path);
// "settings"/"directory", "./" when missing; a folder stored on Windows keeps its "\".
std::string LoadWorkingDirectory();
// Makes LoadWorkingDirectory() the current folder; failure is ignored.
void RestoreWorkingDirectory();
