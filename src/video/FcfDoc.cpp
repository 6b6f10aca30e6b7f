/*
 * Implements the FCF document. A new document takes its threshold and gain from the shared
 * settings. Files are the image archive followed by a versioned block, with the raw planes written
 * to a separate file. AllocPlanes sizes the planes from the image and must run before any
 * computation. Recompute can first take an automatic threshold from the threshold plane's
 * histogram, then computes FCF and shows it. Commands write threshold and gain back to the
 * settings, and mark the document modified only when what the file keeps has changed.
 */
#include "video/FcfDoc.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "shell/res/commands.h"
#include "video/FcfDlgs.h"

namespace {

// Threshold and gain lie in section "fcf" and the frames text in "FCF"; each row binds one key to
// one field of FcfSettings.
constexpr SettingEntry<FcfSettings> kFcfSettings[] = {
    {"fcf", "threshold", &FcfSettings::threshold},
    {"fcf", "gain", &FcfSettings::gain},
    {"FCF", "frames", &FcfSettings::frames},
};

// The columns of the FCF results table, added by OnAverageOfSelection when it opens the table for
// the first time.
constexpr ResultColumnDesc kFcfColumns[fcfdoc::kResultColumns] = {
    {0, 1, "filename", 20, 0, 0}, {1, 1, "units", 6, 0, 0},    {2, 1, "width", 8, 7, 2},
    {3, 1, "height", 8, 7, 2},    {4, 1, "area", 10, 7, 0},    {5, 1, "FCF", 8, 7, 3},
    {6, 1, "FCD (%)", 8, 7, 3},   {7, 1, "flux", 8, 7, 3},     {8, 1, "conc", 8, 7, 3},
    {9, 1, "threshold", 8, 7, 1}, {10, 1, "rms av.", 8, 7, 3}, {11, 1, "rms area", 9, 8, 3},
};

std::string planesNotWritten(const std::string& path, const std::string& why) {
    return "Could not write the FCF planes file " + path + " (" + why + "). The FCF document was not saved.";
}

// The planes are renamed into place after the document: a target that no rename can
// replace must stop the save before the document is written.
bool replaceable(const std::string& path) {
    // A target that stat cannot find counts as replaceable, since the rename then creates it; a
    // directory or any other non-regular file does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Why an FCF document that opened holds no image.
std::string whyNoImage(const std::string& path, const std::string& imagePath) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size == 0) return "the file is empty";
    if (imagePath.empty()) return "it names no image file, and its planes take their size from that image";
    return "its image file " + imagePath + " holds no picture";
}

FcfSettings storedFcfSettings() {
    FcfSettings s;
    loadSettings(fcfSettingsTable(), s);
    return s;
}

// A threshold or gain that is no number would make every comparison with it false (an FCF
// that ignores the threshold) and be written on into the shared settings.
void takeFinite(double value, double* into, const char* what) {
    // A value that is not finite is only logged, and the field keeps its previous value: a stored
    // gain of inf leaves m_gain at 64.
    if (std::isfinite(value)) {
        *into = value;
        return;
    }
    LogPrintf("fcf: %s %f is no number; %f kept\n", what, value, *into);
}

// What the file keeps of the computation (the automatic switches are the session's): a
// command that leaves it as it was has nothing to save.
struct SavedComputation {
    uint8_t useConc;
    double threshold;
    double gain;
    bool operator==(const SavedComputation&) const = default;
};

SavedComputation savedComputation(const fcfdoc& doc) {
    return {doc.m_useConc, doc.m_threshold, doc.m_gain};
}

// Any id other than the three named ones, ID_VIEW_FCF included, selects the FCF plane.
int32_t planeOfCommand(unsigned id) {
    switch (id) {
    case ID_VIEW_FLUX:
        return kPlaneFlux;
    case ID_VIEW_CONC:
        return kPlaneConc;
    case ID_VIEW_MASK:
        return kPlaneMask;
    default:
        return kPlaneFcf;
    }
}

} // namespace

SettingsTable<FcfSettings> fcfSettingsTable() {
    return kFcfSettings;
}

namespace {
const SettingsRegistrar kRegistered("fcfSettingsTable", fcfSettingsTable);
} // namespace

IMPLEMENT_DYNCREATE(fcfdoc, ZBasicDoc)

