#include "imagedoc/ZBasicfgDoc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/DimMath.h"
#include "imagedoc/FrameSkipDlg.h"
#include "imagedoc/GrabSizeDlg.h"
#include "imagedoc/ImagePrint.h"
#include "imagedoc/SelectCameraDlg.h"
#include "imagedoc/TimedSavesDlg.h"
#include "platform/base/Log.h"
#include "platform/base/NameClaim.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/Devices.h"
#include "shell/DocumentOpeners.h"
#include "shell/InputDlg.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/ShellFrame.h"
#include "shell/SubjectExam.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

constexpr unsigned IDS_VIDEO = 11114;
constexpr unsigned IDS_LIVE_VIDEO_INPUT = 11050;
constexpr unsigned IDS_FROZEN_VIDEO_INPUT = 11033;
constexpr unsigned IDS_OPEN_NEW_FILE = 11075;

// Names tried after a taken one: stem-1, stem-2, ...
constexpr int kMaxNameTries = 10000;

constexpr SettingEntry<LiveDocSettings> kRoiRows[] = {
    {"fgdoc", "srcleft", &LiveDocSettings::srcleft},
    {"fgdoc", "srctop", &LiveDocSettings::srctop},
    {"fgdoc", "srcright", &LiveDocSettings::srcright},
    {"fgdoc", "srcbottom", &LiveDocSettings::srcbottom},
};
constexpr SettingEntry<LiveDocSettings> kTimerRows[] = {
    {"fgdoc", "timerint", &LiveDocSettings::timerint},
    {"fgdoc", "timerN", &LiveDocSettings::timerN},
};

std::string formatTime(std::time_t t, const char* format) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[128];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// What goes before a bare name when a document is saved under it (as the image document
// resolves it): the recording folder with its separator, or nothing for the working folder.
std::string recordingPrefix(const CDocument& doc) {
    std::string dir = userSettingsOf(doc).record.recorddir;
    if (dir.empty()) return {};
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return LocalPathFrom(dir);
}

// The name a save gets for a name from another program: a bare name as it is; a path when its
// folder, with links and ".." resolved, is the recording folder (prefix, as recordingPrefix
// makes it). Nothing for any other path.
std::optional<std::string> nameInRecordingFolder(const std::string& name, const std::string& prefix) {
    if (IsPlainName(name)) return name;
    if (name.find('\\') != std::string::npos) return std::nullopt;
    const std::filesystem::path path(name);
    const std::string leaf = path.filename().string();
    if (!IsPlainName(leaf) || !path.has_parent_path()) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path recordings =
        std::filesystem::canonical(prefix.empty() ? std::string(".") : prefix, ec);
    if (ec) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::canonical(path.parent_path(), ec);
    if (ec || folder != recordings) return std::nullopt;
    return leaf;
}

LiveDocSettings timerValues(int32_t count, int32_t interval) {
    LiveDocSettings s;
    s.timerN = count;
    s.timerint = interval;
    return s;
}

} // namespace

SettingsTable<LiveDocSettings> liveDocRoiTable() {
    return kRoiRows;
}

SettingsTable<LiveDocSettings> liveDocTimerTable() {
    return kTimerRows;
}

namespace {
const SettingsRegistrar kRoiRegistered("liveDocRoiTable", liveDocRoiTable);
const SettingsRegistrar kTimerRegistered("liveDocTimerTable", liveDocTimerTable);
} // namespace

IMPLEMENT_DYNCREATE(ZBasicfgDoc, ZBasicDoc)

