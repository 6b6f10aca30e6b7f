/*
 * Implements the video document: a movie of frames (CZZMovie) with its selection, offsets,
 * flying-spot values, frame rate and notes, built on the image document ZBasicDoc. A ".dvt"
 * document is read by Serialize, which refuses damaged archives by throwing. OnOpenDocument then
 * finds and opens the movie it names. An AVI opened or imported goes through readAvi and adoptAvi.
 * Saving writes the selected movie range first, then the results table, then the ".dvt".
 * m_currentImage always points into the movie's current frame, so it is cleared before the movie
 * is replaced, closed or destroyed. Two settings rows (temporary folder, compressed output) are
 * shared with the display settings and the global theTempFolder.
 */
#include "video/DynaCapDoc.h"

#include <cmath>
#include <limits>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Frame.h"
#include "platform/framework/ProgressWindow.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/Devices.h"
#include "shell/DisplaySettings.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "video/DynaCapDlgs.h"
#include "video/LostFrames.h"

// Shared by every video document. Each constructor clears it, LoadTempFolder fills it from the
// settings, and Serialize stores it in the archive.
std::string theTempFolder;

namespace {

constexpr unsigned IDS_CANNOT_FIND_MOVIE = 11014;
constexpr const char* kNotAMovie = "The file %1 is not a movie: the video cannot be opened.";
// Imports of at least this many frames show their frame check in a progress window.
constexpr int kCheckShownFrom = 500;
constexpr const char* kVideoNotOpened = " The video cannot be opened.";
constexpr const char* kMovieIsTheDocument =
    "The video names itself (%1) as its movie: the video cannot be opened.";
constexpr unsigned IDS_MOVIE_FILTER = 11059;
constexpr const char* kDynamicSection = "Dynamic settings";
// Always written as the fields-per-second code. On load it gives 2 * 0.5 = 1 fps, which the stored
// frame rate of version 6 and later then replaces.
constexpr int32_t kFieldsPerSecondCode = 2;

// Rows of the settings file: tempdir in section "directories", compressoutput in "Dynamic
// settings".
constexpr SettingEntry<DynaCapSettings> kDynaCapSettings[] = {
    {"directories", "tempdir", &DynaCapSettings::tempdir},
    {kDynamicSection, "compressoutput", &DynaCapSettings::compressoutput},
};

// What the program holds now.
DynaCapSettings programValues(const DisplaySettings& display) {
    return {theTempFolder, display.compressVideoOutput ? 1 : 0};
}

// What the file holds; a missing key keeps the program's value.
DynaCapSettings storedValues(const DisplaySettings& display) {
    const DynaCapSettings current = programValues(display);
    DynaCapSettings s = current;
    // current serves both as the starting value and as the fallback for keys the file lacks.
    loadSettings(dynaCapSettingsTable(), s, current);
    return s;
}

bool readable(const std::string& path) {
    // An empty path is never readable, and neither is anything but a regular file.
    return !path.empty() && IsRegularFile(path);
}

// Only the loading half of Serialize uses this. The exception aborts the read, so no partly filled
// document is kept.
[[noreturn]] void refuse(const std::string& why) {
    LogPrintf("video document refused: %s\n", why.c_str());
    throw CArchiveException(CArchiveException::generic, "This video document is damaged: " + why);
}

// The message for an AVI file a movie could not read: the file and why.
std::string aviRefusal(const std::string& path, const std::string& why) {
    return FormatString1("Could not read the AVI file %1: ", path) + why + ".";
}

// Frame numbers as runs ("3, 7-12, 20"), at most the first kShown runs, the rest counted.
std::string frameRuns(const std::vector<int>& frames, size_t kShown) {
    std::string text;
    size_t runs = 0, rest = 0;
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1)
            ++j;
        if (runs < kShown) {
            text += (runs ? ", " : "") + std::to_string(frames[i]);
            if (j > i) text += "-" + std::to_string(frames[j]);
        } else {
            rest += j - i + 1;
        }
        ++runs;
        i = j + 1;
    }
    if (rest) text += " and " + std::to_string(rest) + " more";
    return text;
}

