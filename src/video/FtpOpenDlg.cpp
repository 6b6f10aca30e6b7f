/*
 * Runs the dialog logic for fetching a recording from an FTP server: a header file plus a second
 * raw file with the same stem. LoadSettings fills the fields, taking the password from the
 * password store. Connect must succeed before ListFolder, Preview or Open, because each of them
 * needs m_connection. Preview sets m_selectedPath, which Open downloads. ListFolder records listed
 * sizes in m_listedSizes, which Open passes on for the raw file. Every network step goes through
 * runStep, which shows a wait cursor and then a progress window with Stop.
 */
#include "video/FtpOpenDlg.h"

#include <strings.h>

#include <algorithm>
#include <chrono>

#include "platform/base/Log.h"
#include "platform/ftp/PasswordStore.h"
#include "platform/profile/ProfileIni.h"
#include "platform/profile/SettingsTable.h"
#include "video/CytoscanDlgs.h"

std::optional<std::string> CFtpSettingsDlg::validate() const {
    // The port is checked first; the texts are checked by ftpTextsProblem.
    if (m_port < 1 || m_port > 65535) return "The port must be a number from 1 to 65535.";
    return ftpTextsProblem(m_server, m_username, m_password, m_path);
}

void CFtpOpenDlg::LoadSettings() {
    const FtpSettings s = loadFtpSettings();
    m_server = s.server;
    m_path = s.path;
    m_port = s.port;
    m_username = s.username;
    const std::optional<std::string> stored = passwordStore().lookup(m_server, m_username);
    // A password found in the store wins over one held in clear in the settings file.
    m_password = stored.value_or("");
    // A password an older settings file holds in clear is still taken, but moves into the
    // store: a secret must not stay readable in the settings file.
    const CProfileSnapshot settings = theProfile.Snapshot();
    for (const std::string& key : settings.Keys("ftp")) {
        // The key is matched whatever its case, and the loop stops at the first match. The clear
        // entry is written with a null value even when the store already held a password.
        if (::strcasecmp(key.c_str(), "password") != 0) continue;
        const std::string clear = settings.GetString("ftp", "password", "");
        if (!stored) {
            m_password = clear;
            if (!clear.empty()) passwordStore().store(m_server, m_username, clear);
        }
        if (theProfile.WriteString("ftp", "password", nullptr))
            LogPrintf("ftp: the password the settings file held in clear was moved out of it\n");
        else
            LogPrintf("ftp: the password the settings file holds in clear could not be removed from it\n");
        break;
    }
}

FtpParams CFtpOpenDlg::params() const {
    FtpParams p;
    p.server = m_server;
    p.port = m_port;
    p.user = m_username;
    p.password = m_password;
    p.connectSeconds = m_connectSeconds;
    p.silenceSeconds = m_silenceSeconds;
    p.lowSpeedBytes = m_lowSpeedBytes;
    p.stepSeconds = m_stepSeconds;
    p.downloadSeconds = m_downloadSeconds;
    return p;
}

void CFtpOpenDlg::report(const std::string& text) {
    ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

std::optional<std::string>
CFtpOpenDlg::runStep(const std::string& caption, bool windowAtOnce,
                     const std::function<std::optional<std::string>(const FtpProgress&)>& step) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Progress> progress;
    bool waitCursor = true;
    bool sized = false;
    ui().BeginWaitCursor();
    // Until the window shows, no events run: the dialog must not take a click while its
    // connection is busy. The window is modal; while it is up the others only repaint.
    const FtpProgress ask = [&](uint64_t done, uint64_t total) {
        // The window opens at once when asked, or after kQuietMilliseconds of work; until then
        // only the wait cursor shows.
        if (!progress && (windowAtOnce || std::chrono::steady_clock::now() - start >=
                                              std::chrono::milliseconds(kQuietMilliseconds))) {
            ui().EndWaitCursor();
            waitCursor = false;
            progress = ui().OpenProgress(caption);
            // A range of 0..0 shows a busy bar.
            progress->SetRange(0, 0); // busy until the size is known
        }
        if (!progress) return true;
        if (total > 0) {
            if (!sized) progress->SetRange(0, 1000);
            sized = true;
            // The position is in thousandths, and min keeps it at most 1000: 250 of 1000 bytes
            // gives 250.
            progress->SetPos(int(std::min(done, total) * 1000 / total));
        }
        // Returning false asks the step to stop.
        return !progress->Stopped();
    };
    std::optional<std::string> problem = step(ask);
    progress.reset();
    // The wait cursor is ended here only if the progress window never opened, since opening the
    // window already ended it.
    if (waitCursor) ui().EndWaitCursor();
    return problem;
}

