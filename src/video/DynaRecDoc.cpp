#include "video/DynaRecDoc.h"
#include "shell/Devices.h"
#include "shell/DisplaySettings.h"
#include "shell/Registrations.h"

#include <cerrno>
#include <cstring>

#include "imagedoc/ZBasicfgDoc.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/ShellFrame.h"
#include "shell/SubjectExam.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "shell/res/commands.h"
#include "video/DynaCapDlgs.h"
#include "video/ImageSequenceDlg.h"
#include "video/LostFrames.h"

namespace {

constexpr unsigned IDS_RECORDED_SEQUENCE = 11098;
constexpr unsigned IDS_RECORDING_SEQUENCE = 11099;
constexpr const char* kDynamicSection = "Dynamic settings";
// Stems tried for a recording: stem, stem_1, ... stem_9999.
constexpr int kMaxStemTries = 10000;

constexpr SettingEntry<SequenceSettings> kSequenceSettings[] = {
    {kDynamicSection, "no of frames", &SequenceSettings::frames},
    {kDynamicSection, "skip frames", &SequenceSettings::skip},
    {kDynamicSection, "loop", &SequenceSettings::loop},
};

constexpr SettingEntry<CytoRangeSettings> kCytoRange[] = {
    {"cyto settings", "first", &CytoRangeSettings::first},
    {"cyto settings", "last", &CytoRangeSettings::last},
};

// The live view is the live document's view.
ZBasicfgDoc* liveDocument(ILiveView* liveView) {
    auto* view = dynamic_cast<CView*>(liveView);
    return view != nullptr ? dynamic_cast<ZBasicfgDoc*>(view->GetDocument()) : nullptr;
}

IShellFrame* shellFrame() {
    return dynamic_cast<IShellFrame*>(AfxGetMainWnd());
}

// What the live camera records: the live document's ROI cut to the live image, or the
// whole frame without one. Without the live window, the whole of the frame size a camera
// driver starts from.
CRect recordingRect(ZBasicfgDoc* live) {
    if (live == nullptr) {
        const UeyeSettings start;
        return CRect(0, 0, start.grabwidth, start.grabHeight);
    }
    int width = 0, height = 0;
    live->grabber().fgGetGrabSize(&width, &height);
    CRect rect = live->m_roi;
    if (rect.IsRectEmpty()) return CRect(0, 0, width, height);
    if (const CZZimage* image = live->GetImage()) image->clipROI(&rect);
    return rect;
}

} // namespace

SettingsTable<SequenceSettings> sequenceSettingsTable() {
    return kSequenceSettings;
}

SettingsTable<CytoRangeSettings> cytoRangeSettingsTable() {
    return kCytoRange;
}

namespace {
const SettingsRegistrar kSequenceRegistered("sequenceSettingsTable", sequenceSettingsTable);
const SettingsRegistrar kCytoRangeRegistered("cytoRangeSettingsTable", cytoRangeSettingsTable);
} // namespace

// ---------------------------------------------------------------------------
// CDynaRecDoc

IMPLEMENT_DYNCREATE(CDynaRecDoc, CDynaCapDoc)

CDynaRecDoc::CDynaRecDoc() : CDynaRecDoc(*RUNTIME_CLASS(CDynaRecDoc)) {}

CDynaRecDoc::CDynaRecDoc(const CRuntimeClass& type)
    : CDynaCapDoc(type), m_clock([] { return std::time(nullptr); }) {}