// The AVI file opened as movie; none, with a log line and the message in refusal, when it
// cannot be read.
std::unique_ptr<CZZMovie> readAvi(const std::string& path, std::unique_ptr<CZZMovie> movie,
                                  std::string* refusal) {
    LogPrintf("importing avi file=%s\n", path.c_str());
    // On success the same movie object is handed back; on failure it is dropped here and nullptr
    // returned.
    if (movie->open(path.c_str())) return movie;
    LogPrintf("avi %s cannot be read: %s\n", path.c_str(), movie->aviFailure().c_str());
    *refusal = aviRefusal(path, movie->aviFailure());
    return nullptr;
}

std::optional<std::string> chooseFile(const char* filter) {
    FileDialogSpec spec;
    spec.filter = filter;
    // An open dialog, so there is no overwrite question.
    spec.overwritePrompt = false;
    return ui().OpenFile(spec);
}

} // namespace

bool usableFps(double fps) {
    // The third test keeps the millisecond interval within int32. For example, fps 1e-7 gives 1e10
    // ms and is refused. NaN and infinity fail isfinite.
    return std::isfinite(fps) && fps > 0.0 && 1000.0 / fps <= double(std::numeric_limits<int32_t>::max());
}

std::optional<std::string> CVideoPropertiesDlg::validate() const {
    if (!usableFps(m_fps)) return "The frame rate must be a number above 0.";
    if (m_rate <= 0 || m_scale <= 0) return "The avi rate and scale must both be above 0.";
    return std::nullopt;
}

IMPLEMENT_DYNCREATE(CDynaCapDoc, ZBasicDoc)

BEGIN_MESSAGE_MAP(CDynaCapDoc, ZBasicDoc)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_FILE_IMPORT_AVI, OnImportAvi)
ON_COMMAND(ID_EDIT_PROPERTIES, OnProperties)
ON_COMMAND(ID_EDIT_SELECT_IMAGES, OnSelectImages)
ON_COMMAND(ID_SETTINGS_PLAYBACK_SKIP, OnPlaybackInterval)
ON_COMMAND(ID_SETTINGS_DIRECTORIES, OnDirectories)
ON_COMMAND(ID_SETTINGS_COMPRESS_VIDEO, OnCompressOutput)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_COMPRESS_VIDEO, OnUpdateCompressOutput)
ON_COMMAND(ID_SETTINGS_CALCULATE_VELOCITIES, OnCalculateVelocities)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_CALCULATE_VELOCITIES, OnUpdateCalculateVelocities)
ON_UPDATE_COMMAND_UI(ID_STEP_BACK, OnUpdateStep)
ON_UPDATE_COMMAND_UI(ID_STEP_FORWARD, OnUpdateStep)
ON_COMMAND(ID_EXPORT_AVI, OnExportAvi)
ON_COMMAND(ID_EXPORT_UNCOMPRESSED_AVI, OnExportUncompressedAvi)
ON_COMMAND(ID_AMC_SETTINGS, OnAmcSettings)
ON_COMMAND(ID_AMC_WITHOUT_DISPLAY, OnAmcWithoutDisplay)
ON_COMMAND(ID_RESET_OFFSETS, OnResetOffsets)
ON_COMMAND(ID_EXPORT_OFFSETS, OnExportOffsets)
ON_COMMAND(ID_CORRELATE, OnCorrelate)
ON_COMMAND(ID_AMC_REGIONS_CORRELATION, OnAmcRegionsCorrelation)
ON_COMMAND(ID_WIDTH_VS_TIME, OnWidthVsTime)
ON_UPDATE_COMMAND_UI(ID_WIDTH_VS_TIME, OnUpdateWidthVsTime)
ON_COMMAND(ID_CALCULATE_CBV, OnCalculateCbv)
ON_UPDATE_COMMAND_UI(ID_CALCULATE_CBV, OnUpdateCalculateCbv)
// Sequence processing: the Edit commands that change pixels reach every frame of the range
// (the image document's pixel steps on one picture are not made here).
ON_COMMAND_FAMILY(m_sequenceCommands)
// Import of a movie file, which a document the camera fills lacks
ON_OPTIONAL_COMMAND_FAMILY(m_movieImportCommands.get())
END_MESSAGE_MAP()

SettingsTable<DynaCapSettings> dynaCapSettingsTable() {
    return kDynaCapSettings;
}

namespace {
// Registers the table under its name during static initialisation.
const SettingsRegistrar kRegistered("dynaCapSettingsTable", dynaCapSettingsTable);
} // namespace

