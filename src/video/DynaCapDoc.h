#pragma once
// The video-sequence document: an image document whose image is always the current
// frame of a movie it owns. The movie lives in its own file (".mve" or AVI) beside
// the ".dvt", which stores the image-document archive, the movie's path and frame
// records, the frame rate and the path of the sequence's results table. Sequence
// commands work on the selected frame range [first, last), -1 meaning the start or end.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imagecore/Amc.h"
#include "imagecore/Movie.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Geometry.h"
#include "platform/profile/SettingsTable.h"
#include "shell/ContextParts.h"
#include "shell/Neighbours.h"
#include "video/FcfRun.h"
#include "video/FlyingSpot.h"
#include "video/MovieImportCommands.h"
#include "video/SequenceCommands.h"

class CCmdUI;
class CDim;
struct LineScanBand;
struct LineVelocity;
class CProgressWindow;
struct FrameRange;
struct FrameStep;

// The folder new movie files are worked in ("directories"/"tempdir"); empty until a
// video document loads it.
extern std::string theTempFolder;

// The stored work folder and the compressed-output switch (the context's
// compressVideoOutput, "Dynamic settings"/"compressoutput"); each is read and written on
// its own.
struct DynaCapSettings {
    std::string tempdir;
    int compressoutput = 0;

    bool operator==(const DynaCapSettings&) const = default;
};
SettingsTable<DynaCapSettings> dynaCapSettingsTable();

// A view that shows each frame a processing pass leaves: its window repainted at once.
class IPassRedraw {
public:
    virtual ~IPassRedraw() = default;
    virtual void RedrawNow() = 0;
};