BEGIN_MESSAGE_MAP(fcfdoc, ZBasicDoc)
ON_COMMAND(ID_CONTROLS_RECALCULATE, OnRecalculate)
ON_COMMAND(ID_AVERAGE_OF_SELECTION, OnAverageOfSelection)
ON_COMMAND(ID_THRESHOLD_UP, OnThresholdUp)
ON_COMMAND(ID_THRESHOLD_DOWN, OnThresholdDown)
ON_COMMAND_RANGE(ID_VIEW_FCF, ID_VIEW_MASK, OnViewPlane)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_FCF, ID_VIEW_MASK, OnUpdateViewPlane)
ON_COMMAND(ID_SETTINGS_USE_CONC_THRESHOLD, OnUseConc)
ON_COMMAND(ID_SETTINGS_USE_MASK_THRESHOLD, OnUseMask)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_USE_CONC_THRESHOLD, OnUpdateUseConc)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_USE_MASK_THRESHOLD, OnUpdateUseMask)
END_MESSAGE_MAP()

fcfdoc::fcfdoc() : ZBasicDoc(*RUNTIME_CLASS(fcfdoc)) {}
fcfdoc::~fcfdoc() = default;

// ---------------------------------------------------------------------------
// Life cycle and files

bool fcfdoc::OnNewDocument() {
    // A stored value that is not finite leaves the member defaults 5 and 64 in place.
    const FcfSettings s = storedFcfSettings();
    takeFinite(s.threshold, &m_threshold, "settings threshold");
    takeFinite(s.gain, &m_gain, "settings gain");
    return ZBasicDoc::OnNewDocument();
}

bool fcfdoc::OnOpenDocument(const std::string& path) {
    if (!ZBasicDoc::OnOpenDocument(path)) return false;
    if (!AllocPlanes()) {
        // The planes take their size from the image: without one there is nothing to show.
        const std::string why = whyNoImage(path, m_imagePath);
        LogPrintf("fcf open %s: %s\n", path.c_str(), why.c_str());
        if (!m_quiet)
            ui().MessageBox("The FCF document " + path + " cannot be opened: " + why + ".",
                            MB_OK | MB_ICONEXCLAMATION);
        // Clears what the base open read, so a refused open leaves no half-loaded image behind.
        DeleteContents();
        return false;
    }
    // The planes are sized from the image first; m_useConc is passed because a CONC-version file
    // (1000) keeps no MASK plane.
    readRawPlanes(rawPlanesPath(path), m_planes, m_useConc != 0);
    // The FCF the document was saved with, not one from a new automatic threshold: a
    // threshold set by hand would otherwise be lost on every reopening.
    Recompute(m_autoThreshold != 0 && !m_thresholdFromFile);
    return true;
}

