#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/FocusMeasureDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <unistd.h>
#include <variant>

#include "imagecore/DisplayPalettes.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/MagTable.h"
#include "imagedoc/RoiOrWholeDlg.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Log.h"
#include "platform/base/NameClaim.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Archive.h"
#include "platform/framework/ArchiveStream.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "shell/DisplaySettings.h"
#include "shell/DocumentOpeners.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/UnattendedUi.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

constexpr unsigned IDS_COULD_NOT_LOAD_IMAGE = 11005;
constexpr unsigned IDS_ERROR_SAVING_IMAGE = 11006;
constexpr unsigned IDS_CANNOT_FIND_IMAGE = 11014;
constexpr unsigned IDS_IMAGE_FILTER = 11037;

// Coordinates come from files; moving them wraps as their 32 bits do instead of overflowing.
int32_t wrapAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t wrapNegate(int32_t a) {
    return int32_t(0u - uint32_t(a));
}

// right - left of a rectangle read from a file, saturated.
int32_t extent(int32_t from, int32_t to) {
    const int64_t d = int64_t(to) - from;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : int32_t(d);
}

std::string folderOf(const std::string& path) {
    std::string folder;
    GetDirectoryPart(path, folder);
    return folder;
}

// How the document records an image file: by its bare name when it lies in the
// document's folder, else by its full path.
std::string imagePathFor(const std::string& file, const std::string& documentPath) {
    std::string name;
    GetNameAfterLast(file, name);
    return folderOf(file) == folderOf(documentPath) ? name : file;
}

bool readable(const std::string& path) {
    return IsRegularFile(path) && ::access(path.c_str(), R_OK) == 0;
}

// The image path that an image document on disk records; empty when it records none or
// the file is no image document that can be read.
std::string storedImagePath(const std::string& file) {
    if (!IsRegularFile(file)) return {};
    CFileStream in;
    if (!in.open(file, CFileStream::modeRead)) return {};
    try {
        CArchive ar(in, CArchive::load);
        uint32_t version = 0;
        CPoint point;
        CRect rect;
        int32_t flag = 0;
        double mag = 0;
        std::string text;
        ar >> version;
        if (version == 0 || version > ZBasicDoc::kArchiveVersion) return {};
        ar >> point >> flag >> mag >> mag >> flag >> text; // target .. user units
        ar >> point >> rect >> rect >> text;               // origin, ROI, circle, image path
        return text;
    } catch (const CArchiveException&) {
        return {};
    }
}

// Whether two names lead to one file: the same full path, or the same file on disk.
bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (AfxFullPath(a) == AfxFullPath(b)) return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// The file a recorded image path leads to from the document at documentPath.
std::string pictureBeside(const std::string& imagePath, const std::string& documentPath) {
    std::string name;
    GetNameAfterLast(imagePath, name);
    return name == imagePath ? folderOf(documentPath) + name : imagePath;
}

// The ROI question; nullopt when the user cancels.
std::optional<bool> askCropToRoi() {
    CRoiOrWholeDlg dlg;
    if (ui().DoModal(dlg) != IDOK) return std::nullopt;
    return dlg.choice == CRoiOrWholeDlg::regionOfInterest;
}

// Whether Export and Import work on the ROI: asked only when there is one.
std::optional<bool> askUseRoi(const CRect& roi) {
    if (roi.IsRectEmpty()) return false;
    return askCropToRoi();
}

constexpr const char* kListNames[ZBasicDoc::kListCount] = {"",        "amber", "fcd", "Nailfold", "NN",
                                                           "Voronoi", "Krogh", "amc", "Dustmask"};

} // namespace

IMPLEMENT_DYNCREATE(ZBasicDoc, CdbDocument)

