#pragma once
// "FTP Open Remote File" (8036): logs on to the Cytoscan device, lists its folders as the
// tree opens them, previews a header file and downloads it with its raw file into a local
// folder. And "FTP Settings" (8035), the connection it uses. The Qt dialog shows; the
// operations here do the work and report through the Ui seam. Every step that takes more
// than a moment runs under a progress window with Stop, which keeps the program's windows
// painted while the server is waited for.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Ui.h"
#include "platform/ftp/FtpClient.h"
#include "video/CytoscanHeader.h"

class CFtpSettingsDlg : public DialogData {
public:
    enum { IDD = 8035 };
    std::string m_server;   // "IP address or URL of remote machine"
    std::string m_path;     // "path on remote machine"
    int32_t m_port = 21;    // "Port"
    std::string m_username; // "user name on remote machine"
    std::string m_password; // "password", hidden

    std::optional<std::string> validate() const override;
};

class CFtpOpenDlg : public DialogData {
public:
    enum { IDD = 8036 };
    static constexpr size_t kPreviewBytes = kCytoscanPreviewBytes;
    static constexpr const char* kNoConnection = "No FTP connection.";

    // ---- fields: the settings, then what the caller sets
    std::string m_server;
    std::string m_path = "/";
    std::string m_username;
    std::string m_password;
    int32_t m_port = 21;
    std::string m_headerExt = "hdr";
    std::string m_secondExt;
    std::string m_localFolder;
    // Seconds allowed to connect, for the server to stay silent (or to send less than
    // m_lowSpeedBytes a second), for a listing or a preview, and for a download.
    long m_connectSeconds = 15;
    long m_silenceSeconds = 30;
    long m_lowSpeedBytes = 1024;
    long m_stepSeconds = 60;
    long m_downloadSeconds = 3600;
    // How long a step runs under the wait cursor alone before its progress window shows.
    static constexpr int kQuietMilliseconds = 300;

    // The settings of section "ftp" and the stored password.
    void LoadSettings();
    // (Re)connects; false, with the message shown, when that fails.
    bool Connect();
    bool Connected() const { return m_connection != nullptr; }
    // The folders and the header files of a remote folder; shows the listing as the
    // preview text. Empty, with the message shown, when the folder cannot be listed.
    std::vector<FtpEntry> ListFolder(const std::string& folder);
    // The start of a remote header file, flattened, as the preview; it becomes the
    // selected path.
    void Preview(const std::string& path);
    // Nothing previewed: the preview emptied and no selected path.
    void ClearSelection();
    // Downloads the selected header and its second file; true when both arrived (the
    // dialog then ends with OK and the path in m_path).
    bool Open();
    // The settings dialog; OK stores the values and reconnects.
    void OnSettings();
    void Disconnect() { m_connection.reset(); }

    const std::string& preview() const { return m_preview; }
    const std::string& selectedPath() const { return m_selectedPath; }

private:
    FtpParams params() const;
    void report(const std::string& text);
    // Runs one FTP step: under the wait cursor, and in a progress window titled caption
    // once it takes longer than kQuietMilliseconds (at once with windowAtOnce).
    std::optional<std::string>
    runStep(const std::string& caption, bool windowAtOnce,
            const std::function<std::optional<std::string>(const FtpProgress&)>& step);

    std::unique_ptr<FtpConnection> m_connection;
    std::string m_preview;
    std::string m_selectedPath;
    // The sizes the listings gave, by remote path: what a download must hold when the
    // server announces no size of its own.
    std::map<std::string, uint64_t> m_listedSizes;
};

// The remote path of a tree item from its text and its ancestors' below the top "/".
std::string ftpItemPath(const std::vector<std::string>& textsFromTop);