bool CDynaRecDoc::OnNewDocument() {
    if (!CDynaCapDoc::OnNewDocument()) return false;
    SequenceSettings present;
    present.frames = m_frameCount;
    present.skip = m_skip;
    SequenceSettings s = present;
    loadSettings(sequenceSettingsTable(), s, present);
    // A count or skip no recording can take would only fail every start.
    if (s.frames >= 1 && s.frames <= CImageSequenceDlg::kMaxFrames)
        m_frameCount = s.frames;
    else
        LogPrintf("no of frames=%i refused, %i kept\n", s.frames, m_frameCount);
    if (s.skip >= 0 && s.skip <= CImageSequenceDlg::kMaxSkip)
        m_skip = s.skip;
    else
        LogPrintf("skip frames=%i refused, %i kept\n", s.skip, m_skip);
    // The live camera's rate; without the live window the document keeps its own.
    if (ZBasicfgDoc* live = liveDocument(registrationsOf(*this).liveView)) {
        const double fps = live->grabber().fgGetFps();
        if (usableFps(fps)) {
            setFps(fps);
        } else {
            LogPrintf("camera rate %f refused, %f kept\n", fps, m_fps);
        }
    }
    if (m_movie) m_movie->setContinuous(s.loop != 0);
    return true;
}

bool CDynaRecDoc::OnOpenDocument(const std::string& path) {
    LogPrintf("a recording document does not open %s\n", path.c_str());
    return false;
}

bool CDynaRecDoc::OnSaveDocument(const std::string& path) {
    if (m_movie) m_movie->stopCapture();
    return CDynaCapDoc::OnSaveDocument(path);
}

void CDynaRecDoc::OnCloseDocument() {
    if (m_recording) StopRecording();
    CDynaCapDoc::OnCloseDocument();
}