bool fcfdoc::OnSaveDocument(const std::string& path) {
    m_saveWholeImage = 1;
    std::optional<FileReplacement> raw;
    auto refuse = [&](const std::string& target, const std::string& why) {
        LogPrintf("fcf save %s: planes %s not written: %s\n", path.c_str(), target.c_str(), why.c_str());
        if (!m_quiet) ui().MessageBox(planesNotWritten(target, why), MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    // Incomplete planes are not written, and the save then writes only the document, leaving any
    // old planes file untouched.
    if (m_planes.complete()) {
        raw.emplace(rawPlanesPath(path));
        if (!replaceable(raw->target())) return refuse(raw->target(), "not a regular file");
        if (!raw->create() || !writeRawPlanes(*raw, m_planes)) return refuse(raw->target(), raw->error());
    }
    if (!ZBasicDoc::OnSaveDocument(path)) return false; // the temporary planes go with raw
    // A failed commit comes after the document was already written; the save still returns false
    // and tells the user.
    if (raw && !raw->commit()) return refuse(raw->target(), raw->error());
    return true;
}

void fcfdoc::DeleteContents() {
    FreePlanes();
    ZBasicDoc::DeleteContents();
}

void fcfdoc::Serialize(CArchive& ar) {
    ZBasicDoc::Serialize(ar);
    if (ar.IsStoring()) {
        // The version also records the CONC/MASK choice: m_useConc set writes 1000, clear writes
        // 1001.
        ar << (m_useConc ? kConcVersion : kMaskVersion) << m_threshold << m_gain << m_width << m_height;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // This flag is cleared before the version check, so a block with an unknown version gets an
    // automatic threshold on opening when that switch is on.
    m_thresholdFromFile = false;
    // For example, 999 or 2000 lies outside [1000, 2000): the rest of the block is not read, and
    // the current threshold, gain and size stay.
    if (version < kFirstVersion || version >= kEndVersion) {
        LogPrintf("fcf block version %i: threshold, gain and size kept\n", version);
        return;
    }
    double threshold = 0.0, gain = 0.0;
    ar >> threshold >> gain >> m_width >> m_height;
    takeFinite(threshold, &m_threshold, "file threshold");
    takeFinite(gain, &m_gain, "file gain");
    // Only a finite stored threshold counts as the one the saved FCF was made with.
    m_thresholdFromFile = std::isfinite(threshold);
    // Any version in range other than 1000 selects MASK.
    m_useConc = version == kConcVersion ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Planes

bool fcfdoc::AllocPlanes() {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) {
        FreePlanes();
        return false;
    }
    const int32_t w = image->width(), h = image->frameheight();
    // The planes are released only when the pixel count changes: 100x50 to 50x100 keeps the
    // allocation and only changes its width and height.
    if (int64_t(w) * h != int64_t(m_planes.width) * m_planes.height) m_planes.release();
    m_width = w;
    m_height = h;
    if (m_planes.complete()) {
        m_planes.width = w;
        m_planes.height = h;
    } else {
        m_planes.allocate(w, h);
    }
    return true;
}

void fcfdoc::FreePlanes() {
    m_planes.release();
    m_width = m_height = 0;
}

bool fcfdoc::SetSize(int32_t w, int32_t h) {
    CZZimage* image = GetImage();
    if (image == nullptr) return false;
    image->setsize(w, h);
    // When the size is unchanged and the planes are complete, the values are zeroed in place
    // rather than allocated again.
    if (w == m_width && h == m_height && m_planes.complete() && m_planes.width == w && m_planes.height == h) {
        m_planes.zero();
        return true;
    }
    return AllocPlanes();
}

CRect fcfdoc::Region() {
    CZZimage* image = GetImage();
    if (image == nullptr) return CRect();
    CRect r = m_roi;
    image->clipROI(&r);
    return r;
}

void fcfdoc::DisplayPlane(int32_t plane) {
    CZZimage* image = GetImage();
    const std::vector<double>* values = m_planes.plane(plane);
    if (image == nullptr || values == nullptr) return;
    // With auto gain on, the gain follows the plane's maximum inside the region, so each display
    // rescales the image.
    if (m_autoGain) m_gain = autoGainFor(planeMaximum(*values, m_planes.width, Region()), m_gain);
    if (image->fromdouble(*values, m_planes.width, m_gain)) m_imageNeedsWriting = 1;
}

void fcfdoc::Recompute() {
    Recompute(m_autoThreshold != 0);
}

void fcfdoc::Recompute(bool autoThreshold) {
    // The planes are resized to the current image first; without complete planes nothing is
    // computed and the plane on show stays.
    AllocPlanes();
    if (!m_planes.complete()) return;
    const int32_t t = thresholdPlane(m_useConc != 0);
    CZZimage* image = GetImage();
    if (autoThreshold && image != nullptr) {
        // Auto gain is forced on so the threshold plane is displayed scaled for its histogram. The
        // user's gain and switch are restored afterwards, so the automatic threshold leaves them
        // unchanged.
        const double savedGain = m_gain;
        const uint8_t savedAuto = m_autoGain;
        m_autoGain = 1;
        DisplayPlane(t);
        // A plane with nothing above 0 has no histogram to take a level from.
        uint8_t mode = 0, dark = 0, bright = 0;
        if (planeMaximum(*m_planes.plane(t), m_planes.width, Region()) > 0.0 &&
            image->autolevelsROI(m_roi, &mode, &dark, &bright, 200) >= 0)
            m_threshold = autoThresholdFrom(mode, dark, m_gain);
        m_autoGain = savedAuto;
        m_gain = savedGain;
    }
    computeFcf(m_planes, m_useConc != 0, m_threshold);
    // The FCF plane is shown and becomes the viewed plane, whichever plane was viewed before.
    DisplayPlane(kPlaneFcf);
    m_viewPlane = kPlaneFcf;
}

FcfStatistics fcfdoc::Statistics() {
    FcfStatisticsParameters p;
    p.region = Region();
    GetCalibration(&p.sx, &p.sy);
    p.threshold = m_threshold;
    return fcfStatistics(m_planes, p);
}

std::string fcfdoc::PixelStatus(CPoint p) {
    CZZimage* image = GetImage();
    const long grey = image != nullptr ? image->getframepixelchecked(p.x, p.y) : -1;
    char text[128];
    std::snprintf(text, sizeof text, "pixel=%3li gain=%f", grey, m_gain);
    return text;
}

void fcfdoc::OnAverageOfSelection() {
    ResultTables& tables = resultTablesOf(*this);
    CResultRecord record;
    record.m_text1 = GetTitle();
    record.m_text2 = GetUnits();
    CWaitCursor wait;
    record.m_values = Statistics().values();
    // The results table is opened on first use, and its columns are added only when that open
    // created it.
    if (tables.fcfResults == nullptr) {
        tables.OpenFcfResults();
        if (tables.fcfResults != nullptr) tables.fcfResults->AddColumns(kResultColumns, kFcfColumns);
    }
    if (tables.fcfResults != nullptr) tables.fcfResults->AddRow(record, *this);
}

// ---------------------------------------------------------------------------
// Commands

void fcfdoc::OnRecalculate() {
    CFcfParametersDlg dlg;
    dlg.m_threshold = m_threshold;
    dlg.m_gain = m_gain;
    dlg.m_autoThreshold = m_autoThreshold != 0;
    dlg.m_autoGain = m_autoGain != 0;
    // A cancelled dialog, or one whose values fail validation, changes nothing, but the views are
    // still updated.
    if (ui().DoModal(dlg) == IDOK && !dlg.validate()) {
        const SavedComputation before = savedComputation(*this);
        m_threshold = dlg.m_threshold;
        m_gain = dlg.m_gain;
        FcfSettings s = storedFcfSettings();
        s.threshold = m_threshold;
        s.gain = m_gain;
        // Only the threshold and gain rows are written; the stored frames text stays as it is.
        saveSettingRows(fcfSettingsTable(), s, {&FcfSettings::threshold, &FcfSettings::gain});
        m_autoGain = dlg.m_autoGain ? 1 : 0;
        m_autoThreshold = dlg.m_autoThreshold ? 1 : 0;
        Recompute();
        // Only a change of the CONC/MASK choice, the threshold or the gain marks the document
        // modified; toggling the automatic switches alone does not.
        if (savedComputation(*this) != before) SetModifiedFlag();
    }
    UpdateAllViews(nullptr);
}

void fcfdoc::stepThreshold(double delta) {
    // For example, 5.0 steps to 5.2 up or 4.8 down; the automatic threshold is then switched off,
    // so Recompute keeps the stepped value.
    m_threshold += delta;
    FcfSettings s = storedFcfSettings();
    s.threshold = m_threshold;
    saveSettingRows(fcfSettingsTable(), s, {&FcfSettings::threshold});
    m_autoThreshold = 0;
    Recompute();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void fcfdoc::OnThresholdUp() {
    stepThreshold(kThresholdStep);
}

void fcfdoc::OnThresholdDown() {
    stepThreshold(-kThresholdStep);
}

void fcfdoc::OnViewPlane(unsigned id) {
    const int32_t plane = planeOfCommand(id);
    DisplayPlane(plane);
    // m_viewPlane follows the command even when DisplayPlane showed nothing because the planes
    // were missing.
    m_viewPlane = plane;
    UpdateAllViews(nullptr);
}

void fcfdoc::OnUpdateViewPlane(CCmdUI* cmd) {
    cmd->SetCheck(m_viewPlane == planeOfCommand(cmd->m_nID) ? 1 : 0);
}

void fcfdoc::useThresholdPlane(bool conc) {
    const SavedComputation before = savedComputation(*this);
    m_useConc = conc ? 1 : 0;
    Recompute();
    // With an automatic threshold, switching the plane can also move the threshold; either change
    // marks the document modified.
    if (savedComputation(*this) != before) SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void fcfdoc::OnUseConc() {
    useThresholdPlane(true);
}

void fcfdoc::OnUseMask() {
    useThresholdPlane(false);
}

void fcfdoc::OnUpdateUseConc(CCmdUI* cmd) {
    cmd->SetCheck(m_useConc ? 1 : 0);
}

void fcfdoc::OnUpdateUseMask(CCmdUI* cmd) {
    cmd->SetCheck(m_useConc ? 0 : 1);
}