CDynaCapDoc::CDynaCapDoc() : CDynaCapDoc(*RUNTIME_CLASS(CDynaCapDoc)) {}

CDynaCapDoc::CDynaCapDoc(const CRuntimeClass& type) : ZBasicDoc(type) {
    // Clearing here makes the next LoadTempFolder read the settings file again, not reuse another
    // document's value.
    theTempFolder.clear(); // the next LoadTempFolder reads the settings again
    // Only document classes registered for this family get movie import commands; for others the
    // pointer stays null and the optional family adds nothing.
    if (hasCommandFamily(type.m_lpszClassName, CommandFamily::MovieImportCommands))
        m_movieImportCommands = std::make_unique<MovieImportCommands>(*this);
}

void CDynaCapDoc::OnContextSet() {
    ZBasicDoc::OnContextSet();
    // The stored compress switch replaces the program's value each time the document gets its
    // context.
    displayOf(*this).compressVideoOutput = storedValues(displayOf(*this)).compressoutput != 0;
    IMovieCamera* camera = devicesOf(*this).movieCamera();
    // 1 only when a camera exists and reports itself as interlaced; with no camera it is 0.
    m_interlaced = camera != nullptr && !camera->fgIsNonInterlaced() ? 1 : 0;
}

CDynaCapDoc::~CDynaCapDoc() {
    // The image document must never see a frame of the movie as its own.
    m_currentImage = nullptr;
    // m_currentImage is cleared first because it points into the movie being destroyed.
    m_movie.reset();
}

bool CDynaCapDoc::HasFrames() const {
    return m_movie != nullptr && m_movie->mode() != MOVIE_CLOSED && m_movie->frameCount() > 0;
}

void CDynaCapDoc::RecountFrames() {
    const CZZimage* shown = GetImage();
    const int interlace = shown != nullptr ? shown->interlace() : 0;
    // Interlace 1 or 2 counts half the movie's frames: 100 movie frames with interlace 1 give 50.
    m_frameCount = interlace == 1 || interlace == 2 ? m_movie->frameCount() / 2 : m_movie->frameCount();
}

// ---------------------------------------------------------------------------
// Life cycle

bool CDynaCapDoc::OnNewDocument() {
    if (!ZBasicDoc::OnNewDocument()) return false;
    m_amc.loadSettings();
    // The AMC settings must be loaded before the default region is set from them.
    SetDefaultAmcRegion(nullptr);
    m_movie = NewMovie();
    m_currentImage = nullptr;
    return true;
}

void CDynaCapDoc::DeleteContents() {
    m_currentImage = nullptr;
    // The movie object is kept, only its files closed, so a later open reuses it.
    if (m_movie) m_movie->closeAll();
    m_offsets.clear();
    ZBasicDoc::DeleteContents();
}

void CDynaCapDoc::OnCloseDocument() {
    m_fcfRun.reset();
    m_progress.reset();
    m_currentImage = nullptr;
    // Closed without a save that names them, the passes' working copies are of no use.
    if (m_movie) m_movie->removeWorkingCopies();
    ZBasicDoc::OnCloseDocument();
}

void CDynaCapDoc::SetPathName(const std::string& path, bool addToMRU) {
    if (!isAviPath(path)) {
        ZBasicDoc::SetPathName(path, addToMRU);
        return;
    }
    // Saved as that ".dvt"; until then the list offers the AVI that was opened.
    ZBasicDoc::SetPathName(path + ".dvt", false);
    SetTitle(path + ".dvt");
    if (addToMRU) AfxAddToRecentFiles(path);
}

