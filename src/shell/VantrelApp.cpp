#include "shell/VantrelApp.h"

#include <cerrno>
#include <climits>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/profile/ProfileIni.h"
#include "shell/SelectProfileData.h"
#include "shell/Settings.h"
#include "signal/DopplerSettings.h"

namespace {

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Any profile file in the folder, not only the program's own; names compare as the
// Windows "*.ini" search did, without regard to case.
bool folderHasIniFile(const std::string& folder) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name.size() <= 4 || !endsWithNoCase(name, ".ini")) continue;
        struct stat st {};
        if (::stat((folder + std::string(name)).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

std::optional<std::string> CVantrelApp::programPath() const {
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || std::size_t(n) >= buf.size()) return std::nullopt;
    buf.resize(std::size_t(n));
    // A program file replaced while it runs (a rebuild) still names its old path.
    constexpr std::string_view deleted = " (deleted)";
    if (buf.size() > deleted.size() && std::string_view(buf).substr(buf.size() - deleted.size()) == deleted)
        buf.resize(buf.size() - deleted.size());
    return buf;
}

bool CVantrelApp::SetupPaths(bool ask) {
    std::optional<std::string> path = programPath();
    if (!path) return true;
    return SetupPaths(ask, *path);
}

bool CVantrelApp::SetupPaths(bool ask, const std::string& programPath) {
    if (programPath.empty()) return true;
    std::string folder, name;
    GetDirectoryPart(programPath, folder, '/');
    // The extension is looked for in the file name only: programs here have none, and a
    // "." in a folder name ("vantrel-4.6/bin/vantrel") must not cut the path.
    GetStemAfterLast(programPath, name, '/');
    const std::string stem = folder + name;

    theProgramFolder = folder;
    m_defaultSettingsPath = stem + ".def";
    m_settingsPath = stem + ".ini";
    theHardwareProfile.SetPath(stem + ".HW");

    if (!folderHasIniFile(folder)) {
        // Without the ".def" file every setting takes its compiled default.
        CopyFileBytes(m_defaultSettingsPath, m_settingsPath);
    } else if (ask) {
        SelectProfileData data;
        data.folder = folder;
        data.programName = name;
        data.defaultSettingsPath = m_defaultSettingsPath;
        if (ui().DoModal(data) != IDOK) return false;
        const std::string& chosen = data.profileName;
        if (!chosen.empty() && chosen != data.defaultProfileName &&
            chosen.find_first_of("/\\") == std::string::npos)
            m_settingsPath = folder + chosen + data.extension;
    }

    theLogFileName = stem + ".log";
    theProfile.SetPath(m_settingsPath);
    return true;
}

void CVantrelApp::LoadSettings() {
    loadSettings(moduleSettingsTable(), context().modules);
    loadSettings(dopplerSettingsTable(), context().doppler);
    theLogEnabled = true;
    LoadColourWeights(context().colourWeights);
    loadSettings(recordSettingsTable(), context().record);
    loadSettings(appSettingsTable(), static_cast<AppSettings&>(*this));
    loadSettings(paletteLimitsTable(), context().displayContrast.limits);
}

// The order of the tables is the order new keys take in the file.
void CVantrelApp::SaveSettings() {
    // Read failed at start-up: what the program holds are defaults, not the file's settings.
    if (theProfile.keptAsItIs()) {
        LogPrintf("settings: not saved to %s\n", theProfile.GetPath().c_str());
        return;
    }
    // One write of the file, and none when nothing changed.
    CProfileIni::WriteGroup group(theProfile);
    saveSettings(dopplerSettingsTable(), context().doppler);
    saveSettings(recordSettingsTable(), context().record);
    saveSettings(appSettingsTable(), static_cast<const AppSettings&>(*this));
    saveSettings(paletteLimitsTable(), context().displayContrast.limits);
}

void CVantrelApp::LoadColourWeights(ColourWeights& weights) {
    const ColourWeights current = weights;
    loadSettings(colourWeightsTable(), weights, current);
}

void CVantrelApp::SaveColourWeights(const ColourWeights& weights) {
    saveSettings(colourWeightsTable(), weights);
}

void SaveWorkingDirectory(const char* path) {
    std::string folder;
    GetDirectoryPart(path ? path : "", folder, '/');
    if (folder.empty()) {
        std::string cwd(PATH_MAX, '\0');
        if (::getcwd(cwd.data(), cwd.size())) {
            folder = cwd.c_str();
            if (folder.back() != '/') folder += '/';
        }
    }
    saveSettings(workingFolderTable(), WorkingFolderSettings{folder});
}

std::string LoadWorkingDirectory() {
    WorkingFolderSettings s;
    loadSettings(workingFolderTable(), s);
    return s.directory;
}

void RestoreWorkingDirectory() {
    // A folder that is gone (or was on another machine) leaves the current folder as it is.
    int rc = ::chdir(LocalPathFrom(LoadWorkingDirectory()).c_str());
    (void)rc;
}