BEGIN_MESSAGE_MAP(ZBasicfgDoc, ZBasicDoc)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_SETTINGS_TIMER, OnSettingsTimer)
ON_COMMAND(ID_SETTINGS_FRAME_SKIP, OnFrameSkip)
ON_COMMAND(ID_SETTINGS_SELECT_CAMERA, OnSelectCamera)
ON_COMMAND(ID_SETTINGS_GRAB_SIZE, OnGrabSize)
ON_COMMAND(ID_SETTINGS_VIDEO_INPUT, OnVideoInput)
ON_COMMAND(ID_SETTINGS_SHOW_ALL_ERRORS, OnShowAllErrors)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_SHOW_ALL_ERRORS, OnUpdateShowAllErrors)
ON_COMMAND(ID_SETTINGS_HALF_RESOLUTION, OnHalfResolution)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_HALF_RESOLUTION, OnUpdateHalfResolution)
ON_COMMAND(ID_SETTINGS_EXPOSURE_TRACKS_FLASH, OnExposureTracksFlash)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_EXPOSURE_TRACKS_FLASH, OnUpdateExposureTracksFlash)
// Pixel commands would change the live frame under the camera.
ON_UPDATE_COMMAND_UI(ID_EDIT_ADJUST_BRIGHTNESS, OnUpdateDisabled)
ON_UPDATE_COMMAND_UI(ID_EDIT_EQUALISE, OnUpdateDisabled)
ON_UPDATE_COMMAND_UI(ID_FILTER_HIGH_PASS, OnUpdateDisabled)
ON_UPDATE_COMMAND_UI(ID_EDIT_NEGATIVE, OnUpdateDisabled)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_CAPILLARIES, OnUpdateFindCapillaries)
END_MESSAGE_MAP()

// The camera fills the image: a still image's Bin and Import are not on this document's route.
ZBasicfgDoc::ZBasicfgDoc()
    : ZBasicDoc(*RUNTIME_CLASS(ZBasicfgDoc)), m_clock([] { return std::time(nullptr); }) {
    m_grabber.subscribe(this);
}

