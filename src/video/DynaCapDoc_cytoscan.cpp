// Cytoscan recordings into the video document: the header's listing into the notes, its
// magnification as the calibration, the raw frames as an in-memory movie.

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "imagecore/XmlHeader.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/VantrelApp.h"
#include "video/CytoscanDlgs.h"
#include "video/CytoscanHeader.h"
#include "video/DynaCapDoc.h"
#include "video/FtpOpenDlg.h"

namespace {

constexpr SettingEntry<FtpSettings> kFtpSettings[] = {
    {"ftp", "server", &FtpSettings::server}, {"ftp", "path", &FtpSettings::path},
    {"ftp", "port", &FtpSettings::port},     {"ftp", "username", &FtpSettings::username},
    {"ftp", "header", &FtpSettings::header},
};

const SettingsRegistrar kRegistered("ftpSettingsTable", ftpSettingsTable);

} // namespace

SettingsTable<FtpSettings> ftpSettingsTable() {
    return kFtpSettings;
}

FtpSettings loadFtpSettings() {
    FtpSettings s;
    loadSettings(ftpSettingsTable(), s);
    return s;
}

void CDynaCapDoc::OpenCytoscanFile() {
    COpenCytoscanDlg dlg;
    if (ui().DoModal(dlg) != IDOK) return;
    if (dlg.m_source == COpenCytoscanDlg::kFtp)
        OpenFromFtp();
    else
        OpenLocal();
}

void CDynaCapDoc::OpenLocal() {
    const std::string ext = "." + loadFtpSettings().header;
    FileDialogSpec spec;
    spec.filter = "cytoscan files (*" + ext + ")|*" + ext + "||";
    spec.defaultExt = ext.substr(1);
    spec.overwritePrompt = false;
    spec.preview = cytoscanHeaderPreview;
    const std::optional<std::string> chosen = ui().OpenFile(spec);
    if (!chosen) {
        OnCloseDocument();
        return;
    }
    ReadRawHeader(*chosen);
}

void CDynaCapDoc::OpenFromFtp() {
    CFtpOpenDlg dlg;
    dlg.LoadSettings();
    dlg.m_headerExt = loadFtpSettings().header;
    dlg.m_secondExt = "raw";
    dlg.m_localFolder = LoadWorkingDirectory();
    if (ui().DoModal(dlg) != IDOK) {
        OnCloseDocument();
        return;
    }
    const std::optional<std::string> local = localPathFor(dlg.m_localFolder, dlg.m_path);
    if (!local) {
        OnCloseDocument();
        return;
    }
    ReadRawHeader(*local);
}

bool CDynaCapDoc::ReadRawHeader(const std::string& path) {
    std::string why;
    const std::optional<std::string> text = readCytoscanHeaderText(path, &why);
    if (!text) {
        LogPrintf("cytoscan header %s not read: %s\n", path.c_str(), why.c_str());
        ui().MessageBox(why, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    std::string listing;
    if (XmlFlatten(*text, &listing)) m_notes += listing;
    CytoscanHeader header;
    // A size no recording has must not reach a division or an allocation.
    if (std::optional<std::string> problem = parseCytoscanHeader(listing, &header)) {
        LogPrintf("cytoscan header %s refused: %s\n", path.c_str(), problem->c_str());
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    const std::string stem = cytoscanStem(path);
    // Without a count the raw file's size gives it, held to the same limit.
    std::error_code ec;
    const uintmax_t rawBytes = std::filesystem::file_size(stem + ".raw", ec);
    if (std::optional<std::string> problem = ec ? std::nullopt : checkRawFrameCount(header, rawBytes)) {
        LogPrintf("cytoscan raw file %s.raw refused: %s\n", stem.c_str(), problem->c_str());
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (header.magnification)
        SetMagnification(*header.magnification, *header.magnification, path, int32_t(std::time(nullptr)),
                         false, false);
    SetPathName(stem, false);
    m_moviePath = stem;
    if (!OpenRaw(stem + ".raw", header.width, header.height, header.frames)) {
        // The window carries the recording's name: without a word it would look like a
        // recording of no frames.
        LogPrintf("cytoscan raw file %s.raw not imported\n", stem.c_str());
        ui().MessageBox("Could not read the Cytoscan raw file " + stem + ".raw: " + m_movie->importFailure() +
                            ".",
                        MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}

bool CDynaCapDoc::OpenRaw(const std::string& path, int width, int height, int frames) {
    if (!m_movie) m_movie = NewMovie();
    // A recording of gigabytes takes seconds to read: under the progress window, whose Stop
    // ends the import. It opens once the file is known to fit in memory.
    std::unique_ptr<Progress> progress;
    const auto reading = [&](uint64_t done, uint64_t total) {
        if (!progress) {
            progress = ui().OpenProgress("Reading " + path);
            progress->SetRange(0, 1000);
        }
        progress->SetPos(total > 0 ? int(std::min(done, total) * 1000 / total) : 0);
        return !progress->Stopped();
    };
    const bool read = m_movie->importRaw(path.c_str(), width, height, frames, reading);
    progress.reset();
    if (!read) {
        // The movie closed itself; the document must not show a frame it no longer has.
        m_currentImage = nullptr;
        return false;
    }
    m_interlaced = 0;
    setFps(30.0);
    m_frameCount = m_movie->frameCount();
    m_captureSource = "raw ops";
    m_movie->firstFrame();
    UpdateCurrentImage();
    UpdateAllViews(nullptr);
    return true;
}