bool CDynaCapDoc::OnOpenDocument(const std::string& path) {
    if (isAviPath(path)) {
        std::string refusal;
        if (ImportAvi(path, &refusal)) return true;
        // An empty document in place of the movie would only hide that nothing was read.
        ui().MessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!ZBasicDoc::OnOpenDocument(path)) return false;

    // A document that names no movie counts as opened.
    bool opened = m_moviePath.empty();
    if (!opened) {
        std::string found;
        if (readable(m_moviePath)) {
            found = m_moviePath;
        } else {
            // A movie moved with its document lies beside it under its own name.
            std::string name, folder;
            GetNameAfterLast(m_moviePath, name, '\\'); // either separator
            GetDirectoryPart(path, folder);
            const std::string beside = folder + name;
            LogPrintf("movie %s not found; looking for %s\n", m_moviePath.c_str(), beside.c_str());
            if (readable(beside)) {
                found = beside;
                m_moviePath = beside;
            } else if (!m_quiet) {
                ui().MessageBox(FormatString1(LoadStringText(IDS_CANNOT_FIND_MOVIE), m_moviePath),
                                MB_OK | MB_ICONEXCLAMATION);
                std::string chosen = m_moviePath;
                if (PromptForFile(path.c_str(), &chosen, false, IDS_MOVIE_FILTER)) found = chosen;
            } else {
                LogPrintf("movie %s of %s not found\n", m_moviePath.c_str(), path.c_str());
            }
        }
        if (!found.empty()) {
            // The document's own bytes would read as a movie of archive data.
            const bool itself = IsSameFile(found, path);
            // OpenMovie is never tried on the document's own file.
            opened = !itself && OpenMovie(found) != 0;
            if (!opened) {
                // An AVI failure quotes the movie's own reason. Otherwise the message says the
                // file is the document itself or is not a movie.
                const bool avi = !itself && m_movie && isAviPath(found);
                const std::string why = avi ? aviRefusal(found, m_movie->aviFailure()) + kVideoNotOpened
                                            : FormatString1(itself ? kMovieIsTheDocument : kNotAMovie, found);
                LogPrintf("%s (%s)\n", why.c_str(), path.c_str());
                // In quiet mode the failure is only logged.
                if (!m_quiet) ui().MessageBox(why, MB_OK | MB_ICONEXCLAMATION);
            }
        }
    }
    // A refused video has said why; its table would only open beside nothing, after
    // closing the one in use.
    if (!opened) return false;
    // The results table opens only after the movie did.
    if (!m_resultsPath.empty()) resultTablesOf(*this).OpenMeasurementResults(m_resultsPath.c_str());
    TellLostFrames(path);
    return true;
}

// With besides set, the lost-frames text is joined with "; " to whatever the status bar already
// says. Otherwise it reads "name: " followed by after and the lost text.
void CDynaCapDoc::TellLostFrames(const std::string& name, const std::string& after, bool besides) const {
    const std::string lost = LostFramesText(m_notes);
    if (lost.empty()) return;
    LogPrintf("video %s: %s%s\n", name.c_str(), after.c_str(), lost.c_str());
    CMDIFrameWnd* frame = AfxGetMainWnd();
    if (frame == nullptr) return;
    const std::string said = besides ? frame->GetMessageText() : std::string();
    frame->SetMessageText((said.empty() ? name + ": " : said + "; ") + after + lost);
}

// True only when the movie already reads from that exact path as a file or AVI and the clamped
// selection runs from 0 to frameCount. Saving then has nothing to rewrite.
bool CDynaCapDoc::movieAlreadyAt(const std::string& path) const {
    if (!m_movie || path != m_movie->path()) return false;
    if (m_movie->mode() != MOVIE_FILE && m_movie->mode() != MOVIE_AVI) return false;
    int first = m_firstSelected, last = m_lastSelected;
    m_movie->clampRange(&first, &last);
    return first == 0 && last == m_movie->frameCount();
}