class CDynaCapDoc : public ZBasicDoc, public ICytoscanImport {
    DECLARE_DYNCREATE(CDynaCapDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZBasicDoc::kContextParts | ContextParts{ContextPart::Openers,           ContextPart::ResultTables,
                                                ContextPart::Devices,           ContextPart::Registrations,
                                                ContextPart::Display,           ContextPart::UserSettings,
                                                ContextPart::CurrentExamination};
    unsigned contextParts() const override { return kContextParts.bits(); }

    static constexpr uint32_t kVideoVersion = 6;
    // Frame records and flying-spot values a file may hold; both also bounded by its length.
    static constexpr uint32_t kMaxFrameRecords = 1u << 24;
    static constexpr int32_t kMaxFlyingSpot = kMaxFlyingSpotValues;

    CDynaCapDoc();
    ~CDynaCapDoc() override;

    // ---- framework operations
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    // Writes the movie first; a movie that could not be written fails the save before
    // anything else is written, so the ".dvt" and its row never name a missing movie.
    bool OnSaveDocument(const std::string& path) override;
    void OnCloseDocument() override;
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;
    // An AVI opened as a document is known by its path with ".dvt" appended.
    void SetPathName(const std::string& path, bool addToMRU = true) override;
    void OnFileSaveAs() override;

    // ---- image-document operations
    CZZimage* GetImage() override { return m_currentImage; }
    int32_t AddDimensionPoint(int32_t index, const CPoint* pt) override;
    void SetPalette(int32_t index) override;

    // ---- own operations
    void UpdateCurrentImage();
    int OpenMovie(const std::string& path);
    int SaveMovieRange(const std::string& path);
    void ResetOffsets(int32_t x, int32_t y);
    void LoadTempFolder();
    // False, with a log line, when the file is no readable AVI: the document then keeps
    // what it held (its movie, frame count and rate), and refusal (when given) receives
    // the message naming the file and why.
    bool ImportAvi(const std::string& path, std::string* refusal = nullptr);
    // The views show picture in place of the current frame while this lives (a dialog's
    // preview of a step on the frame); the frame is shown again after.
    class ShownInstead {
    public:
        ShownInstead(CDynaCapDoc& doc, CZZimage& picture) : m_doc(doc), m_frame(doc.m_currentImage) {
            doc.m_currentImage = &picture;
        }
        ~ShownInstead() { m_doc.m_currentImage = m_frame; }
        ShownInstead(const ShownInstead&) = delete;
        ShownInstead& operator=(const ShownInstead&) = delete;

    private:
        CDynaCapDoc& m_doc;
        CZZimage* m_frame;
    };
    // The movie, when there is one, and whether it holds frames to show.
    CZZMovie* Movie() { return m_movie.get(); }
    bool HasFrames() const;
    // The movie's own file becomes the document's movie, after the movie wrote its frames
    // to a new working file.
    void UseMovieFile() { m_moviePath = m_movie->path(); }
    // The frame count from the movie's; a movie of fields (the frame shown is interlaced)
    // holds two per frame.
    void RecountFrames();
    // Frames [first, last) selected, -1 meaning the start or the end.
    void SelectFrames(int32_t first, int32_t last) {
        m_firstSelected = first;
        m_lastSelected = last;
    }

    // ---- Cytoscan recordings (DynaCapDoc_cytoscan.cpp)
    // Asks where the recording lies and imports it into this new document.
    void OpenCytoscanFile() override;
    // A header file chosen on this computer; cancelled, the document closes.
    void OpenLocal();
    // A recording fetched from the device into the working folder; cancelled, the document closes.
    void OpenFromFtp();
    // The header's listing into the notes, its magnification as the calibration, then the
    // raw frames beside it. False only when the header cannot be read; a header whose frame
    // size or count is no recording's is refused with a message, the document unchanged.
    bool ReadRawHeader(const std::string& path);
    // The raw file's frames as the movie; false, the document without frames, when unread.
    bool OpenRaw(const std::string& path, int width, int height, int frames);

    // ---- commands
    // File/Import through the MovieImportCommands family: a ".mve" file as the movie.
    void OnImportMve();
    void OnImportAvi();
    void OnProperties();
    void OnSelectImages();
    void OnPlaybackInterval();
    void OnDirectories();
    void OnCompressOutput();
    void OnUpdateCompressOutput(CCmdUI* cmd);
    void OnCalculateVelocities();
    void OnUpdateCalculateVelocities(CCmdUI* cmd);
    void OnUpdateStep(CCmdUI* cmd);
    // AVI export of the selected range (DynaCapDoc_export.cpp): with rate, step and
    // compressor chosen by the user, or uncompressed beside the movie for batch runs.
    void OnExportAvi();
    void OnExportUncompressedAvi();
    // The flow computation (DynaCapDoc_fcf.cpp): Start asks for the frames per block and
    // opens the FCF documents; each Step fills one block and says whether more remain.
    bool StartFcfComputation();
    bool StepFcfComputation();
    bool FcfComputationRunning() const { return m_fcfRun != nullptr; }

    // ---- sequence processing (DynaCapDoc_processing.cpp)
    FrameRange SelectedRange() const;
    // The frame pass over the selected range, in place where the movie allows: the dust
    // mask first when asked, then edit on each frame, the window redrawn after each. The
    // note goes into the notes only when the frames became the movie.
    bool ProcessFrames(const std::string& note, bool applyDustMask,
                       const std::function<void(CZZimage&)>& edit);
    bool ProcessFrames(const FrameStep& step);
    void RemoveDustMarks() override;

    // ---- movement correction (DynaCapDoc_amc.cpp)
    // A run over the selected frames from the current one; false when refused (busy, no
    // movie, modules off, settings a run cannot use).
    bool InitAmc(bool withProgress);
    // Corrects the next frame; false once the run has ended (and is finished).
    bool StepAmc();
    void FinishAmc();
    // The reference window centred in the current image; nothing without one.
    void SetDefaultAmcRegion(CRect* out);
    // The run's base image as a new image document, saved under its title and closed
    // with save.
    void MakeAmcBaseDocument(bool save);
    void OnAmcSettings();
    void OnAmcWithoutDisplay();
    // The whole run at once, with the progress window when asked; false when it did not
    // start.
    bool RunAmcWithoutDisplay(bool withProgress = false);
    // The frames a run corrects: from the current frame (or the first selected, when later)
    // up to the end of the selection (exclusive; the movie's end without one).
    std::pair<int32_t, int32_t> AmcFrameRange() const;
    // Before a run that leaves selected frames before the current one as they are: says
    // which frames it corrects and asks; true to go on. Batch mode is not asked.
    bool ConfirmAmcRange();
    void OnResetOffsets();
    void OnExportOffsets();
    void OnCorrelate();
    void OnAmcRegionsCorrelation();
    // Measurements along the current list's lines (DynaCapDoc_measure.cpp): the width in
    // every frame into a new chart, and the velocity per line into the measurement table.
    void OnWidthVsTime();
    void OnUpdateWidthVsTime(CCmdUI* cmd);
    void OnCalculateCbv();
    void OnUpdateCalculateCbv(CCmdUI* cmd);

    // The frame rate and the playback interval it gives; fps must pass usableFps.
    void setFps(double fps) {
        m_fps = fps;
        m_frameInterval = int32_t(1000.0 / fps);
    }

    // ---- data, in the order of the record
    int32_t m_frameInterval = 20; // ms between frames during playback
    CAmcState m_amc;
    int32_t m_frameCount = 1800;
    int32_t m_skip = 0;
    std::vector<CPoint> m_offsets; // per-image offsets kept in the file
    int32_t m_interlaced = 0;
    std::string m_moviePath; // empty: the movie has no file of this document yet
    std::unique_ptr<CZZMovie> m_movie;
    double m_fps = 30.0;
    std::string m_resultsPath;
    int32_t m_firstSelected = -1;
    int32_t m_lastSelected = -1; // exclusive
    int32_t m_calculateVelocities = 1;
    std::vector<double> m_flyingSpot; // one value per frame, from the view's flying-spot tool
    // The "Processing" window of a running movement correction or flow computation.
    std::unique_ptr<CProgressWindow> m_progress;
    uint8_t m_averageAfterCorrection = 0;
    std::unique_ptr<FcfRun> m_fcfRun; // while a flow computation runs
    // Correlate's last answers (first and second frame, bin steps), offered again.
    std::array<std::string, 3> m_correlateAnswers;

    DECLARE_MESSAGE_MAP()

protected:
    // Before the movie gives way to another (a recording, an import): unsaved frames are
    // offered for saving, and false (Cancel) keeps everything as it was. Once answered, the
    // working copies no save kept are removed, except next, the file read next.
    bool ReleaseMovie(const std::string& next = {});
    // A document of a derived class: it makes the families that type's row of the family
    // table names (hasCommandFamily, shell/TemplateTable.h).
    explicit CDynaCapDoc(const CRuntimeClass& type);
    // The compressed-output switch and the camera's interlace come from the context.
    void OnContextSet() override;
    // When the notes say the recording lost frames: the status line and the log say so of
    // the document named, after the text given; besides what the status line says, when asked.
    void TellLostFrames(const std::string& name, const std::string& after = {}, bool besides = false) const;

private:
    // A movie that reads the context's colour weights and output switch as it works, so a
    // change of either reaches it while it is open.
    std::unique_ptr<CZZMovie> NewMovie();
    // Whether saving the movie to path has nothing to do: the whole of a file already there.
    bool movieAlreadyAt(const std::string& path) const;
    // The AVI file opened as the document's movie, with its frame count and rate.
    void adoptAvi(std::unique_ptr<CZZMovie> movie);
    void endFcfComputation();
    CZZimage* m_currentImage = nullptr; // the movie's current frame, never owned
    // Command family: its table stands at the end of this document's.
    SequenceCommands m_sequenceCommands{*this};
    // Command family of a document that imports its movie; null unless the family table
    // gives it to the class (one the camera fills imports none).
    std::unique_ptr<MovieImportCommands> m_movieImportCommands;
};