BEGIN_MESSAGE_MAP(ZBasicDoc, CdbDocument)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_FILE_EXPORT, OnFileExport)
ON_COMMAND(ID_SETTINGS_FOCUS_MEASUREMENT, OnFocusMeasurementSettings)
// Calibration, units, crosshair, grid, notes, list commands and the dust mask
ON_COMMAND(ID_SETTINGS_CALIBRATE, OnCalibrate)
ON_COMMAND(ID_SETTINGS_MAGNIFICATION, OnMagnification)
ON_COMMAND(ID_SETTINGS_UNITS, OnUnits)
ON_COMMAND(ID_VIEW_SHOW_CROSSHAIR, OnShowCrosshair)
ON_UPDATE_COMMAND_UI(ID_VIEW_SHOW_CROSSHAIR, OnUpdateShowCrosshair)
ON_COMMAND(ID_VIEW_GRID, OnViewGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateViewGrid)
ON_COMMAND(ID_SETTINGS_GRID, OnGridSettings)
ON_COMMAND(ID_EDIT_NOTES, OnEditNotes)
ON_COMMAND(ID_EDIT_CLEAR_DIMENSIONS, OnClearDimensions)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_DIMENSIONS, OnUpdateClearDimensions)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_DIMENSIONS, OnUpdateIndicatorDimensions)
ON_COMMAND(ID_FILE_IMPORT_DIMENSIONS, OnImportDimensions)
ON_COMMAND(ID_HIDE_DIMENSIONS, OnHideDimensions)
ON_UPDATE_COMMAND_UI(ID_HIDE_DIMENSIONS, OnUpdateHideDimensions)
ON_COMMAND(ID_EDIT_TRIM_TO_ROI, OnTrimToRoi)
ON_UPDATE_COMMAND_UI(ID_EDIT_TRIM_TO_ROI, OnUpdateTrimToRoi)
ON_COMMAND(ID_EDIT_USE_DUST_MASK, OnUseDustMask)
ON_UPDATE_COMMAND_UI(ID_EDIT_USE_DUST_MASK, OnUpdateUseDustMask)
ON_COMMAND(ID_EDIT_LOAD_DUST_MASK, OnLoadDustMask)
ON_COMMAND(ID_EDIT_SAVE_DUST_MASK, OnSaveDustMask)
// capillary finding and the measurement row
ON_COMMAND(ID_EDIT_FIND_CAPILLARIES, OnEditFindCapillaries)
ON_COMMAND(ID_EDIT_THRESHOLD_CAPILLARIES, OnEditThresholdCapillaries)
ON_COMMAND(ID_EDIT_THRESHOLD_PREPROCESS, OnEditThresholdPreprocess)
ON_COMMAND(ID_APEX_FILTER, OnApexFilter)
ON_COMMAND(ID_SETTINGS_PROCESSING, OnProcessingParameters)
ON_COMMAND(ID_AVERAGE_OF_SELECTION, OnImageMeasurements)
// Voronoi analysis
ON_COMMAND(ID_VORONOI, OnVoronoi)
ON_UPDATE_COMMAND_UI(ID_VORONOI, OnUpdateVoronoi)
// The pixel steps on the one picture, which a frame sequence runs its own of; the filters
// and undo every image document shares; the display palettes, zero as black, automatic
// contrast and levels, colour weights
ON_OPTIONAL_COMMAND_FAMILY(m_pixelStepCommands.get())
ON_COMMAND_FAMILY(m_processingCommands)
ON_COMMAND_FAMILY(m_displayCommands)
// Bin, Import and the other commands of a still image, which a document of frames lacks
ON_OPTIONAL_COMMAND_FAMILY(m_stillImageCommands.get())
END_MESSAGE_MAP()

void ZBasicDoc::OnFocusMeasurementSettings() {
    runFocusMeasureDialog(userSettingsOf(*this).focus);
}