bool CFtpOpenDlg::Connect() {
    // The old connection and selection are dropped first, so a failed attempt leaves no connection
    // at all.
    m_connection.reset();
    ClearSelection();
    m_listedSizes.clear();
    if (m_server.empty()) {
        report("Please enter a valid FTP URL");
        return false;
    }
    auto connection = std::make_unique<FtpConnection>(params());
    const std::optional<std::string> problem = runStep(
        "Connecting to " + m_server, false, [&](const FtpProgress& ask) { return connection->connect(ask); });
    if (problem) {
        report(*problem);
        return false;
    }
    LogPrintf("ftp: connected to %s:%i as %s\n", m_server.c_str(), m_port, m_username.c_str());
    // The connection is kept only after it has connected.
    m_connection = std::move(connection);
    return true;
}

std::vector<FtpEntry> CFtpOpenDlg::ListFolder(const std::string& folder) {
    ClearSelection();
    if (!m_connection) return {};
    FtpListing listing;
    const std::optional<std::string> problem =
        runStep("Listing " + folder, false,
                [&](const FtpProgress& ask) { return m_connection->list(folder, &listing, ask); });
    if (problem) {
        report(*problem);
        return {};
    }
    std::vector<FtpEntry> shown;
    // Gives the folder a trailing slash, so "/data" and "/data/" both key sizes as "/data/name",
    // the form Open looks up.
    const std::string inFolder = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    for (const FtpEntry& e : listing.entries) {
        m_preview += "\r\n" + e.line;
        if (e.size) m_listedSizes[inFolder + e.name] = *e.size;
        // Only folders, and names that contain m_headerExt anywhere, are offered; every listed
        // line still goes to the preview text.
        if (e.folder || e.name.find(m_headerExt) != std::string::npos) shown.push_back(e);
    }
    for (const std::string& line : listing.refused)
        m_preview += "\r\n" + line + "  (refused: the name could leave its folder)";
    if (!listing.refused.empty())
        report(
            "The FTP server listed names that could write outside the download folder; they are not shown.");
    return shown;
}

void CFtpOpenDlg::ClearSelection() {
    m_selectedPath.clear();
    m_preview.clear();
}

void CFtpOpenDlg::Preview(const std::string& path) {
    ClearSelection();
    if (!m_connection) return;
    m_preview = "attempting to read " + path;
    std::string head;
    const std::optional<std::string> problem = runStep("Reading " + path, false, [&](const FtpProgress& ask) {
        return m_connection->head(path, kPreviewBytes, &head, ask);
    });
    if (problem) {
        report(*problem);
        return;
    }
    m_preview = cytoscanPreviewListing(std::move(head));
    // The path is selected only after its head has been read successfully.
    m_selectedPath = path;
}

