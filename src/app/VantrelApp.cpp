/*
 * Finds the program's own path and derives from it the settings, defaults, hardware-profile and
 * log paths. It then moves settings between theProfile and the application's members and globals.
 * LoadSettings and SaveSettings use whichever file theProfile points at, which SetupPaths sets, so
 * SetupPaths comes first. The working-directory helpers keep the last folder under
 * "settings"/"directory" in the same profile.
 */
#include "app/VantrelApp.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "app/SelectProfileData.h"
#include "app/Settings.h"
#include "image/ImageSettings.h"
#include "signal/DopplerSettings.h"
#include "platform/profile/ProfileIni.h"

namespace {

// Only s is lowered, so suffix must already be lower case: "A.INI" matches ".ini", but a suffix
// ".INI" never matches a name ending in letters.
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
    // The stat path is folder + name, which relies on folder ending in "/" as theProgramFolder
    // does.
    const std::string dir = folder.empty() ? std::string(".") : folder;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        // Names of four characters or fewer are skipped, so a bare ".ini" does not count. stat
        // follows links, and a folder named "x.ini" is not a regular file.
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

// A damaged value must not reach an undefined double-to-int conversion.
int truncateToInt(double v, int def) {
    // NaN gives def, and values past either limit clamp (1e12 gives INT_MAX). The rest truncate
    // toward zero, so 70.9 gives 70 and -0.5 gives 0.
    if (std::isnan(v)) return def;
    if (v <= double(INT_MIN)) return INT_MIN;
    if (v >= double(INT_MAX)) return INT_MAX;
    return int(v);
}

}  // namespace

std::optional<std::string> CVantrelApp::programPath() const {
    std::string buf(PATH_MAX, '\0');
    // readlink writes no terminator and may cut a path that fills the buffer, so only a length
    // below the buffer size is accepted.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || std::size_t(n) >= buf.size()) return std::nullopt;
    buf.resize(std::size_t(n));
    // A program file replaced while it runs (a rebuild) still names its old path.
    constexpr std::string_view deleted = " (deleted)";
    // For example, "/opt/v/vantrel (deleted)" becomes "/opt/v/vantrel".
    if (buf.size() > deleted.size() && std::string_view(buf).substr(buf.size() - deleted.size()) == deleted)
        buf.resize(buf.size() - deleted.size());
    return buf;
}

bool CVantrelApp::SetupPaths(bool ask) {
    std::optional<std::string> path = programPath();
    // With no known program path, every path is left as it was and true is still returned.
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
    // With folder "/opt/v/" and name "vantrel", this gives "/opt/v/vantrel.ini" and
    // "/opt/v/vantrel.def".
    const std::string stem = folder + name;

    theProgramFolder = folder;
    m_defaultSettingsPath = stem + ".def";
    m_settingsPath = stem + ".ini";
    theHardwareProfile.SetPath(stem + ".HW");

    // A folder with no profile is seeded from the ".def" file. When a profile exists, the user
    // chooses only if ask is set; otherwise the program's own ".ini" is kept.
    if (!folderHasIniFile(folder)) {
        // Without the ".def" file every setting takes its compiled default.
        CopyFileBytes(m_defaultSettingsPath, m_settingsPath);
    } else if (ask) {
        SelectProfileData data;
        data.folder = folder;
        data.programName = name;
        data.defaultSettingsPath = m_defaultSettingsPath;
        // Cancelling returns false before the log and profile paths are set, so theProfile stays
        // on its earlier file.
        if (ui().DoModal(data) != IDOK) return false;
        const std::string& chosen = data.profileName;
        // The choice is used only when it differs from the default and names no folder, so "../x"
        // falls back to the program's own ".ini".
        if (!chosen.empty() && chosen != data.defaultProfileName &&
            chosen.find_first_of("/\\") == std::string::npos)
            m_settingsPath = folder + chosen + data.extension;
    }

    theLogFileName = stem + ".log";
    theProfile.SetPath(m_settingsPath);
    return true;
}

