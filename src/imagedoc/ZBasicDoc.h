#pragma once
// The image document: one still image (its pixels in an image file of their own
// beside the document), its calibration, target, region of interest, grid,
// notes and nine dimension lists, stored as a ".vt1" archive and filed under the
// current examination. It is the base of the live-video, video-sequence and FCF
// documents, whose archives start with this one.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryFinder.h"
#include "imagedoc/DimList.h"
#include "imagedoc/ImageDisplayCommands.h"
#include "imagedoc/ImageProcessingCommands.h"
#include "imagedoc/MetafileGrid.h"
#include "imagedoc/PixelStepCommands.h"
#include "imagedoc/SimpleThreshold.h"
#include "imagedoc/StillImageCommands.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/framework/Geometry.h"
#include "shell/ContextParts.h"
#include "shell/Neighbours.h"
#include "shell/ShellFrame.h"
#include "shell/dbDocument.h"

class CCmdUI;
class CDimCanvas;
struct CPixelOffsetList;

class ZBasicDoc : public CdbDocument, public IImageDocProcessing, public IImageFrom16Bit {
    DECLARE_DYNCREATE(ZBasicDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        CdbDocument::kContextParts | ContextParts{ContextPart::Openers,
                                                  ContextPart::ResultTables,
                                                  ContextPart::Registrations,
                                                  ContextPart::Display,
                                                  ContextPart::UserSettings,
                                                  ContextPart::SettingsStore,
                                                  ContextPart::CurrentExamination,
                                                  ContextPart::SubjectDatabase};
    unsigned contextParts() const override { return kContextParts.bits(); }

    // Lists 0-3 hold the user's measurements, 4-6 the Voronoi analysis, 7 the
    // movement-correction regions of video documents, 8 the dust mask.
    static constexpr int32_t kListCount = 9;
    static constexpr uint32_t kArchiveVersion = 11;
    static constexpr int32_t kDustMaskList = 8;
    // The display name of list i ("" for list 0 and out of range).
    static const char* ListName(int32_t i);

    ZBasicDoc();
    ~ZBasicDoc() override;

    // ---- framework operations
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    // Writes the image file first when it needs writing (cropped to the ROI when the
    // user asks), then the archive and the database row. A failed image write fails
    // the whole save: neither the archive nor the row is written.
    bool OnSaveDocument(const std::string& path) override;
    // OnSaveDocument to the document's own file with the save-whole-image flag set: the image
    // is written whole, never cropped, and nothing is asked. The document file and the image
    // file it writes must pass mayWrite.
    bool SaveProcessed(const WriteCheck& mayWrite, std::string* why) override;
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;
    void SetTitle(const std::string& title) override;
    void OnFileSave() override;
    void OnFileSaveAs() override;
    void OnFileExport();
    // File/Import through the StillImageCommands family: a picture file into the image.
    void OnFileImport();
    // Settings/Focus measurement settings...: the focus measure every image view shows.
    void OnFocusMeasurementSettings();

    // ---- the pixel commands and Undo are the PixelStepCommands and ImageProcessingCommands
    // families, the display commands ImageDisplayCommands
    void OnEditDuplicateImage();
    // The image into the undo image, for a step that changes nothing but the pixels.
    void KeepUndoCopy();
    // Fills (or creates) the image from 16-bit values times factor, clamped to 0-255.
    void SetImageFrom16Bit(const uint16_t* data, int32_t width, int32_t height, double factor) override;

    // ---- own virtual operations
    // Adds a point to item index of the current list; -1 for an index that is no item.
    virtual int32_t AddDimensionPoint(int32_t index, const CPoint* pt);
    // The pixels; null when there are none.
    virtual CZZimage* GetImage();
    // Repairs every dust-mask rectangle with an undo copy and a note; list 8 is hidden after.
    virtual void RemoveDustMarks();
    // The bar pattern along row y: a line in "autocal.csv" of the recording folder, the
    // span as a line dimension, the line in the notes and the Properties dialog. False,
    // with a message, for a row outside the image; nothing without an image
    // (ZBasicDoc_autocal.cpp, through CalibrationCheck).
    bool AutoCalibrationCheck(int32_t y);
    // Sets the listed pixels (a grey-level profile's line) to 255 as a processing step:
    // undo copy, note, image-needs-writing, modified, redraw (ZBasicDoc_readouts.cpp).
    // False, and nothing changes, without pixels or without a listed pixel.
    bool SetRegion(const CPixelOffsetList& pixels);
    // ---- capillary finding, density and the measurement row (ZBasicDoc_capillaries.cpp,
    // through CapillaryFinder)
    static constexpr int32_t kMaxCapillaries = CapillarySearchParameters{}.maxCount;
    // Finds the capillaries on a copy of the image within the ROI, so the pixels stay as
    // they are: circles into the current list, the density into the result text and notes.
    void RunFindCapillaries() override;
    // The same in two steps: the copy and the settings are taken now, the search of the copy
    // may run on any thread, the circles, density, modified flag and redraw follow here.
    TwoStepWork FindCapillariesInSteps() override;
    // The result text is a capillary density and the current list holds circles in the ROI
    // (the whole image without one).
    bool CapillariesMarked() override;
    // Enhances rect of image (empty: all of it) in place and marks each capillary found as
    // a circle of its area; returns how many.
    int32_t FindCapillaries(CZZimage* image, CRect rect);
    void ApexFilter(CZZimage* image);
    // The result text "density, capillary density, area, area" (count per square
    // millimetre of calibrated units), also into the notes.
    void NoteCapillaryDensity(int32_t count, int32_t width, int32_t height);
    void OnEditFindCapillaries();
    void OnEditThresholdCapillaries();
    void OnEditThresholdPreprocess();
    void OnApexFilter();
    void OnProcessingParameters();
    // One row of ROI size, grey levels and the current list's measures into the image results.
    void OnImageMeasurements();
    // The last search stopped at kMaxCapillaries.
    bool m_capillaryCapacityReached = false;

    // The Voronoi analysis of the current list's centres into lists 4-6 and the Voronoi results
    // (ZBasicDoc_voronoi.cpp, the steps of VoronoiAnalysis).
    void OnVoronoi();
    void OnUpdateVoronoi(CCmdUI* cmd);
    // Display palette 0-9 of the image (a step past either end wraps round); without an
    // image only the document is marked modified. Redraws every view.
    virtual void SetPalette(int32_t index);
    // This document becomes a copy of source (archive, overlays, notes, pixels), unsaved.
    virtual void CopyFrom(ZBasicDoc* source);

    // ---- settings, image file
    void LoadSettings();
    // Loads the file (only rect of it into the existing image when rect is not empty).
    bool LoadImage(const std::string& path, const CRect* rect);
    // The one message of a picture that could not be read: the file, then what stopped it.
    static std::string LoadFailureText(const std::string& path, const std::string& why);
    // Writes GetImage() (only rect when given and not empty); false without an image.
    bool SaveImage(const std::string& path, const CRect* rect);
    // The extension (with its ".") of the image file a save writes beside the document.
    static std::string imageFileExtension(const CZZimage& image);
    void SetImagePath(const std::string& name);
    // An Open-file dialog for an existing file; with setAsImagePath the choice becomes the
    // image path (a bare name when it lies in documentPath's folder).
    bool PromptForFile(const char* documentPath, std::string* path, bool setAsImagePath, unsigned filterId);
    // Moves every dimension, the ROI, the target and the measurement origin.
    CPoint* OffsetOverlays(int32_t dx, int32_t dy);
    // Refills this document from stem + ".vt1", quietly, once unsaved changes were
    // saved or let go (SaveModified); false when the user kept them or the load failed.
    bool OpenImageByName(const char* stem);
    // Where the image file of the stored image path is looked for, in order: a bare name
    // beside the document first, then in the working folder; a full path as stored first,
    // then its file name beside the document.
    std::vector<std::string> ImageCandidates(const std::string& documentPath) const;

    // ---- target, capillary trace
    // The crosshair, also kept in the settings for the next document.
    void SetTarget(const CPoint* pt);
    void SetShowTarget(bool show);
    // Grows a capillary from the image point within the ROI (the whole image without
    // one) and marks it black; a point outside the ROI traces nothing
    // (ZBasicDoc_processing.cpp).
    void TraceCapillary(int32_t x, int32_t y);

    // ---- dust mask: list 8 and its file ("dustmask"/"filename"), read, written and repaired
    // by DustMaskLogic (ZBasicDoc_dustmask.cpp)
    // Reads the file into list 8 when that is empty, hidden; a missing or damaged file
    // leaves list 8 empty.
    void LoadDustMask();
    // Writes list 8 to the file; false, the old file kept, when it cannot be written.
    bool SaveDustMaskFile();
    // Repairs the inside of every rectangle of list 8 (the part that lies on the image).
    void ApplyDustMask();
    void NoteRemoveDust();
    // Makes list 8 current and shown, loading the file first when it is empty.
    void EditDustMask();
    // Its commands.
    void OnUseDustMask();
    void OnUpdateUseDustMask(CCmdUI* cmd);
    void OnRemoveSingleDust();
    void OnLoadDustMask();
    void OnSaveDustMask();

    // ---- scale, units, grid, notes and list commands (ZBasicDoc_calibration.cpp)
    // User units per pixel: the calibration while it is in force, else 1.0.
    void GetCalibration(double* sx, double* sy) const;
    // The user unit while calibrated, else "pixel".
    std::string GetUnits() const;
    void SetMagnification(double x, double y, const std::string& name, int32_t date, bool storeAsDefault,
                          bool addToTable);
    void SetUnits(int32_t useUserUnits, const std::string& units);
    // The grid fields as the settings hold them.
    GridSettings gridSettings() const;
    void setGridSettings(const GridSettings& grid);
    // The Chalkley grid (style 2) or the user's metafile; none when it cannot be read.
    void LoadChalkleyGrid();
    void FreeGridMetafile();
    const MetafileGrid* GetGridMetafile() const { return m_gridMetafile ? &*m_gridMetafile : nullptr; }
    void OnCalibrate();
    void OnMagnification();
    void OnUnits();
    void OnShowCrosshair();
    void OnUpdateShowCrosshair(CCmdUI* cmd);
    void OnViewGrid();
    void OnUpdateViewGrid(CCmdUI* cmd);
    void OnGridSettings();
    void OnEditNotes();
    void OnClearDimensions();
    void OnUpdateClearDimensions(CCmdUI* cmd);
    // The status bar's pane: the number of dimensions in the current list.
    void OnUpdateIndicatorDimensions(CCmdUI* cmd);
    void OnImportDimensions();
    // Counting points from text: a count, then x y pairs. Adds what the text holds, at most
    // the count, and returns how many; *announced gets the count.
    int32_t ImportDimensions(const std::string& text, int64_t* announced = nullptr);
    void OnHideDimensions();
    void OnUpdateHideDimensions(CCmdUI* cmd);
    void OnTrimToRoi();
    void OnUpdateTrimToRoi(CCmdUI* cmd);

    // ---- dimension access (the current list unless said)
    CDimList& List(int32_t i) { return m_dimLists.at(size_t(i)); }
    const CDimList& List(int32_t i) const { return m_dimLists.at(size_t(i)); }
    CDimList& CurrentList() { return m_dimLists[size_t(m_currentList)]; }
    const CDimList& CurrentList() const { return m_dimLists[size_t(m_currentList)]; }
    int32_t GetCurrentListIndex() const { return m_currentList; }
    // Out of range is ignored.
    void SetCurrentListIndex(int32_t i);
    void ClearDimensionLists();
    int32_t AddDimension(CPoint start, int32_t type);
    int32_t AddDimensionCopy(const CDim* source);
    void RemoveDimension(int32_t index);
    void RemoveSelectedDimensions();
    int32_t WrapDimensionIndex(int32_t index) const;
    int32_t HitTestDimension(CPoint pt, int32_t start);
    // Every other list without a highlight, then the current list with item highlight.
    void DrawDimensionLists(CDimCanvas& dc, int32_t highlight) const;
    // Also stored as "width" of the current list's section (not for list 7).
    void SetCurrentListWidth(int32_t width);
    // " ROI (l,t)-(r,b)." when there is a ROI, then CR LF.
    void AppendRoiText(std::string* target) const;
    void EndNoteLine();
    void ActivateFirstView();

    // Width and height of the image in frame pixels; 0, 0 without one.
    CSize ImageSize();

    // ---- data, in the order of the record
    CPoint m_target;          // crosshair, image pixels
    int32_t m_showTarget = 1; // BOOL
    double magx = 1.0;        // user units per pixel
    double magy = 1.0;
    std::string magname = "default";
    int32_t magdate = 0;    // seconds since 1970
    int32_t calibrated = 0; // BOOL: calibration and user unit in force
    std::string userunits = "um";
    CPoint m_origin;           // measurement origin, image pixels
    CRect m_roi;               // empty: no ROI
    CRect m_circularRoi;       // non-zero: the ROI is the ellipse inscribed in it
    int32_t m_captureTime = 0; // seconds since 1970; 0 never set
    std::string m_notes;       // processing log and user notes
    std::array<CDimList, kListCount> m_dimLists;
    int32_t m_currentList = 0;
    std::unique_ptr<CZZimage> m_image; // null until loaded or created
    std::string m_imagePath;           // bare name beside the document, else a full path
    int32_t m_imageNeedsWriting = 0;   // BOOL: the pixels differ from the image file
    int32_t gridstyle = 0;             // 0 lines, 1 points, 2 Chalkley, 3 user metafile
    int32_t gridunits = 0;             // 0 pixels, 1 user units
    int32_t gridshow = 0;              // BOOL
    double m_gridSpacing = 100.0;
    COLORREF m_gridColour = 0x808080;
    std::string m_gridUserFile;
    std::optional<MetafileGrid> m_gridMetafile;
    int32_t m_quiet = 0;          // BOOL: no message boxes while loading and saving
    int32_t m_saveWholeImage = 0; // BOOL: a save never crops
    int32_t m_croppedOnSave = 0;  // BOOL: the last save wrote only the ROI
    int32_t m_savedVideoFlag = 0; // theBatchMode kept by the video document
    int32_t m_paletteIndex = 0;   // 0-9
    uint8_t m_zeroAsBlack = 1;    // BOOL
    std::unique_ptr<CZZimage> m_undoImage;
    // What the last pixel step changed beside the pixels (Bin: the calibration and the
    // lists), swapped with the document's by Undo and Redo together with the pixels.
    struct UndoOverlays {
        bool held = false;
        double magx = 1.0;
        double magy = 1.0;
        std::vector<uint8_t> lists; // the nine lists' items as their archive holds them
    };
    UndoOverlays m_undoOverlays;
    CPoint m_imageOrigin; // frame coordinates of the first pixel (y in frame rows)
    // The simple threshold's parameters, refreshed from the settings before each use (an image
    // keeps them as "settings", a video as "movie"); not stored in the archive.
    SimpleThresholdParameters m_simpleThreshold;

    DECLARE_MESSAGE_MAP()

protected:
    // A document of a derived class: it makes the families that type's row of the family
    // table names (hasCommandFamily, shell/TemplateTable.h).
    explicit ZBasicDoc(const CRuntimeClass& type);
    // The archive's version-dependent body; version is the stored (or written) one.
    void serializeLists(CArchive& ar, uint32_t version);
    // A save now writes the pixels: they changed, or there is a ROI.
    bool pixelsToWrite();
    // The image file a save to fullPath writes: its stem with the image type's extension.
    std::string imageFileFor(const std::string& fullPath);
    // Who else has the picture a save to fullPath would write at imageFile: an open document
    // that shows it, or "another document" for a file there that neither this document nor
    // the file it replaces names; empty when the picture is the save's to write.
    std::string pictureOwner(const std::string& imageFile, const std::string& fullPath);
    // False when another's picture is there and the user keeps it (quiet: always kept).
    bool mayWritePicture(const std::string& imageFile, const std::string& fullPath);

private:
    int32_t m_storedListCount = kListCount; // lists in the file being read
    // Command families: their tables stand at the end of this document's. The pixel steps'
    // and the still image's are null unless the family table gives them to the class.
    std::unique_ptr<PixelStepCommands> m_pixelStepCommands;
    ImageProcessingCommands m_processingCommands{*this};
    ImageDisplayCommands m_displayCommands{*this};
    std::unique_ptr<StillImageCommands> m_stillImageCommands;
};

// A new image window holding a copy of doc, titled with the suffix; null without the template.
ZBasicDoc* openImageCopy(ZBasicDoc& doc, const char* suffix);