ZBasicfgDoc::~ZBasicfgDoc() {
    m_grabber.unsubscribe(this);
    Devices& devices = devicesOf(*this);
    if (devices.cameraDriver == &m_seams) devices.cameraDriver = nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

bool ZBasicfgDoc::OnNewDocument() {
    // Claimed here, not as it is made: its template hands it the context only after that.
    devicesOf(*this).cameraDriver = &m_seams;
    if (!ZBasicDoc::OnNewDocument()) return false;
    m_timedInterval = LiveDocSettings{}.timerint;
    MakeCaptureImage();
    SetTitle(LoadStringText(IDS_VIDEO));
    showRecordBar();

    LiveDocSettings s;
    s.srcleft = m_roi.left;
    s.srctop = m_roi.top;
    s.srcright = m_roi.right;
    s.srcbottom = m_roi.bottom;
    const LiveDocSettings present = s;
    loadSettings(liveDocRoiTable(), s, present);
    loadSettings(liveDocTimerTable(), s);
    m_roi = CRect(s.srcleft, s.srctop, s.srcright, s.srcbottom);
    // The view's timer runs every interval: a value from the file is held to what it can do.
    m_timedInterval = std::clamp(s.timerint, 1, CTimedSavesDlg::kMaxInterval);
    m_timedCount = std::clamp(s.timerN, 0, CTimedSavesDlg::kMaxCount);
    if (m_timedInterval != s.timerint || m_timedCount != s.timerN)
        LogPrintf("fgdoc timerint=%i timerN=%i taken as %i, %i\n", s.timerint, s.timerN, m_timedInterval,
                  m_timedCount);
    return true;
}

void ZBasicfgDoc::showRecordBar() {
    auto* frame = dynamic_cast<IShellFrame*>(AfxGetMainWnd());
    if (frame == nullptr) return;
    frame->SyncRecordBar(true);
    const IUiMode* mode = uiModeOf(*this);
    frame->ShowRecordBar(mode != nullptr && mode->recordBarShown());
}

void ZBasicfgDoc::DeleteContents() {
    showRecordBar();
    ZBasicDoc::DeleteContents();
}

void ZBasicfgDoc::OnCloseDocument() {
    LiveDocSettings s;
    s.srcleft = m_roi.left;
    s.srctop = m_roi.top;
    s.srcright = m_roi.right;
    s.srcbottom = m_roi.bottom;
    saveSettings(liveDocRoiTable(), s);
    ZBasicDoc::OnCloseDocument();
}

CZZimage* ZBasicfgDoc::GetImage() {
    return m_grabber.fgIsGrabbing() && m_liveFrame != nullptr ? m_liveFrame : m_image.get();
}

CZZimage* ZBasicfgDoc::MakeCaptureImage() {
    int w = 0, h = 0;
    m_grabber.fgGetGrabSize(&w, &h);
    if (!m_image) {
        m_image = std::make_unique<CZZimage>(w, h, 0, 0, m_grabber.fgIsColour() ? ZZ_BAYER : ZZ_GREY);
        m_image->setTagChar('F');
    } else if (!m_image->setsize(w, h)) {
        LogPrintf("capture image %ix%i not made\n", w, h);
    }
    return m_image.get();
}

namespace {

// Live start (255) and freeze (1) are told to the instrument when it is there.
constexpr int kInstrumentLiveStart = 255;
constexpr int kInstrumentFreeze = 1;

void tellInstrument(const CDocument& doc, int command) {
    ITav1Input* input = devicesOf(doc).tav1;
    if (input != nullptr && input->isOpen()) input->sendcommand(command);
}

} // namespace

bool ZBasicfgDoc::StartLive() {
    // A start while the camera grabs (a recording's) goes on with the live time: the display
    // never stopped, so its elapsed time does not go back.
    const bool running = m_grabber.fgIsGrabbing();
    m_grabber.fgSetSkip(m_frameSkip);
    // The camera first: one that will not stream leaves the picture shown, its notes, capture
    // time and file as they were, so a save still describes that picture.
    if (!m_grabber.fggrab(1)) {
        SetTitle(LoadStringText(IDS_FROZEN_VIDEO_INPUT));
        UpdateAllViews(nullptr);
        const std::string camera = m_grabber.fgGetCameraName();
        LogPrintf("live video: the camera %s did not start streaming\n", camera.c_str());
        ui().MessageBox("The camera " + camera +
                            " did not start streaming: another program may be using it, or it was "
                            "disconnected.",
                        MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    tellInstrument(*this, kInstrumentLiveStart);
    // The next save makes a new results row.
    m_linked = false;
    m_saveCount = 0;
    MakeCaptureImage();
    m_strPathName.clear();
    SetTitle(LoadStringText(IDS_LIVE_VIDEO_INPUT));
    SetImagePath("");
    m_captureTime = 0;
    m_notes.clear();
    m_captureSource = m_grabber.fgGetCameraName();
    m_imageNeedsWriting = 1;
    if (userSettingsOf(*this).useDustMask) LoadDustMask();
    ActivateFirstView();
    if (!running) m_liveStartTime = now();
    return true;
}

void ZBasicfgDoc::Freeze() {
    m_grabber.fgFreeze();
    m_imageNeedsWriting = 1;
    AppendCaptureInfo(m_notes);
    SetTitle(LoadStringText(IDS_FROZEN_VIDEO_INPUT));
    UpdateAllViews(nullptr);
    tellInstrument(*this, kInstrumentFreeze);
}

void ZBasicfgDoc::AppendCaptureInfo(std::string& note) {
    if (m_captureTime == 0 && m_image) m_grabber.fgCopyImage(m_image.get());
    AppendCaptureInfo(note, m_captureTime);
}

void ZBasicfgDoc::AppendCaptureInfo(std::string& note, int32_t& captureTime) {
    if (captureTime == 0) {
        const std::time_t t = now();
        captureTime = int32_t(t);
        note += "Captured " + printDateTime(t);
        AppendRoiText(&note);
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "\r\nflash=%i\r\nbright=%i\r\ncont=%i\r\nexp=%i\r\ngain=%i\r\nfps=%.2f\r\n",
                  m_grabber.fgGetFlashDuration(), m_grabber.fgGetBlackLevel(), m_grabber.fgGetWhiteLevel(),
                  m_grabber.fgGetExposure(), m_grabber.fgGetGainBoost(), m_grabber.fgGetCaptureFps());
    note += text;
    if (theFlashControl.on) note += "auto flash\r\n";
    if (m_grabber.fgIsColourCamera()) {
        std::snprintf(text, sizeof text, "red=%i\r\ngreen=%i\r\nblue=%i\r\n", m_grabber.fgGetRedLevel(),
                      m_grabber.fgGetGreenLevel(), m_grabber.fgGetBlueLevel());
        note += text;
    }
    if (m_grabber.fgGetGamma()) note += "Gamma on\r\n";
    if (m_grabber.fgGetLUTEnabled()) note += "LUT=" + std::to_string(m_grabber.fgGetLUTorg()) + "\r\n";
}

// ---------------------------------------------------------------------------
// Saving

bool ZBasicfgDoc::OnSaveDocument(const std::string& path) {
    // Every save is a new file: it is filed under the examination current now, not under
    // the one of the save before (an examination may have been chosen since).
    Unlink();
    const bool live = m_grabber.fgIsGrabbing();
    if (live) {
        AppendCaptureInfo(m_notes);
        SetModifiedFlag();
        m_imageNeedsWriting = 1;
    }
    // A save cut to the ROI moves the overlays and the image origin so that the file describes
    // the cut picture. This document is not reloaded afterwards (the camera keeps delivering
    // whole frames), so everything is put back and the next save cuts the same place.
    const CRect roi = m_roi;
    CZZimage* image = GetImage();
    const int32_t originX = image ? image->originX() : 0;
    const int32_t originY = image ? image->originY() : 0;
    const CPoint imageOrigin = m_imageOrigin;
    const bool ok = ZBasicDoc::OnSaveDocument(path);
    if (m_croppedOnSave) {
        OffsetOverlays(dimmath::wrap(int64_t(roi.left) - m_roi.left),
                       dimmath::wrap(int64_t(roi.top) - m_roi.top));
        if (image) image->setOrigin(originX, originY);
        m_imageOrigin = imageOrigin;
    }
    if (ok) {
        std::string folder;
        GetDirectoryPart(path, folder);
        m_savedPath = AfxFullPath(folder.empty() ? recordingPrefix(*this) + path : path);
    }
    if (live) {
        m_saveCount = 0;
        m_imageNeedsWriting = 1;
        m_notes.clear();
        m_captureTime = 0;
    }
    return ok;
}

bool ZBasicfgDoc::DoSave(const std::string& path, bool /*replace*/) {
    return ZBasicDoc::DoSave(path, false);
}

bool ZBasicfgDoc::saveUnderNewName(bool offerToOpen) {
    m_savedPath.clear();
    // Every save is a new file: its pixels too, not the image file of the last one.
    m_imageNeedsWriting = 1;
    const bool ok = SaveAsNewFile();
    NotifySaved(offerToOpen);
    return ok;
}

void ZBasicfgDoc::OnFileSave() {
    saveUnderNewName(true);
}

void ZBasicfgDoc::OnFileSaveAs() {
    saveUnderNewName(true);
}

bool ZBasicfgDoc::DoFileSave() {
    // The document is going: opening the file it leaves is not offered.
    return saveUnderNewName(false);
}

void ZBasicfgDoc::MakeTimedBaseName() {
    const ICurrentExamination* exam = currentExaminationOf(*this);
    const std::string stem = SaveNameStem(userSettingsOf(*this).record.basename,
                                          exam ? exam->currentSubjectId() : std::string(), "image");
    m_timedBaseName = stem + formatTime(now(), "-%y%m%d%H%M%S");
}

NameClaim ZBasicfgDoc::claimName(const std::string& stem, const std::string& suffix, const std::string& ext) {
    // The document and the image file beside it; a file of any other extension with that
    // stem (an image of another type) takes the stem too.
    std::vector<std::string> extensions{ext};
    if (const CZZimage* image = GetImage(); image != nullptr && image->hasPixels()) {
        const std::string imageExt = imageFileExtension(*image);
        if (imageExt != ext) extensions.push_back(imageExt);
    }
    const std::string prefix = recordingPrefix(*this);
    return NameClaim::firstFree(
        [&](int n) { return prefix + stem + (n == 0 ? std::string() : "-" + std::to_string(n)) + suffix; },
        kMaxNameTries + 1, extensions, NameClaim::Taken::anyExtension);
}

bool ZBasicfgDoc::DoTimedSave(const char* name) {
    std::string fileName;
    const bool newSeries = name == nullptr;
    if (!newSeries) {
        // The name may come from another program: it names a file in the recording folder, nothing else.
        const std::string prefix = recordingPrefix(*this);
        const std::optional<std::string> inside = nameInRecordingFolder(name, prefix);
        if (!inside) {
            std::string folder = AfxFullPath(prefix.empty() ? std::string(".") : prefix);
            if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            LogPrintf("ZBasicfgDoc::DoTimedSave refused \"%s\": not in the recording folder %s\n", name,
                      folder.c_str());
            ui().MessageBox(std::string("The image was not saved: \"") + name +
                            "\" does not name a file in the recording folder " + folder + ".");
            return false;
        }
        fileName = *inside;
    } else {
        MakeTimedBaseName();
        fileName = m_timedBaseName + "_000";
    }
    LogPrintf("ZBasicfgDoc::DoTimedSave=%s\n", fileName.c_str());
    if (m_pDocTemplate == nullptr) return false;
    const std::vector<std::string> extensions = m_pDocTemplate->extensions();
    if (extensions.empty()) return false;
    if (!newSeries) {
        // "capture.vt1" names the document itself: its extension is not doubled.
        std::string ext;
        if (fileName.find('.') != std::string::npos && GetFileExtension(fileName, ext)) {
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (std::find(extensions.begin(), extensions.end(), "." + ext) != extensions.end())
                fileName.resize(fileName.size() - ext.size() - 1);
        }
    }

    auto failed = [this](const std::string& file) {
        LogPrintf("ZBasicfgDoc::DoTimedSave failed %s\n", file.c_str());
        // A timed series goes on while the message is up; its failures meanwhile are in the
        // log only, so that the boxes do not pile up.
        if (!m_showingSaveFailure) {
            m_showingSaveFailure = true;
            ui().MessageBox("The image could not be saved as " + AfxFullPath(recordingPrefix(*this) + file) +
                                ". The program log tells why.",
                            MB_OK | MB_ICONEXCLAMATION);
            m_showingSaveFailure = false;
        }
        return false;
    };

    // The name is claimed before the save writes it: another program saving into the folder
    // in the same second (another workstation on a shared data folder) takes the next one.
    // A new series claims its first image, so its later images cannot collide either.
    NameClaim claim = newSeries ? claimName(m_timedBaseName, "_000", extensions.front())
                                : claimName(fileName, "", extensions.front());
    if (!claim.claimed()) {
        if (!claim.exhausted()) return failed(fileName + extensions.front());
        LogPrintf("ZBasicfgDoc::DoTimedSave: no free name for %s\n", fileName.c_str());
        ui().MessageBox("The image was not saved: every name like " + fileName + " is taken.");
        return false;
    }
    std::string free;
    GetNameAfterLast(claim.stem(), free);
    if (newSeries && claim.number() > 0) m_timedBaseName += "-" + std::to_string(claim.number());
    if (free != fileName)
        LogPrintf("ZBasicfgDoc::DoTimedSave: %s is taken, saved as %s\n", fileName.c_str(), free.c_str());
    fileName = free + extensions.front();
    m_imageNeedsWriting = 1;
    const int32_t quiet = m_quiet;
    m_quiet = 1;
    const bool ok = OnSaveDocument(fileName);
    m_quiet = quiet;
    if (!ok) {
        claim.release();
        return failed(fileName);
    }
    claim.keep();
    ui().Beep();
    return true;
}

bool ZBasicfgDoc::SaveMarkerImage(const char* name) {
    // Its own line: the capture stamp follows.
    m_notes = "Marker Image\r\n";
    // Without a name and with a count, the first image of a timed series.
    return seriesSave(name == nullptr && m_timedCount > 0, [&] { return DoTimedSave(name); });
}

bool ZBasicfgDoc::saveSeriesImage(int32_t number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03i", number);
    return seriesSave(true, [&] { return DoTimedSave((m_timedBaseName + suffix).c_str()); });
}

bool ZBasicfgDoc::seriesSave(bool series, const std::function<bool()>& save) {
    // A series keeps its interval: nothing it is told may wait for a person.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_unfiledToStatus};
    m_unfiledToStatus = series;
    return save();
}

void ZBasicfgDoc::NotifySaved(bool offerToOpen) {
    DocumentOpeners& openers = openersOf(*this);
    if (m_savedPath.empty()) return;
    if (offerToOpen && !m_quiet && ui().MessageBox(IDS_OPEN_NEW_FILE, MB_YESNO | MB_ICONQUESTION) == IDYES &&
        openers.imageTemplate != nullptr)
        openers.imageTemplate->OpenDocumentFile(m_savedPath, true);
    m_poster.Post("VOLBhomepage", "WM_SAVING", m_savedPath.c_str(), 0);
}

// ---------------------------------------------------------------------------
// Commands

void ZBasicfgDoc::OnSettingsTimer() {
    CTimedSavesDlg dlg;
    dlg.m_count = m_timedCount;
    dlg.m_interval = m_timedInterval;
    dlg.m_baseName = userSettingsOf(*this).record.basename;
    if (ui().DoModal(dlg) != IDOK) return;
    m_timedCount = dlg.m_count;
    m_timedInterval = dlg.m_interval;
    saveSettings(liveDocTimerTable(), timerValues(m_timedCount, m_timedInterval));
}

void ZBasicfgDoc::OnFrameSkip() {
    CFrameSkipDlg dlg;
    dlg.m_skip = m_frameSkip;
    if (ui().DoModal(dlg) == IDOK) m_frameSkip = dlg.m_skip;
}

void ZBasicfgDoc::OnSelectCamera() {
    CSelectCameraDlg dlg;
    dlg.m_type = std::clamp(m_grabber.fgGetCameraType(), 0, CSelectCameraDlg::kTypeCount - 1);
    if (ui().DoModal(dlg) != IDOK) return;
    m_grabber.fgSetCameraType(dlg.m_type);
    m_image.reset();
    m_grabber.fgCopyImage(MakeCaptureImage());
}

void ZBasicfgDoc::OnGrabSize() {
    int w = 0, h = 0, fixed = 0, full = 0;
    m_grabber.fgGetUserGrabSize(&w, &h, &fixed, &full);
    CGrabSizeDlg dlg(w, h, fixed, full, magx, magy);
    if (ui().DoModal(dlg) == IDOK) {
        m_grabber.fgSetGrabSize(dlg.PixelWidth(), dlg.PixelHeight(),
                                dlg.m_units == CGrabSizeDlg::pixels ? 1 : 0, dlg.m_fullImage);
        m_grabber.fgCopyImage(MakeCaptureImage());
    }
    UpdateAllViews(nullptr, kHintCalibrationReadouts);
}

void ZBasicfgDoc::OnVideoInput() {
    CInputDlg dlg;
    dlg.m_prompt = m_grabber.fgGetInputChannelNames();
    dlg.m_value = std::to_string(m_grabber.fgGetInputChannel());
    if (dlg.DoModal() == IDOK) m_grabber.fgSetInputChannel(std::atoi(dlg.m_value.c_str()));
}

void ZBasicfgDoc::OnShowAllErrors() {
    m_grabber.fgSetShowErrors(m_grabber.fgGetShowErrors() == 0 ? 1 : 0);
}

void ZBasicfgDoc::OnUpdateShowAllErrors(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_grabber.fgGetShowErrors() != 0 ? 1 : 0);
}

void ZBasicfgDoc::OnHalfResolution() {
    m_grabber.fgToggleBinning();
}

void ZBasicfgDoc::OnUpdateHalfResolution(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_grabber.fgGetBinning() ? 1 : 0);
}

void ZBasicfgDoc::OnUpdateDisabled(CCmdUI* cmdUI) {
    cmdUI->Enable(false);
}

void ZBasicfgDoc::OnUpdateFindCapillaries(CCmdUI* cmdUI) {
    // Finding works on a still frame only.
    cmdUI->Enable(!m_grabber.fgIsGrabbing());
}
