#pragma once
// "Open Cytoscan file" (8046): where the recording lies, on this computer or its network
// folders, or on the Cytoscan device itself (fetched over FTP). And section "ftp" of the
// settings: the device's connection and the header files' extension.

#include <cstdint>
#include <string>

#include "platform/framework/Ui.h"
#include "platform/profile/SettingsTable.h"

class COpenCytoscanDlg : public DialogData {
public:
    enum { IDD = 8046 };
    enum Source : int32_t { kLocal = 0, kFtp = 1 };
    int32_t m_source = kLocal; // "On My Computer or Network Neighborhood" / "On Cytoscan (using FTP)"
};

// Section "ftp". The password is no row of it: it never goes to the settings file.
struct FtpSettings {
    std::string server;
    std::string path = "/";
    int port = 21;
    std::string username;
    std::string header = "hdr"; // the header files' extension, without the dot

    bool operator==(const FtpSettings&) const = default;
};
SettingsTable<FtpSettings> ftpSettingsTable();
FtpSettings loadFtpSettings();