void ZBasicDoc::SetPalette(int32_t index) {
    // The image takes -1 for "as it is", so the step below palette 0 wraps here.
    if (index < 0) index = kDisplayPalettes - 1;
    if (index >= kDisplayPalettes) index = 0;
    if (CZZimage* image = GetImage())
        m_paletteIndex = image->setpalette(index, displayOf(*this).displayContrast);
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

const char* ZBasicDoc::ListName(int32_t i) {
    return i >= 0 && i < kListCount ? kListNames[i] : "";
}

ZBasicDoc::ZBasicDoc() : ZBasicDoc(*RUNTIME_CLASS(ZBasicDoc)) {}

ZBasicDoc::ZBasicDoc(const CRuntimeClass& type) : m_undoImage(std::make_unique<CZZimage>()) {
    const char* name = type.m_lpszClassName;
    if (hasCommandFamily(name, CommandFamily::PixelStepCommands))
        m_pixelStepCommands = std::make_unique<PixelStepCommands>(*this);
    if (hasCommandFamily(name, CommandFamily::StillImageCommands))
        m_stillImageCommands = std::make_unique<StillImageCommands>(*this);
}

ZBasicDoc::~ZBasicDoc() = default;

// ---------------------------------------------------------------------------
// Settings

void ZBasicDoc::LoadSettings() {
    m_roi.SetRectEmpty();
    m_circularRoi.SetRectEmpty();
    m_origin = CPoint(0, 0);
    m_currentList = 0;
    RestoreWorkingDirectory();

    const ImageDocSettings present{m_target.x, m_target.y, m_showTarget, calibrated, userunits};
    ImageDocSettings doc = present;
    loadSettings(imageDocSettingsTable(), doc, present);
    m_target = CPoint(doc.targetx, doc.targety);
    m_showTarget = doc.showtarget;
    calibrated = doc.calibrated;
    userunits = doc.userunits;
    unsigned date = unsigned(magdate);
    LoadDefaultMag(&magx, &magy, &magname, &date);
    magdate = int32_t(date);

    // Style, units, shown and colour keep what the document holds when their keys are missing.
    GridSettings grid = gridSettings();
    grid.gridspacing = GridSettings{}.gridspacing;
    grid.userfile.clear();
    const GridSettings gridDefaults = grid;
    loadSettings(gridSettingsTable(), grid, gridDefaults);
    setGridSettings(grid);
    LoadChalkleyGrid();

    UserSettings& user = userSettingsOf(*this);
    CapillaryFindArgs finder = capillaryFindDocumentDefaults();
    finder.method = user.capillaryFind.method;
    loadSettings(capillaryFindSettingsTable(), user.capillaryFind, finder);

    static_assert(std::size(kDimListWidth) == kListCount);
    DimListSettings lists;
    lists.width0 = List(0).width;
    lists.colour0 = List(0).colour;
    const DimListSettings listDefaults = lists;
    loadSettings(dimListSettingsTable(), lists, listDefaults);
    for (int32_t i = 0; i < kListCount; ++i) {
        if (kDimListWidth[i] == nullptr) continue;
        List(i).width = lists.*kDimListWidth[i];
        List(i).colour = lists.*kDimListColour[i];
    }
    // The movement-correction list has no section: it shares the dust mask's colour key.
    List(7).width = 1;
    List(7).colour =
        readSetting(theProfile, "dimlistD", "colour", SettingRule::plain, unsigned(kMovementListColour));

    const TortuositySettings tortuosity = user.tortuosity;
    loadSettings(tortuositySettingsTable(), user.tortuosity, tortuosity);
    const FocusSwitch focus = user.focus;
    loadSettings(focusSwitchTable(), user.focus, focus);
}

// ---------------------------------------------------------------------------
// Life cycle

bool ZBasicDoc::OnNewDocument() {
    if (!CdbDocument::OnNewDocument()) return false;
    LoadSettings();
    return true;
}

void ZBasicDoc::DeleteContents() {
    ClearDimensionLists();
    m_image.reset();
    SetImagePath("");
    m_imageNeedsWriting = 0;
    m_captureTime = 0;
    m_notes.clear();
    FreeGridMetafile();
    CdbDocument::DeleteContents();
}

void ZBasicDoc::SetTitle(const std::string& title) {
    CdbDocument::SetTitle(title);
}

void ZBasicDoc::SetImagePath(const std::string& name) {
    m_imagePath = name;
    SetTitle(GetTitle());
}

CZZimage* ZBasicDoc::GetImage() {
    return m_image.get();
}

CSize ZBasicDoc::ImageSize() {
    const CZZimage* image = GetImage();
    return image ? CSize(image->width(), image->frameheight()) : CSize(0, 0);
}

std::vector<std::string> ZBasicDoc::ImageCandidates(const std::string& documentPath) const {
    std::vector<std::string> out;
    if (m_imagePath.empty()) return out;
    std::string name;
    GetNameAfterLast(m_imagePath, name);
    const std::string beside = folderOf(documentPath) + name;
    // A path written on Windows names a folder of that system; only its file name is of use here.
    const bool windowsPath =
        m_imagePath.find('\\') != std::string::npos || (m_imagePath.size() > 1 && m_imagePath[1] == ':');
    const std::string stored = windowsPath ? std::string() : m_imagePath;
    // A bare name belongs beside the document; the current folder may hold another
    // examination's file of that name. A full path was chosen on purpose and comes first.
    if (name == m_imagePath) {
        out.push_back(beside);
        if (stored != beside) out.push_back(stored);
    } else {
        if (!stored.empty()) out.push_back(stored);
        if (stored != beside && !name.empty()) out.push_back(beside);
    }
    return out;
}

bool ZBasicDoc::OnOpenDocument(const std::string& path) {
    LogPrintf("opendoc:%s\n", path.c_str());
    LoadSettings();
    if (!CdbDocument::OnOpenDocument(path)) return false;
    SaveWorkingDirectory(path.c_str());
    if (m_imagePath.empty()) return true;

    std::string candidate;
    for (const std::string& c : ImageCandidates(path)) {
        if (readable(c)) {
            candidate = c;
            break;
        }
    }
    // A document whose pixels cannot be had is not opened, and keeps nothing of the file.
    auto fail = [this] {
        DeleteContents();
        return false;
    };
    if (candidate.empty()) {
        LogPrintf("image file %s of %s not found\n", m_imagePath.c_str(), path.c_str());
        if (m_quiet) return fail();
        const std::string missing = FormatString1(LoadStringText(IDS_CANNOT_FIND_IMAGE), m_imagePath);
        // Nobody is there to point at another place: the missing file is said, not asked for.
        if (UnattendedUi::active()) {
            ui().MessageBox(missing.substr(0, missing.find('\n')), MB_OK | MB_ICONEXCLAMATION);
            return fail();
        }
        ui().MessageBox(missing);
        candidate = m_imagePath;
        if (!PromptForFile(path.c_str(), &candidate, true, IDS_IMAGE_FILTER)) return fail();
    }
    if (!LoadImage(candidate, nullptr)) return fail();
    SetImagePath(imagePathFor(candidate, path));
    return true;
}

bool ZBasicDoc::OnSaveDocument(const std::string& path) {
    std::string fullPath = path;
    const std::string& recorddir = userSettingsOf(*this).record.recorddir;
    if (folderOf(path).empty() && !recorddir.empty()) {
        std::string dir = recorddir;
        if (dir.back() != '/' && dir.back() != '\\') dir += '/';
        fullPath = LocalPathFrom(dir) + path;
    }
    LogPrintf("basicdoc saving %s as %s\n", path.c_str(), fullPath.c_str());
    // A document that has lost its pixels (a failed load, say) would replace the record of
    // an image with an empty one: its name, capture time and notes would be gone.
    if (GetImage() == nullptr && m_imagePath.empty()) {
        const std::string stored = storedImagePath(fullPath);
        if (!stored.empty()) {
            LogPrintf("%s not saved: this document has no image and the file names the image %s\n",
                      fullPath.c_str(), stored.c_str());
            if (!m_quiet)
                ui().MessageBox(fullPath + " holds the image " + stored +
                                    ".\nThis window has no image and is not saved over it.",
                                MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    SaveWorkingDirectory(fullPath.c_str());

    m_croppedOnSave = 0;
    CZZimage* image = GetImage();
    const std::string oldImagePath = m_imagePath;
    bool wroteImage = false;
    CRect crop;
    const CPoint oldOrigin = m_imageOrigin;
    const int32_t oldImageOriginX = image ? image->originX() : 0;
    const int32_t oldImageOriginY = image ? image->originY() : 0;
    if (pixelsToWrite()) {
        const std::string imageFile = imageFileFor(fullPath);
        if (!mayWritePicture(imageFile, fullPath)) return false;
        bool cropToRoi = false;
        if (!m_roi.IsRectEmpty() && !m_saveWholeImage) {
            if (m_quiet) {
                cropToRoi = true;
            } else {
                const std::optional<bool> answer = askCropToRoi();
                if (!answer) return false;
                cropToRoi = *answer;
            }
        }
        if (cropToRoi) {
            // The part of the ROI that holds pixels; a ROI beside the image crops nothing.
            const CRect bounds(image->originX(), image->frameoriginy(),
                               wrapAdd(image->originX(), image->width()),
                               wrapAdd(image->frameoriginy(), image->frameheight()));
            CRect roi = m_roi;
            roi.NormalizeRect();
            if (!crop.IntersectRect(roi, bounds)) crop.SetRectEmpty();
        }
        // Without the pixels on disk the archive would name a file that does not hold them.
        if (!SaveImage(imageFile, crop.IsRectEmpty() ? nullptr : &crop)) return false;
        wroteImage = true;
        m_imageNeedsWriting = 0;
        std::string name;
        GetNameAfterLast(imageFile, name);
        SetImagePath(name);
        if (!crop.IsRectEmpty()) {
            OffsetOverlays(wrapNegate(crop.left), wrapNegate(crop.top));
            image->setOrigin(0, 0);
            m_imageOrigin = CPoint(0, 0);
            m_croppedOnSave = 1;
        }
    }
    if (CdbDocument::OnSaveDocument(fullPath)) return true;

    // The archive was not written: the document stays as it was, its pixels still to be written.
    if (m_croppedOnSave) {
        OffsetOverlays(crop.left, crop.top);
        image->setOrigin(oldImageOriginX, oldImageOriginY);
        m_imageOrigin = oldOrigin;
        m_croppedOnSave = 0;
    }
    if (wroteImage) {
        m_imageNeedsWriting = 1;
        SetImagePath(oldImagePath);
    }
    return false;
}

std::string ZBasicDoc::imageFileExtension(const CZZimage& image) {
    ImageFileSettings type;
    loadSettings(imageFileSettingsTable(), type);
    std::string ext = image.colourMode() == ZZ_BAYER ? ".zzg" : type.imagetype;
    if (!ext.empty() && ext[0] != '.') ext.insert(0, ".");
    return ext;
}

std::string ZBasicDoc::pictureOwner(const std::string& imageFile, const std::string& fullPath) {
    // A name this process claimed for the save is the save's to fill.
    if (NameClaim::heldHere(imageFile)) return {};
    // The image documents open now: still images, the live image, and this one's kind.
    std::vector<CDocument*> open;
    const DocumentOpeners& openers = openersOf(*this);
    for (const CDocTemplate* t : {openers.imageTemplate, openers.frozenVideoTemplate, m_pDocTemplate})
        if (t != nullptr)
            for (CDocument* d : t->documents())
                if (std::find(open.begin(), open.end(), d) == open.end()) open.push_back(d);
    for (CDocument* doc : open) {
        auto* other = dynamic_cast<ZBasicDoc*>(doc);
        if (other == nullptr || other == this || other->m_imagePath.empty() || other->GetPathName().empty())
            continue;
        if (sameFile(pictureBeside(other->m_imagePath, other->GetPathName()), imageFile))
            return other->GetPathName();
    }
    if (!IsRegularFile(imageFile)) return {};
    // The picture this document shows, or the one of the document file the save replaces.
    if (!m_imagePath.empty() && !GetPathName().empty() &&
        sameFile(pictureBeside(m_imagePath, GetPathName()), imageFile))
        return {};
    const std::string replaced = storedImagePath(fullPath);
    if (!replaced.empty() && sameFile(pictureBeside(replaced, fullPath), imageFile)) return {};
    return "another document";
}

bool ZBasicDoc::mayWritePicture(const std::string& imageFile, const std::string& fullPath) {
    const std::string owner = pictureOwner(imageFile, fullPath);
    if (owner.empty()) return true;
    std::string name;
    GetNameAfterLast(imageFile, name);
    const std::string question = "The picture " + name + " belongs to " + owner + ".\nSaving " + fullPath +
                                 " would replace it. Replace it?";
    if (!m_quiet && ui().MessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        LogPrintf("%s replaces the picture %s of %s\n", fullPath.c_str(), imageFile.c_str(), owner.c_str());
        return true;
    }
    LogPrintf("%s not saved: its picture %s belongs to %s\n", fullPath.c_str(), imageFile.c_str(),
              owner.c_str());
    return false;
}

bool ZBasicDoc::pixelsToWrite() {
    // An image without pixels has nothing to write.
    const CZZimage* image = GetImage();
    return image != nullptr && image->hasPixels() && (m_imageNeedsWriting || !m_roi.IsRectEmpty());
}

std::string ZBasicDoc::imageFileFor(const std::string& fullPath) {
    const CZZimage* image = GetImage();
    return PathWithoutExtension(fullPath) + (image != nullptr ? imageFileExtension(*image) : std::string());
}

bool ZBasicDoc::SaveProcessed(const WriteCheck& mayWrite, std::string* why) {
    const std::string path = GetPathName();
    auto refuse = [&](const std::string& text) {
        LogPrintf("%s not saved: %s\n", path.c_str(), text.c_str());
        if (why != nullptr) *why = text;
        return false;
    };
    if (path.empty()) return refuse("the document has no file");
    std::string problem;
    if (!mayWrite(path, &problem)) return refuse("the file " + problem);
    if (pixelsToWrite()) {
        const std::string imageFile = imageFileFor(path);
        if (!mayWrite(imageFile, &problem)) {
            std::string name;
            GetNameAfterLast(imageFile, name);
            return refuse("its image file " + name + " " + problem);
        }
    }
    // The original frame stays whole, and nobody is asked; the user's choice is back after
    // the save, however it ends. The files checked are the files replaced: a link put at
    // either name since the check is replaced, never written through.
    struct ForThisSave {
        int32_t& flag;
        const int32_t kept;
        bool& links;
        ForThisSave(int32_t& f, bool& l) : flag(f), kept(f), links(l) { flag = 1, links = true; }
        ~ForThisSave() { flag = kept, links = false; }
        ForThisSave(const ForThisSave&) = delete;
        ForThisSave& operator=(const ForThisSave&) = delete;
    } forThisSave(m_saveWholeImage, m_replaceLinks);
    return OnSaveDocument(path);
}

void ZBasicDoc::OnFileSave() {
    m_croppedOnSave = 0;
    CdbDocument::OnFileSave();
    if (!m_croppedOnSave) return;
    // The picture in memory is still whole: show what the file now holds.
    const std::string path = GetPathName();
    DeleteContents();
    OnOpenDocument(path);
    SetPathName(path, true);
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnFileSaveAs() {
    m_imageNeedsWriting = 1; // the new name gets its own image file
    m_croppedOnSave = 0;
    CdbDocument::OnFileSaveAs();
    if (!m_croppedOnSave) return;
    DeleteContents();
    OnOpenDocument(GetPathName());
    UpdateAllViews(nullptr);
}

bool ZBasicDoc::OpenImageByName(const char* stem) {
    if (stem == nullptr || m_pDocTemplate == nullptr) return false;
    const std::vector<std::string> extensions = m_pDocTemplate->extensions();
    if (extensions.empty()) return false;
    const std::string path = std::string(stem) + extensions.front();
    // The window shows the next image in place of this one: unsaved work is offered
    // for saving first, as when the window closes.
    if (!SaveModified()) {
        LogPrintf("image document: %s not loaded, the changes to %s were kept\n", path.c_str(),
                  GetPathName().empty() ? GetTitle().c_str() : GetPathName().c_str());
        return false;
    }
    const std::string previous = GetPathName();
    const int32_t quiet = m_quiet;
    m_quiet = 1;
    DeleteContents();
    const bool ok = OnOpenDocument(path);
    if (ok) {
        SetPathName(path, true);
    } else if (!previous.empty()) {
        // The window goes back to the file it showed; left empty under that name, a save
        // would write an image-less document over it.
        LogPrintf("image document: %s not loaded, %s shown again\n", path.c_str(), previous.c_str());
        DeleteContents();
        if (!OnOpenDocument(previous)) {
            LogPrintf("image document: %s cannot be read again either; the window keeps no file\n",
                      previous.c_str());
            SetPathName(std::string());
            if (m_pDocTemplate != nullptr) m_pDocTemplate->SetDefaultTitle(this);
        }
    }
    UpdateAllViews(nullptr);
    m_quiet = quiet;
    return ok;
}

// ---------------------------------------------------------------------------
// The image file

// The text of the string table, then which file and what stopped the load.
std::string ZBasicDoc::LoadFailureText(const std::string& path, const std::string& why) {
    return LoadStringText(IDS_COULD_NOT_LOAD_IMAGE) + " " + path + (why.empty() ? "" : "\n" + why);
}

bool ZBasicDoc::LoadImage(const std::string& path, const CRect* rect) {
    DisplaySettings& display = displayOf(*this);
    ISettingsStore* settings = settingsStoreOf(*this);
    ColourWeights& weights = display.colourWeights;
    if (settings != nullptr) settings->LoadColourWeights(weights);
    m_imageNeedsWriting = 1;
    LogPrintf("loadimage:%s\n", path.c_str());
    bool ok = false;
    std::string why;
    if (rect == nullptr || rect->IsRectEmpty()) {
        const bool created = m_image == nullptr;
        if (created) m_image = std::make_unique<CZZimage>();
        m_image->setTagChar('L');
        ok = m_image->load(path, 0, 0, 0, 0, weights);
        if (ok)
            m_imageNeedsWriting = 0;
        else
            why = m_image->fileError();
        if (!ok && created) m_image.reset();
    } else {
        LogPrintf("ROI\n");
        ok = m_image != nullptr && m_image->load(path, rect->left, rect->top, extent(rect->left, rect->right),
                                                 extent(rect->top, rect->bottom), weights);
        if (!ok && m_image != nullptr) why = m_image->fileError();
        SetModifiedFlag();
    }
    if (!ok) {
        LogPrintf("loadimage %s failed: %s\n", path.c_str(), why.c_str());
        if (!m_quiet) ui().MessageBox(LoadFailureText(path, why), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // What the menu's check marks say is what the window shows; an index from a damaged
    // file becomes the one the image took.
    const DisplayContrast& contrast = displayOf(*this).displayContrast;
    m_paletteIndex = m_image->setpalette(m_paletteIndex, contrast);
    m_image->setzeroblack(m_zeroAsBlack, contrast);
    m_image->setOrigin(m_imageOrigin.x, m_image->originY());
    m_image->setframeoriginy(m_imageOrigin.y);
    // The optics' dust is repaired in every picture as it arrives, without undo or note.
    if (userSettingsOf(*this).useDustMask) {
        LoadDustMask();
        ApplyDustMask();
    }
    return true;
}

bool ZBasicDoc::SaveImage(const std::string& path, const CRect* rect) {
    CZZimage* image = GetImage();
    if (image == nullptr) return false;
    LogPrintf("saveimage:%s\n", path.c_str());
    // A bitmap keeps the colours the window shows.
    const DisplayContrast& contrast = displayOf(*this).displayContrast;
    const bool ok = rect != nullptr && !rect->IsRectEmpty()
                        ? image->save(path, rect->left, rect->top, extent(rect->left, rect->right),
                                      extent(rect->top, rect->bottom), contrast, !m_replaceLinks)
                        : image->save(path, 0, 0, 0, 0, contrast, !m_replaceLinks);
    // The text of the string table, then what stopped the save.
    if (!ok && !m_quiet)
        ui().MessageBox(LoadStringText(IDS_ERROR_SAVING_IMAGE) +
                        (image->fileError().empty() ? std::string() : "\n" + image->fileError()));
    return ok;
}

bool ZBasicDoc::PromptForFile(const char* documentPath, std::string* path, bool setAsImagePath,
                              unsigned filterId) {
    if (path == nullptr) return false;
    FileDialogSpec spec;
    spec.filter = LoadStringText(filterId);
    spec.overwritePrompt = false;
    if (!path->empty()) GetNameAfterLast(*path, spec.initialPath);
    const std::optional<std::string> chosen = ui().OpenFile(spec);
    if (!chosen) return false;
    *path = *chosen;
    if (setAsImagePath) SetImagePath(imagePathFor(*chosen, documentPath ? documentPath : ""));
    return true;
}

void ZBasicDoc::OnFileExport() {
    const std::optional<bool> answer = askUseRoi(m_roi);
    if (!answer) return;
    const bool useRoi = *answer;
    FileDialogSpec spec;
    spec.filter = LoadStringText(IDS_IMAGE_FILTER);
    spec.defaultExt = "bmp";
    spec.overwritePrompt = true;
    const std::optional<std::string> chosen = ui().SaveFile(spec);
    if (!chosen) return;
    SaveImage(*chosen, useRoi ? &m_roi : nullptr);
}

void ZBasicDoc::OnFileImport() {
    const std::optional<bool> answer = askUseRoi(m_roi);
    if (!answer) return;
    const bool useRoi = *answer;
    std::string path;
    if (!PromptForFile(GetPathName().c_str(), &path, !useRoi, IDS_IMAGE_FILTER)) return;
    m_captureTime = int32_t(std::time(nullptr));
    SetModifiedFlag();
    LoadImage(path, useRoi ? &m_roi : nullptr);
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Target

void ZBasicDoc::SetTarget(const CPoint* pt) {
    if (pt == nullptr) return;
    m_target = *pt;
    ImageDocSettings values;
    values.targetx = m_target.x;
    values.targety = m_target.y;
    saveSettingRows(imageDocSettingsTable(), values,
                    {&ImageDocSettings::targetx, &ImageDocSettings::targety});
    SetModifiedFlag();
}

void ZBasicDoc::SetShowTarget(bool show) {
    m_showTarget = show ? 1 : 0;
    ImageDocSettings values;
    values.showtarget = m_showTarget;
    saveSettingRows(imageDocSettingsTable(), values, {&ImageDocSettings::showtarget});
    UpdateAllViews(nullptr);
}

void ZBasicDoc::ClearDimensionLists() {
    for (CDimList& list : m_dimLists)
        list.RemoveAll();
    m_currentList = 0;
}

void ZBasicDoc::ActivateFirstView() {
    if (m_viewList.empty()) return;
    if (CFrameWnd* frame = m_viewList.front()->GetParentFrame()) frame->ActivateFrame();
}