bool CFtpOpenDlg::Open() {
    // The selection is taken even when it is empty, and m_path keeps it.
    m_path = m_selectedPath;
    if (m_path.empty() || !m_connection) return false;
    const std::optional<std::string> local = localPathFor(m_localFolder, m_path);
    if (!local) {
        report("The file name " + m_path + " could leave the download folder; it is not fetched.");
        return false;
    }
    // Both files arrive under temporary names of their own first: a header must never stand
    // beside a raw file of another recording, nor without one, because a transfer failed,
    // was stopped or was torn, and another download of the same recording (by a second
    // program, say) writes its own. A header is small: a server that sends more is no
    // Cytoscan.
    FtpDownload header(*local);
    std::optional<std::string> problem = runStep("Downloading " + m_path, false, [&](const FtpProgress& ask) {
        return m_connection->downloadPart(m_path, header, true, ask, kMaxCytoscanHeaderBytes);
    });
    if (problem) {
        LogPrintf("ftp: %s\n", problem->c_str());
        report("error getting file\n" + *problem);
        return false;
    }
    if (!m_secondExt.empty()) {
        const size_t slash = m_path.find_last_of('/');
        const size_t dot = m_path.find_last_of('.');
        // Strips the extension only when the last dot comes after the last slash: "/data/a.hdr"
        // gives "/data/a", while "/rec.v1/scan" stays whole.
        const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                     ? m_path.substr(0, dot)
                                     : m_path;
        const std::string remote2 = stem + "." + m_secondExt;
        const std::optional<std::string> local2 = localPathFor(m_localFolder, remote2);
        if (!local2) {
            report("error getting second file");
            return false;
        }
        std::optional<uint64_t> listed;
        // The size the listing gave for the raw file, if any, is passed on to the download.
        if (const auto it = m_listedSizes.find(remote2); it != m_listedSizes.end()) listed = it->second;
        // Hundreds of megabytes: progress with Stop from the start.
        FtpDownload raw(*local2);
        problem = runStep("Downloading " + remote2, true, [&](const FtpProgress& ask) {
            return m_connection->downloadPart(remote2, raw, false, ask, kUnboundedDownload, listed);
        });
        // The frames the header gives, or whole frames, or the file was cut short.
        if (!problem)
            if (const std::optional<std::string> text = readCytoscanHeaderText(header.tempPath()))
                if (const std::optional<std::string> torn = cytoscanRawProblem(*text, raw.size()))
                    problem =
                        "The file " + remote2 + " that arrived is not the whole recording: " + *torn + ".";
        // The raw file takes its name before the header that leads to it.
        if (!problem) problem = raw.commit();
        if (problem) {
            LogPrintf("ftp: %s\n", problem->c_str());
            report("error getting second file\n" + *problem);
            return false;
        }
    }
    // The header takes its name last, after the raw file is in place.
    if ((problem = header.commit())) {
        LogPrintf("ftp: %s\n", problem->c_str());
        report("error getting file\n" + *problem);
        return false;
    }
    FtpSettings s = loadFtpSettings();
    s.path = m_path;
    // Only the path row is written back, so the other settings stay as they are.
    saveSettingRows(ftpSettingsTable(), s, {&FtpSettings::path});
    return true;
}

void CFtpOpenDlg::OnSettings() {
    CFtpSettingsDlg dlg;
    dlg.m_server = m_server;
    dlg.m_path = m_path;
    dlg.m_port = m_port;
    dlg.m_username = m_username;
    dlg.m_password = m_password;
    if (ui().DoModal(dlg) != IDOK) return;
    m_server = dlg.m_server;
    m_path = dlg.m_path;
    m_port = dlg.m_port;
    m_username = dlg.m_username;
    m_password = dlg.m_password;
    FtpSettings s = loadFtpSettings();
    s.server = m_server;
    s.path = m_path;
    s.port = m_port;
    s.username = m_username;
    // Settings are saved without the password.
    saveSettings(ftpSettingsTable(), s);
    // The password goes to the secret store, or stays in memory for this session.
    passwordStore().store(m_server, m_username, m_password);
    // Reconnects with the new settings.
    Connect();
}

std::string ftpItemPath(const std::vector<std::string>& textsFromTop) {
    // The first text is the root: {"srv", "data", "a.hdr"} gives "/data/a.hdr", and one text or
    // none gives "/".
    if (textsFromTop.size() <= 1) return "/";
    std::string path;
    for (size_t i = 1; i < textsFromTop.size(); ++i)
        path += "/" + textsFromTop[i];
    return path;
}
