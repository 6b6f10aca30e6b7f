#pragma once
// The Select Profile dialog's logic: lists the ".ini" profiles of the program
// folder and adds, removes or resets them. The Qt dialog shows the list and calls
// these; start-up reads the chosen name from the SelectProfileData.

#include <string>
#include <vector>

#include "shell/SelectProfileData.h"

class CSelectProfileDlg {
public:
    explicit CSelectProfileDlg(SelectProfileData& data) : m_data(data) {}

    // Lists the profiles; the program's own settings file is shown as "normal".
    bool OnInitDialog();
    // The listed names, sorted as the list shows them (without regard to case).
    const std::vector<std::string>& names() const { return m_names; }

    // Asks for a name and copies the selected profile to it. Names that would
    // overwrite a listed profile or write outside the folder are refused with a message.
    void OnAddCopy();
    // Moves the selected profile to its ".bak" name; "normal" stays.
    void OnRemove();
    // Backs the selected profile up and replaces it by the default settings.
    void OnResetToDefault();
    // Hands the selection to the caller.
    void OnOK() { m_data.profileName = m_selected; }

    // Why a new profile name cannot be used; empty when it can.
    std::string CheckNewName(const std::string& name) const;
    // The file a listed name stands for.
    std::string ProfilePath(const std::string& name) const;
    std::string BackupPath(const std::string& name) const;

    std::string m_selected; // the list's selected entry; empty when none

private:
    std::string FileStem(const std::string& name) const;
    void Sort();

    SelectProfileData& m_data;
    std::vector<std::string> m_names;
};
