/*
 * Manages the Select Profile dialog's list of settings profiles, each a file in the program folder
 * with the profile extension. The program's own settings file is listed under the default profile
 * name, and FileStem maps that name back, so ProfilePath and BackupPath resolve both kinds.
 * OnInitDialog fills and sorts the list from the folder. Adding copies the selected profile under
 * a checked new name; removing renames a profile to its backup; resetting replaces it with the
 * default settings file after keeping a backup.
 */
#include "shell/SelectProfileDlg.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/RegularFile.h"
#include "shell/InputDlg.h"
#include "shell/dbDocument.h"

namespace {

bool sameText(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    // The name must be strictly longer than the suffix, so a file named just the extension is not
    // listed; the comparison ignores case.
    return s.size() > suffix.size() && sameText(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace

std::string CSelectProfileDlg::FileStem(const std::string& name) const {
    return name == m_data.defaultProfileName ? m_data.programName : name;
}

std::string CSelectProfileDlg::ProfilePath(const std::string& name) const {
    return m_data.folder + FileStem(name) + m_data.extension;
}

std::string CSelectProfileDlg::BackupPath(const std::string& name) const {
    return m_data.folder + FileStem(name) + ".bak";
}

void CSelectProfileDlg::Sort() {
    std::sort(m_names.begin(), m_names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
}

bool CSelectProfileDlg::OnInitDialog() {
    m_names.clear();
    std::error_code ec;
    // Errors land in ec instead of throwing; a folder that cannot be listed leaves the list empty
    // and is logged after the loop.
    for (const auto& entry : std::filesystem::directory_iterator(m_data.folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string file = entry.path().filename().string();
        if (!endsWithNoCase(file, m_data.extension)) continue;
        std::string stem;
        StripExtension(file, stem);
        m_names.push_back(stem == m_data.programName ? m_data.defaultProfileName : stem);
    }
    if (ec) LogPrintf("profiles: cannot list %s: %s\n", m_data.folder.c_str(), ec.message().c_str());
    Sort();
    return true;
}

std::string CSelectProfileDlg::CheckNewName(const std::string& name) const {
    if (name.empty()) return "Please enter a name for the new profile.";
    // The colon is refused in addition to whatever IsPlainName rejects.
    if (!IsPlainName(name) || name.find(':') != std::string::npos)
        return "\"" + name + "\" cannot be a profile name: it must not contain \\ / : or control characters.";
    if (sameText(name, m_data.defaultProfileName) || sameText(name, m_data.programName))
        return "\"" + name + "\" is the name of the program's own settings.";
    for (const std::string& listed : m_names)
        if (sameText(listed, name)) return "A profile named \"" + name + "\" exists already.";
    // A file the list does not show (other case of the extension) must not be replaced either.
    std::error_code ec;
    if (std::filesystem::exists(m_data.folder + name + m_data.extension, ec))
        return "A profile named \"" + name + "\" exists already.";
    return {};
}

void CSelectProfileDlg::OnAddCopy() {
    const std::string source = m_selected;
    CInputDlg input;
    input.m_prompt = "New profile name";
    if (input.DoModal() != IDOK) return;
    const std::string name = input.m_value;
    if (const std::string problem = CheckNewName(name); !problem.empty()) {
        LogPrintf("profiles: refused new name \"%s\"\n", name.c_str());
        ui().MessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // With nothing selected, the new name is only listed and no file is written; a failed copy is
    // logged, but the name is still listed.
    if (!source.empty() && !CopyFileBytes(ProfilePath(source), m_data.folder + name + m_data.extension))
        LogPrintf("profiles: copying %s to %s failed\n", source.c_str(), name.c_str());
    m_names.push_back(name);
    Sort();
    m_selected = name;
}

void CSelectProfileDlg::OnRemove() {
    const std::string name = m_selected;
    // The default profile, which is the program's own settings file, cannot be removed.
    if (name.empty() || name == m_data.defaultProfileName) return;
    auto it = std::find(m_names.begin(), m_names.end(), name);
    if (it == m_names.end()) return;
    m_names.erase(it);
    m_selected.clear();
    // The profile file is not deleted: it becomes its backup, after any earlier backup of that
    // name is removed.
    std::remove(BackupPath(name).c_str());
    std::rename(ProfilePath(name).c_str(), BackupPath(name).c_str());
}

void CSelectProfileDlg::OnResetToDefault() {
    const std::string name = m_selected;
    if (name.empty()) return;
    // Without a readable default the profile would be moved away and nothing put in its place.
    if (const int fd = openRegularFile(m_data.defaultSettingsPath); fd >= 0) {
        ::close(fd);
    } else {
        LogPrintf("profiles: default settings %s missing\n", m_data.defaultSettingsPath.c_str());
        ui().MessageBox("The default settings file " + m_data.defaultSettingsPath + " cannot be read.",
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::remove(BackupPath(name).c_str());
    std::rename(ProfilePath(name).c_str(), BackupPath(name).c_str());
    // This also works for the default profile, since FileStem turns its name into the program's
    // own settings file.
    CopyFileBytes(m_data.defaultSettingsPath, ProfilePath(name));
}