void CVantrelApp::LoadSettings() {
    // A missing key gives the default shown. tavEN, vantrelEN, dynacapEN and showdb are read here,
    // but SaveSettings writes none of them.
    tavEN = theProfile.GetInt("Settings", "tavEN", 0);
    vantrelEN = theProfile.GetInt("Settings", "vantrelEN", 1);
    dynacapEN = theProfile.GetInt("Settings", "dynacapEN", 1);

    cbvMethod = theProfile.GetInt("TAVcalcs", "cbvMethod", 0);
    minThreshold = theProfile.GetInt("TAVcalcs", "minThreshold", 50);
    threshOfAv2 = theProfile.GetInt("TAVcalcs", "threshOfAv2", 30);
    nOverThresh = theProfile.GetInt("TAVcalcs", "nOverThresh", 4);
    LoCutOff = theProfile.GetInt("TAVcalcs", "LoCutOff", 10);
    noisefloorRC = theProfile.GetInt("TAVcalcs", "noisefloorRC", 1);
    // Any non-zero stored value reads as true, and SaveSettings writes 1 or 0.
    autonoise = theProfile.GetInt("TAVcalcs", "autonoise", 0) != 0;
    ped1 = theProfile.GetInt("TAVcalcs", "ped1", 10);
    ped2 = theProfile.GetInt("TAVcalcs", "ped2", 60);
    ped3 = theProfile.GetInt("TAVcalcs", "ped3", 90);
    keepDop = theProfile.GetInt("TAVcalcs", "keepDop", 1);
    cutDopTop = theProfile.GetInt("TAVcalcs", "cutDopTop", 0);
    FFTwindow = theProfile.GetInt("TAVcalcs", "FFTwindow", 0);
    FSlinkthreshold = theProfile.GetInt("TAVcalcs", "FSlinkthreshold", 1) != 0;
    FSthreshold = theProfile.GetDouble("TAVcalcs", "FSthreshold", 0.5);

    theLogEnabled = true;

    // Each weight's current value is its default, so a missing key leaves that weight unchanged.
    LoadColourWeights();
    theRecordSettings.direct2disc = theProfile.GetInt("Dynamic settings", "direct2disc", 1);
    theRecordSettings.recorddir = theProfile.GetString("directories", "recorddir", "");
    theRecordSettings.basename = theProfile.GetString("directories", "basename", "");
    theRecordSettings.triggermovie = theProfile.GetInt("Dynamic settings", "triggermovie", 0);
    expertmode = theProfile.GetInt("Settings", "expertmode", 1);
    showdb = theProfile.GetInt("Settings", "showdb", 1);
    fgmode = theProfile.GetInt("Settings", "fgmode", 1);
    // Read as doubles and truncated, so a stored 70.9 loads as 70; SaveSettings writes them back
    // as integers.
    adjustpaldark = truncateToInt(theProfile.GetDouble("Settings", "adjustpaldark", 70), 70);
    adjustpallight = truncateToInt(theProfile.GetDouble("Settings", "adjustpallight", 230), 230);
}

void CVantrelApp::SaveSettings() {
    theProfile.WriteInt("TAVcalcs", "cbvMethod", cbvMethod);
    theProfile.WriteInt("TAVcalcs", "minThreshold", minThreshold);
    theProfile.WriteInt("TAVcalcs", "threshOfAv2", threshOfAv2);
    theProfile.WriteInt("TAVcalcs", "nOverThresh", nOverThresh);
    theProfile.WriteInt("TAVcalcs", "LoCutOff", LoCutOff);
    theProfile.WriteInt("TAVcalcs", "noisefloorRC", noisefloorRC);
    theProfile.WriteInt("TAVcalcs", "autonoise", autonoise ? 1 : 0);
    theProfile.WriteInt("TAVcalcs", "ped1", ped1);
    theProfile.WriteInt("TAVcalcs", "ped2", ped2);
    theProfile.WriteInt("TAVcalcs", "ped3", ped3);
    theProfile.WriteInt("TAVcalcs", "keepDop", keepDop);
    theProfile.WriteInt("TAVcalcs", "cutDopTop", cutDopTop);
    theProfile.WriteInt("TAVcalcs", "FFTwindow", FFTwindow);
    theProfile.WriteInt("TAVcalcs", "FSlinkthreshold", FSlinkthreshold ? 1 : 0);
    theProfile.WriteDouble("TAVcalcs", "FSthreshold", FSthreshold);

    theProfile.WriteInt("Dynamic settings", "direct2disc", theRecordSettings.direct2disc);
    theProfile.WriteStringStd("directories", "recorddir", theRecordSettings.recorddir);
    theProfile.WriteStringStd("directories", "basename", theRecordSettings.basename);
    theProfile.WriteInt("Dynamic settings", "triggermovie", theRecordSettings.triggermovie);

    theProfile.WriteInt("Settings", "expertmode", expertmode);
    theProfile.WriteInt("Settings", "fgmode", fgmode);
    theProfile.WriteInt("Settings", "adjustpaldark", adjustpaldark);
    theProfile.WriteInt("Settings", "adjustpallight", adjustpallight);
}

void CVantrelApp::LoadColourWeights() {
    theColourWeights.red = theProfile.GetDouble("Settings", "red", theColourWeights.red);
    theColourWeights.green = theProfile.GetDouble("Settings", "green", theColourWeights.green);
    theColourWeights.blue = theProfile.GetDouble("Settings", "blue", theColourWeights.blue);
}

void CVantrelApp::SaveColourWeights() {
    theProfile.WriteDouble("Settings", "red", theColourWeights.red);
    theProfile.WriteDouble("Settings", "green", theColourWeights.green);
    theProfile.WriteDouble("Settings", "blue", theColourWeights.blue);
}

void SaveWorkingDirectory(const char* path) {
    std::string folder;
    // A null path counts as empty. If no folder part comes out, the current folder is stored with
    // "/" appended, and an empty text is stored when getcwd fails.
    GetDirectoryPart(path ? path : "", folder, '/');
    if (folder.empty()) {
        std::string cwd(PATH_MAX, '\0');
        if (::getcwd(cwd.data(), cwd.size())) {
            folder = cwd.c_str();
            if (folder.back() != '/') folder += '/';
        }
    }
    theProfile.WriteStringStd("settings", "directory", folder);
}

// With nothing stored, "./" is returned.
std::string LoadWorkingDirectory() { return theProfile.GetString("settings", "directory", "./"); }

void RestoreWorkingDirectory() {
    // A folder that is gone (or was on another machine) leaves the current folder as it is.
    int rc = ::chdir(LocalPathFrom(LoadWorkingDirectory()).c_str());
    (void)rc;
}