NameClaim CDynaRecDoc::claimDiscStem(std::time_t start, const std::string& movieExt) const {
    std::tm local{};
    localtime_r(&start, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d_%H%M%S", &local);
    const RecordSettings& record = userSettingsOf(*this).record;
    std::string folder = record.recorddir;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    const ICurrentExamination* exam = currentExaminationOf(*this);
    const std::string name =
        SaveNameStem(record.basename, exam ? exam->currentSubjectId() : std::string(), "recording");
    const std::string base = AfxFullPath(folder + name + stamp);
    return NameClaim::firstFree([&](int n) { return n == 0 ? base : base + "_" + std::to_string(n); },
                                kMaxStemTries, {movieExt, ".dvt"}, NameClaim::Taken::anyExtension);
}

void CDynaRecDoc::StartRecording() {
    if (m_recording) {
        StopRecording();
        return;
    }
    ILiveView* liveView = registrationsOf(*this).liveView;
    if (liveView == nullptr) return;
    // A new recording replaces the frames: those not saved, in memory or processed into a
    // working copy, are not dropped unasked.
    if (!ReleaseMovie()) return;
    ZBasicfgDoc* live = liveDocument(liveView);
    liveView->FlickerlessOff();

    // The recording becomes a new results row when saved.
    m_linked = false;
    m_saveCount = 0;
    // Its notes and capture stamp describe this recording, not the one before.
    m_captureTime = 0;
    m_notes.clear();

    const CRect rect = recordingRect(live);
    if (live != nullptr) {
        magx = live->magx;
        magy = live->magy;
    }
    const std::string oldTitle = GetTitle();
    m_strPathName.clear();
    std::string title = LoadStringText(IDS_RECORDING_SEQUENCE);

    if (IShellFrame* frame = shellFrame()) frame->SyncRecordBar(false);
    liveView->StartLive();
    liveView->ActivateFrame();
    // A camera that will not stream was told about as the live window started.
    if (live != nullptr && !live->grabber().fgIsGrabbing()) {
        abandonStart(std::string(), oldTitle, false);
        return;
    }

    ResetOffsets(0, 0);
    SelectFrames(-1, -1);
    m_startTime = m_clock();

    std::string moviePath;
    const RecordSettings& record = userSettingsOf(*this).record;
    if (record.direct2disc) {
        m_discClaim = claimDiscStem(m_startTime, displayOf(*this).compressVideoOutput ? ".avi" : ".mve");
        if (!m_discClaim.claimed()) {
            LogPrintf("no name for a recording in %s: %s\n", record.recorddir.c_str(),
                      m_discClaim.exhausted() ? "every one is taken" : m_discClaim.error().c_str());
            abandonStart(std::string(), oldTitle);
            return;
        }
        title += m_discClaim.stem();
        moviePath = m_discClaim.path(0);
    }
    m_moviePath = moviePath;
    SetTitle(title);

    bool started = false;
    if (m_movie && m_frameCount >= 1) {
        started = m_movie->Record(m_frameCount, moviePath.c_str(), m_skip, rect.left, rect.top, rect.Width(),
                                  rect.Height(), devicesOf(*this).movieCamera(), true) &&
                  live != nullptr && live->grabber().fgIsRecording();
    }
    if (!started) {
        abandonStart(moviePath, oldTitle);
        return;
    }
    // Only memory holds these frames until they are saved: closing asks first.
    if (moviePath.empty()) SetModifiedFlag();
    ui().Beep();
    m_recording = 1;
    // Its window shows that it records, not the frame it held before.
    UpdateAllViews(nullptr);
    LogPrintf("recording %i frames, skip %i, %ix%i at (%i,%i) into %s\n", m_frameCount, m_skip, rect.Width(),
              rect.Height(), rect.left, rect.top, moviePath.empty() ? "memory" : moviePath.c_str());
}

void CDynaRecDoc::abandonStart(const std::string& moviePath, const std::string& title, bool tell) {
    LogPrintf("recording did not start%s%s\n", moviePath.empty() ? "" : ": ", moviePath.c_str());
    if (m_movie) m_movie->closeAll();
    // The names go, and the empty start of the movie with them; nobody else's file.
    m_discClaim.release();
    m_moviePath.clear();
    m_recording = 0;
    SetTitle(title);
    UpdateAllViews(nullptr);
    if (tell) ui().MessageBox("failed to start recording!", MB_OK | MB_ICONEXCLAMATION);
}

void CDynaRecDoc::StopRecording() {
    if (m_movie && m_recording) {
        ILiveView* liveView = registrationsOf(*this).liveView;
        ZBasicfgDoc* live = liveDocument(liveView);
        if (live != nullptr) {
            const double fps = live->grabber().fgGetCaptureFps();
            if (usableFps(fps)) {
                setFps(fps);
            } else {
                LogPrintf("capture rate %f refused, %f kept\n", fps, m_fps);
            }
        }
        m_movie->stopCapture();
        m_recording = 0;
        if (live != nullptr) {
            live->AppendCaptureInfo(m_notes, m_captureTime);
            if (live->grabber().fgGetFlickerless()) liveView->FlickerlessOn();
        }
        // Kept in the notes, which the file keeps: said again whenever it is opened.
        if (const int64_t lost = m_movie->droppedFrames(); lost > 0) m_notes += LostFramesNote(lost);
        m_movie->firstFrame();
        UpdateCurrentImage();
        SetTitle(LoadStringText(IDS_RECORDED_SEQUENCE));
        // Saved when the frames went to a file, whatever the switch says by now.
        const bool onDisc = !m_moviePath.empty();
        const int mode = m_movie->mode();
        const int cut = m_movie->recordError();
        if (onDisc && (mode == MOVIE_FILE || mode == MOVIE_AVI)) {
            UseMovieFile();
            const std::string stem = PathWithoutExtension(m_moviePath);
            // File/Save goes on saving there.
            const bool saved = OnSaveDocument(stem + ".dvt");
            // The movie stays either way; an unsaved document's name goes.
            m_discClaim.keep();
            if (saved) SetPathName(stem + ".dvt", false);
            SetTitle(stem + ".dvt");
            if (cut != 0) tellCutShort(cut, saved ? stem + ".dvt" : std::string());
        } else if (onDisc && cut != 0) {
            // Not one whole frame reached the disc: an empty movie would only mislead.
            m_discClaim.release();
            tellCutShort(cut, std::string());
            m_moviePath.clear();
        } else if (onDisc) {
            m_discClaim.keep();
            LogPrintf("recorded movie %s cannot be read back\n", m_moviePath.c_str());
            ui().MessageBox(FormatString1("The recorded movie %1 cannot be read back.", m_moviePath),
                            MB_OK | MB_ICONEXCLAMATION);
        }
        ui().Beep();
        // The live window came to the front for the recording; now the sequence does.
        ActivateFirstView();
        TellLostFrames(GetPathName().empty() ? GetTitle() : GetPathName());
    }
    UpdateAllViews(nullptr);
}

void CDynaRecDoc::tellCutShort(int error, const std::string& savedAs) {
    const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
    std::string text = full ? "The recording was cut short by a full disc."
                            : "The recording was cut short: the movie could not be written (" +
                                  std::string(std::strerror(error)) + ").";
    const int frames = m_movie ? m_movie->frameCount() : 0;
    if (frames == 0)
        text += "\nNo frame was recorded.";
    else if (!savedAs.empty())
        text += "\nThe " + std::to_string(frames) + " frames recorded before it are kept in " + savedAs + ".";
    else
        text += "\nThe " + std::to_string(frames) + " frames recorded before it are kept in " + m_moviePath +
                "; the video document could not be saved beside it.";
    LogPrintf("%s\n", text.c_str());
    ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CDynaRecDoc::OnImageSequenceSettings() {
    // Taking new settings empties the document: a running recording ends (and is saved) first.
    if (m_recording) StopRecording();
    SequenceSettings present;
    present.frames = m_frameCount;
    present.skip = m_skip;
    SequenceSettings s = present;
    loadSettings(sequenceSettingsTable(), s, present);

    CImageSequenceDlg dlg;
    dlg.m_frames = m_frameCount;
    dlg.m_skip = m_skip;
    dlg.m_loop = s.loop != 0;
    RecordSettings& record = userSettingsOf(*this).record;
    dlg.m_direct2disc = record.direct2disc != 0;
    dlg.m_folder = record.recorddir;
    dlg.m_baseName = record.basename;
    dlg.m_source = recordingRect(liveDocument(registrationsOf(*this).liveView));
    dlg.m_frameRate = m_fps < 2147483647.0 ? int32_t(m_fps) : 2147483647;
    dlg.computeDuration();
    if (ui().DoModal(dlg) != IDOK) return;
    if (dlg.validate()) return;
    if (!SaveModified()) return;
    DeleteContents();

    m_frameCount = dlg.m_frames;
    m_skip = dlg.m_skip;
    record.direct2disc = dlg.m_direct2disc ? 1 : 0;
    record.recorddir = dlg.m_folder;
    record.basename = dlg.m_baseName;
    SetModifiedFlag();
    s.frames = m_frameCount;
    s.skip = m_skip;
    s.loop = dlg.m_loop ? 1 : 0;
    saveSettings(sequenceSettingsTable(), s);
    saveSettingRows(recordSettingsTable(), record,
                    {&RecordSettings::direct2disc, &RecordSettings::recorddir, &RecordSettings::basename});
    if (m_movie) m_movie->setContinuous(dlg.m_loop);
    if (IShellFrame* frame = shellFrame()) frame->SyncRecordBar(true);
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// ZZcytoDoc

IMPLEMENT_DYNCREATE(ZZcytoDoc, CDynaRecDoc)

ZZcytoDoc::ZZcytoDoc() : CDynaRecDoc(*RUNTIME_CLASS(ZZcytoDoc)) {
    m_frameCount = 150;
}

ZZcytoDoc::~ZZcytoDoc() = default;

bool ZZcytoDoc::OnNewDocument() {
    // Claimed here, not as it is made: its template hands it the context only after that.
    if (!m_recordingClaim.take(registrationsOf(*this).recordingDoc, this)) {
        LogPrintf("a recording document exists already\n");
        return false;
    }
    return CDynaRecDoc::OnNewDocument();
}

void ZZcytoDoc::OnCloseDocument() {
    CytoRangeSettings range;
    range.first = m_firstSelected;
    range.last = m_lastSelected;
    saveSettings(cytoRangeSettingsTable(), range);
    CDynaRecDoc::OnCloseDocument();
}