bool CDynaCapDoc::OnSaveDocument(const std::string& path) {
    ResultTables& tables = resultTablesOf(*this);
    DisplaySettings& display = displayOf(*this);
    const std::string stem = PathWithoutExtension(path);
    const std::string oldMoviePath = m_moviePath;
    if (HasFrames()) {
        // With no movie yet named, one is made from the document's stem: compressed output gives
        // ".z.avi", otherwise ".mve".
        if (m_moviePath.empty()) m_moviePath = stem + (display.compressVideoOutput ? ".z.avi" : ".mve");
        const std::string target = m_moviePath;
        if (!movieAlreadyAt(target) && SaveMovieRange(target) == 0) {
            LogPrintf("video save %s: movie %s not written\n", path.c_str(), m_moviePath.c_str());
            // The previous name is restored, so a failed save leaves the document naming the movie
            // it had.
            m_moviePath = oldMoviePath;
            if (!m_quiet)
                ui().MessageBox(
                    FormatString1("Could not write the movie file %1. The video was not saved.", target),
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    m_imageNeedsWriting = 0;
    if (tables.measurementResults != nullptr) {
        m_resultsPath = stem + ".rst";
        // Beside the video, filed with it whatever examination the table was filed under.
        tables.measurementResults->SaveAsCompanionOf(*this, m_resultsPath);
    }
    SetTitle(stem + ".dvt");
    // The document is always written under stem + ".dvt", whatever extension the chosen path had.
    if (!ZBasicDoc::OnSaveDocument(stem + ".dvt")) return false;
    // The document on disc names its movie: a working copy it names stays.
    if (m_movie) m_movie->keepFile(m_moviePath);
    return true;
}

void CDynaCapDoc::OnFileSaveAs() {
    // Asked only when the whole sequence is selected (both ends -1) and the movie has a file. "No"
    // clears the name, so OnSaveDocument writes a new movie under the new stem.
    if (m_movie && !m_movie->path().empty() && m_firstSelected == -1 && m_lastSelected == -1) {
        const int answer = ui().MessageBox(
            m_movie->path() + " yes = keep link to this movie file, no = make a copy with new name.",
            MB_YESNO);
        if (answer == IDNO) m_moviePath.clear();
    }
    CDocument::OnFileSaveAs();
}

// ---------------------------------------------------------------------------
// The archive

void CDynaCapDoc::Serialize(CArchive& ar) {
    ZBasicDoc::Serialize(ar);
    if (ar.IsStoring()) {
        // The storing order here must match the loading order below, field for field.
        ar << kVideoVersion << m_frameCount << m_skip << m_interlaced << m_moviePath;
        ar << int32_t(userSettingsOf(*this).record.direct2disc) << theTempFolder;
        ar << kFieldsPerSecondCode << m_resultsPath;
        const std::vector<MovieFrameRecord> none;
        const std::vector<MovieFrameRecord>& records = m_movie ? m_movie->frameRecords() : none;
        // Both the count and the byte size are written; loading refuses them unless bytes equals
        // count times the record size.
        ar << uint32_t(records.size()) << uint32_t(records.size() * sizeof(MovieFrameRecord));
        for (const MovieFrameRecord& r : records)
            ar << r.fieldnumber << r.interlace << r.originx << r.originy;
        ar << int32_t(m_flyingSpot.size());
        for (double v : m_flyingSpot)
            ar << v;
        ar << m_fps;
        ar.WriteCount(uint32_t(m_offsets.size()));
        for (const CPoint& p : m_offsets)
            ar << p.x << p.y;
        return;
    }

    // Version 0, or any version newer than this code writes, is refused before anything else is
    // read.
    uint32_t version = 0;
    ar >> version;
    if (version == 0 || version > kVideoVersion)
        refuse("unknown video block version " + std::to_string(version));
    int32_t direct2disc = 0;
    std::string tempFolder;
    ar >> m_frameCount >> m_skip >> m_interlaced >> m_moviePath >> direct2disc >> tempFolder;
    // The flying spot keeps one value per frame, so a count it could not save is no count of a movie.
    if (m_frameCount < 0 || m_frameCount > kMaxFlyingSpot) refuse(std::to_string(m_frameCount) + " frames");
    // Archives older than version 2 hold no code, so 50 fields a second is assumed.
    int32_t code = 50; // version 1 counted fields at 50 a second
    if (version > 1) ar >> code;
    LogPrintf("fieldspersec=%i ", code);
    // 59 stands for 29.97 fps; any other code is halved, so 50 gives 25 fps and 60 gives 30.
    double fps = code == 59 ? 29.97002997002997 : code * 0.5;
    if (version > 2) ar >> m_resultsPath;
    if (version > 3) {
        uint32_t n = 0, bytes = 0;
        ar >> n >> bytes;
        // The byte count sizes nothing: it must describe exactly the n records, which the file must hold.
        if (uint64_t(bytes) != uint64_t(n) * sizeof(MovieFrameRecord))
            refuse(std::to_string(n) + " frame records in " + std::to_string(bytes) + " bytes");
        if (n > kMaxFrameRecords) refuse(std::to_string(n) + " frame records");
        // The archive is checked for all n records before createhdrs sizes anything.
        ar.require(bytes);
        if (!m_movie) m_movie = NewMovie();
        if (n > 0 && !m_movie->createhdrs(int(n)))
            refuse("no memory for " + std::to_string(n) + " frame records");
        std::vector<MovieFrameRecord>& records = m_movie->frameRecords();
        // With n = 0, any records left from before are dropped; otherwise the loop reads exactly
        // the records createhdrs sized.
        if (n == 0) records.clear();
        for (MovieFrameRecord& r : records)
            ar >> r.fieldnumber >> r.interlace >> r.originx >> r.originy;
    }
    // Cleared for every version, so older archives load with no flying-spot values.
    m_flyingSpot.clear();
    if (version > 4) {
        int32_t m = 0;
        ar >> m;
        if (m < 0 || m > kMaxFlyingSpot) refuse(std::to_string(m) + " flying-spot values");
        ar.require(uint64_t(m) * sizeof(double));
        m_flyingSpot.resize(size_t(m));
        for (double& v : m_flyingSpot)
            ar >> v;
    }
    // From version 6 the stored rate replaces the one derived from the code; either is checked
    // before setFps.
    if (version > 5) ar >> fps;
    LogPrintf("fps=%f\n", fps);
    if (!usableFps(fps)) refuse("frame rate " + std::to_string(fps));
    setFps(fps);
    const uint32_t count = ar.ReadCount();
    // Eight bytes per offset, two coordinates each, are required before the vector is resized.
    ar.require(uint64_t(count) * 8);
    m_offsets.resize(count);
    for (CPoint& p : m_offsets)
        ar >> p.x >> p.y;
}

// ---------------------------------------------------------------------------
// Movie and frames

void CDynaCapDoc::UpdateCurrentImage() {
    if (!m_movie) return;
    m_currentImage = m_movie->currentImage();
    // The dust mask is reloaded and applied to every frame made current, not only the first.
    if (userSettingsOf(*this).useDustMask) {
        LoadDustMask();
        ApplyDustMask();
    }
}

int CDynaCapDoc::OpenMovie(const std::string& path) {
    if (!m_movie) m_movie = NewMovie();
    // Cleared before open, so a failed open leaves no pointer into the old frame. Returns 1 on
    // success, 0 on failure.
    m_currentImage = nullptr;
    if (!m_movie->open(path.c_str())) return 0;
    UseMovieFile();
    m_movie->firstFrame();
    UpdateCurrentImage();
    return 1;
}

int CDynaCapDoc::SaveMovieRange(const std::string& path) {
    if (!m_movie) return 0;
    const bool ok = m_movie->save(path.c_str(), m_firstSelected, m_lastSelected);
    // The document switches to the movie file and refreshes its frame even when the save failed;
    // only success adds a note.
    UseMovieFile();
    UpdateCurrentImage();
    if (ok)
        m_notes += "images " + std::to_string(m_firstSelected) + " to " + std::to_string(m_lastSelected) +
                   " saved as " + m_moviePath + "\r\n";
    UpdateAllViews(nullptr);
    return ok ? 1 : 0;
}

void CDynaCapDoc::ResetOffsets(int32_t x, int32_t y) {
    for (CPoint& p : m_offsets)
        p = CPoint(x, y);
}

void CDynaCapDoc::LoadTempFolder() {
    theTempFolder = storedValues(displayOf(*this)).tempdir;
    // An empty folder sends the user to choose one, and that choice is saved.
    if (theTempFolder.empty()) OnDirectories();
}

std::unique_ptr<CZZMovie> CDynaCapDoc::NewMovie() {
    auto movie = std::make_unique<CZZMovie>();
    DisplaySettings& display = displayOf(*this);
    // The movie is given the addresses of the display's fields, so later changes to them reach it.
    movie->setColourWeights(&display.colourWeights);
    movie->setCompressedOutput(&display.compressVideoOutput);
    return movie;
}

bool CDynaCapDoc::ReleaseMovie(const std::string& next) {
    // Only a modified document with frames asks; false means the user cancelled.
    if (IsModified() && HasFrames() && !SaveModified()) return false;
    // Answered: what the user did not save is given up, the file read next excepted.
    if (m_movie) m_movie->removeWorkingCopies(next);
    return true;
}

bool CDynaCapDoc::ImportAvi(const std::string& path, std::string* refusal) {
    std::string ignored;
    // Callers may pass no refusal, and the message then goes nowhere.
    std::unique_ptr<CZZMovie> movie = readAvi(path, NewMovie(), refusal ? refusal : &ignored);
    if (!movie) return false;
    adoptAvi(std::move(movie));
    return true;
}

void CDynaCapDoc::adoptAvi(std::unique_ptr<CZZMovie> movie) {
    m_currentImage = nullptr;
    // The movie it replaces goes, and with it the working copies no save kept; not the
    // file the new movie reads.
    if (m_movie) m_movie->removeWorkingCopies(movie->path());
    m_movie = std::move(movie);
    // Offsets from the previous movie do not apply to the new one.
    ResetOffsets(0, 0);
    LoadSettings();
    SetModifiedFlag();
    m_interlaced = 0;
    m_frameCount = m_movie->frameCount();
    // For example, 30000/1001 gives 29.97. A zero denominator gives infinity, which usableFps
    // refuses, so the previous rate is kept.
    const double fps = double(m_movie->rateNumerator()) / double(m_movie->rateDenominator());
    if (usableFps(fps))
        setFps(fps);
    else
        LogPrintf("avi %s: rate %i/%i refused, %f kept\n", m_movie->path().c_str(), m_movie->rateNumerator(),
                  m_movie->rateDenominator(), m_fps);
    UseMovieFile();
    m_captureSource = "imported avi";
    m_notes += m_moviePath + " imported\r\n";
    // Damaged frames would otherwise show a neighbour or a patched picture unannounced.
    // A long file takes seconds: its check shows how far it got and may be stopped.
    CProgressWindow progress;
    if (m_movie->frameCount() >= kCheckShownFrom) progress.Open("Checking the frames of the AVI file");
    const std::vector<int> bad = m_movie->undecodableAviFrames([&](int done, int total) {
        // Under 500 frames the callback always returns true without touching the window. Otherwise
        // it returns the negation of what progress.Message returns.
        return m_movie->frameCount() < kCheckShownFrom || !progress.Message("frame %d of %d", done, total);
    });
    progress.Close();
    // The first frame is shown only after the check has run over the whole file.
    m_movie->firstFrame();
    UpdateCurrentImage();
    UpdateAllViews(nullptr);
    // A file cut short or with part of its index gone opens with the frames it holds: the
    // user hears how many, in the same message as the frames that could not be decoded.
    const std::string& notice = m_movie->aviNotice();
    std::string told;
    if (!notice.empty()) {
        LogPrintf("avi %s %s\n", m_moviePath.c_str(), notice.c_str());
        told = FormatString1("The AVI file %1 ", m_moviePath) + notice + ".";
    }
    if (!bad.empty()) {
        LogPrintf("avi %s: %zu of %i frames could not be decoded: %s\n", m_moviePath.c_str(), bad.size(),
                  m_movie->frameCount(), frameRuns(bad, bad.size()).c_str());
        // The notice and the undecodable frames share one message; the log gets every run, the box
        // only the first 12.
        told +=
            (told.empty() ? FormatString1("Some frames of the AVI file %1 could not be decoded", m_moviePath)
                          : std::string(" Some of its frames could not be decoded")) +
            " (" + std::to_string(bad.size()) + " of " + std::to_string(m_movie->frameCount()) +
            "): " + frameRuns(bad, 12) + ". They show a neighbouring frame or a damaged picture.";
    }
    if (!told.empty() && !m_quiet) ui().MessageBox(told, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------
// Image-document operations

int32_t CDynaCapDoc::AddDimensionPoint(int32_t index, const CPoint* pt) {
    // A point added to list 7 labels its existing item with the movie's current frame before the
    // base class adds the point.
    if (GetCurrentListIndex() == 7 && m_movie) {
        if (index >= 0 && index < CurrentList().GetCount())
            CurrentList().GetAt(index)->label = std::to_string(m_movie->currentFrame());
    }
    return ZBasicDoc::AddDimensionPoint(index, pt);
}

void CDynaCapDoc::SetPalette(int32_t index) {
    if (m_movie) {
        UpdateCurrentImage();
        // The palette is set on the current frame just refreshed, and its index is kept for the
        // document.
        if (m_currentImage != nullptr)
            m_paletteIndex = m_currentImage->setpalette(index, displayOf(*this).displayContrast);
    }
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Commands

void CDynaCapDoc::OnImportMve() {
    const std::optional<std::string> chosen = chooseFile("Movies (*.mve)|*.mve|All files (*.*)|*.*||");
    if (!chosen) return;
    // The chosen file is passed along so removing working copies cannot delete it.
    if (!ReleaseMovie(*chosen)) {
        LogPrintf("import of %s cancelled: %s kept\n", chosen->c_str(), GetTitle().c_str());
        return;
    }
    m_moviePath = *chosen;
    ResetOffsets(0, 0);
    // A failed open is reported, but the source is still marked and the views updated.
    if (OpenMovie(m_moviePath) == 0) {
        LogPrintf("import of %s failed\n", m_moviePath.c_str());
        ui().MessageBox(FormatString1("Could not read the movie file %1.", m_moviePath),
                        MB_OK | MB_ICONEXCLAMATION);
    }
    m_captureSource = "imported";
    UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnImportAvi() {
    const std::optional<std::string> chosen = chooseFile("Movies (*.avi)|*.avi|All files (*.*)|*.*||");
    if (!chosen) return;
    std::string refusal;
    // The AVI is read before the user is asked to save, so an unreadable file leaves the document
    // untouched.
    std::unique_ptr<CZZMovie> movie = readAvi(*chosen, NewMovie(), &refusal);
    if (!movie) {
        ui().MessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The window becomes the AVI's document: changes not saved are offered for saving
    // first, as when it closes; Cancel keeps it as it is.
    if (!SaveModified()) {
        LogPrintf("import of %s cancelled: %s kept\n", chosen->c_str(), GetTitle().c_str());
        return;
    }
    adoptAvi(std::move(movie));
    SetPathName(*chosen, true); // named as an AVI opened from the File menu: path.avi.dvt
}

void CDynaCapDoc::OnProperties() {
    if (!m_movie) return;
    CVideoPropertiesDlg dlg;
    dlg.m_moviePath = m_moviePath;
    dlg.m_fps = m_fps;
    dlg.m_rate = m_movie->rateNumerator();
    dlg.m_scale = m_movie->rateDenominator();
    if (ui().DoModal(dlg) != IDOK) return;
    // Only a rate every later division survives reaches the document.
    if (dlg.validate()) return;
    m_moviePath = dlg.m_moviePath;
    setFps(dlg.m_fps);
    m_movie->setRate(dlg.m_rate, dlg.m_scale);
    SetModifiedFlag();
}

void CDynaCapDoc::OnSelectImages() {
    CSelectImagesDlg dlg;
    dlg.m_first = m_firstSelected;
    dlg.m_last = m_lastSelected;
    if (ui().DoModal(dlg) != IDOK) return;
    // SelectFrames receives the values as typed; -1 selects the whole sequence, as the dialog
    // notes.
    SelectFrames(dlg.m_first, dlg.m_last);
}

void CDynaCapDoc::OnPlaybackInterval() {
    CPlaybackDlg dlg;
    dlg.m_interval = m_frameInterval;
    if (ui().DoModal(dlg) != IDOK) return;
    m_frameInterval = dlg.m_interval;
}

void CDynaCapDoc::OnDirectories() {
    BrowseForFolder("Select Temporary work folder", &theTempFolder);
    // Only the tempdir row is written, leaving the compress row in the file as it was.
    saveSettingRows(dynaCapSettingsTable(), programValues(displayOf(*this)), {&DynaCapSettings::tempdir});
}

void CDynaCapDoc::OnCompressOutput() {
    DisplaySettings& display = displayOf(*this);
    display.compressVideoOutput = !display.compressVideoOutput;
    saveSettingRows(dynaCapSettingsTable(), programValues(display), {&DynaCapSettings::compressoutput});
}

void CDynaCapDoc::OnUpdateCompressOutput(CCmdUI* cmd) {
    cmd->SetCheck(displayOf(*this).compressVideoOutput ? 1 : 0);
}

void CDynaCapDoc::OnCalculateVelocities() {
    // Any value other than 1 turns on.
    m_calculateVelocities = m_calculateVelocities == 1 ? 0 : 1;
}

void CDynaCapDoc::OnUpdateCalculateVelocities(CCmdUI* cmd) {
    cmd->SetCheck(m_calculateVelocities == 1 ? 1 : 0);
}

void CDynaCapDoc::OnUpdateStep(CCmdUI* cmd) {
    if (!m_movie) return;
    const int mode = m_movie->mode();
    // Stepping is enabled only for movies in memory, in a file or in an AVI. Without a movie the
    // command is left as it was.
    cmd->Enable(mode == MOVIE_MEMORY || mode == MOVIE_FILE || mode == MOVIE_AVI);
}
