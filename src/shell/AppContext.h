#pragma once
// The application context: what the program's documents, views and commands share
// beyond their own state — the document templates they open other documents from and
// the results tables the measurements write to. The application object owns one; every
// template the program registers carries it to the documents it makes.

#include <string>
#include <utility>
#include <vector>

#include "imagecore/ColourWeights.h"
#include "imagecore/DisplayContrast.h"
#include "platform/framework/Document.h"

class CDocTemplate;
class CResultDoc;
class CView;
class IAutoLoadView;
class IDimensionList;
class ICameraControllers;
class ICameraDriver;
class ILiveChart;
class ILiveLineScan;
class ILiveView;
class IMovieCamera;
class IProgram;
class IRecordingDoc;
class ITav1Doc;
class ITav1Input;
class ITraceProfile;
class IXYChart;

class AppContext : public CDocContext {
public:
    AppContext() = default;
    // Forgets the results tables still open and deletes the templates it owns.
    ~AppContext() override;
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The templates other code opens documents from; null when not registered.
    CDocTemplate* imageTemplate = nullptr;
    CDocTemplate* frozenVideoTemplate = nullptr;
    CDocTemplate* videoTemplate = nullptr;
    CDocTemplate* cytoTemplate = nullptr;
    CDocTemplate* chartTemplate = nullptr;
    CDocTemplate* profileTemplate = nullptr;
    CDocTemplate* resultsTemplate = nullptr;
    CDocTemplate* xyChartTemplate = nullptr;
    CDocTemplate* dimListTemplate = nullptr;
    CDocTemplate* tav1Template = nullptr;
    // Kept outside the application's template list (line-scan documents are opened only
    // explicitly); owned here once registered from the template table.
    CDocTemplate* linescanTemplate = nullptr;
    CDocTemplate* fcfTemplate = nullptr;

    // The one live line scan while its document exists: the first one opened claims it and
    // clears it when it goes, so the image and video views sample into that one.
    ILiveLineScan* liveLineScan = nullptr;
    // The one live camera view while its window exists: it claims this as it is made, and
    // the live document opens no second window while it is held.
    ILiveView* liveView = nullptr;

    // The camera driver of the live document opened last, while that document exists: the
    // shell's idle pass pumps it and the commands ask it whether the camera grabs or records.
    ICameraDriver* cameraDriver = nullptr;
    // The current recording document: the first one opened while none is held claims it and
    // clears it when it goes; Record sequence and the live view's Stop drive that one.
    IRecordingDoc* recordingDoc = nullptr;

    // The image view that shows the images other programs send: the first image window the
    // main frame opens for one; the view clears it when it goes.
    IAutoLoadView* autoLoadView = nullptr;
    // The one instrument input document while it exists: the first one opened claims it and
    // clears it when it goes; the shell starts, stops and pumps the monitor through it.
    ITav1Doc* tav1Doc = nullptr;

    // The instrument's sound-card input, installed by the program before it starts: start-up
    // opens it, the idle pass pumps it, the live document tells it of starts and freezes.
    ITav1Input* tav1 = nullptr;
    // The camera controllers, installed by the program before it starts: start-up loads them
    // before any camera opens.
    ICameraControllers* cameraControllers = nullptr;
    // What the documents ask of the program itself (its settings, the instrument capture, its
    // modes): the application object installs itself as it is made; null in a context no
    // program stands behind. A reset keeps it.
    IProgram* program = nullptr;

    // The documents there is one of while they exist. Each holds its pointer through a
    // SlotClaim that clears it when it goes, so a later document made at the same address
    // is not taken for it; a reset forgets them, and a claim never clears a pointer that
    // another took since.
    // The dimension-list document the image views fill: the first one opened while none is
    // held claims it; any other is never filled.
    IDimensionList* dimDoc = nullptr;
    // The XY chart of velocity against correlation the line scans keep up to date.
    IXYChart* xyChart = nullptr;
    // The chart of the average velocity against the correlation limit.
    ILiveChart* cbvLimitChart = nullptr;
    // The chart that shows the row of a spectrum under a chart view's cursor.
    ITraceProfile* traceProfile = nullptr;
    // The grey-level profile and the histogram the image views fill.
    ILiveChart* greyLevelChart = nullptr;
    ILiveChart* histogramChart = nullptr;

    // The results tables the measurements write to. A caller that finds its table null
    // calls its opener, then AddColumns with its column table, and adds rows through the
    // pointer. Closing a table nulls its pointer.
    CResultDoc* diameterResults = nullptr;
    CResultDoc* imageResults = nullptr;
    CResultDoc* voronoiResults = nullptr;
    CResultDoc* loopResults = nullptr;
    CResultDoc* slopeVelocityResults = nullptr;
    CResultDoc* measurementResults = nullptr;
    CResultDoc* fcfResults = nullptr;
    CResultDoc* chartResults = nullptr;

    void OpenDiameterResults();
    void OpenImageResults();
    void OpenVoronoiResults();
    void OpenLoopResults();
    void OpenSlopeVelocityResults();
    void OpenFcfResults();
    void OpenChartResults();
    // Closes the open measurement table first, asking to save it as any close does;
    // when the user cancels, that table stays open and nothing is opened. Then opens
    // the ".rst" file at path, or a new table for null.
    void OpenMeasurementResults(const char* path);

    // Back to the start: every table pointer null (the tables stay open, no longer tied to
    // it), no live line scan, no live view, no camera driver, no recording document, no
    // auto-load view, no instrument document, no instrument input, no camera controllers,
    // and the templates released as ReleaseTemplateHolders does.
    void reset();

private:
    void forgetResults();
    void openNamed(CResultDoc* AppContext::*holder, const std::string& title);
    // Points holder at table, which nulls it when it closes.
    void tie(CResultDoc*& holder, CResultDoc* table);

    // The tables its openers tied to their pointers. One still held is open (closing
    // would have nulled its pointer), so it can be told to forget the pointer.
    std::vector<std::pair<CResultDoc**, CResultDoc*>> m_ties;

public:
    // The program's weights of colour in grey: the application object loads and saves
    // them, the weights dialog edits them, and the documents hand them to every image and
    // frame they read, so a change reaches the movies already open. reset() puts them
    // back to their defaults.
    ColourWeights colourWeights;

    // Whether new movie files are AVI files through the H.264 encoder: the video document
    // loads and toggles it; the documents' movies read it as each pass or recording starts.
    bool compressVideoOutput = false;
    // How grey images show: the image documents switch the stretch and step its levels,
    // the application object loads and saves the levels, and every table built for a
    // window or a bitmap reads it then, so an open window follows it at its next redraw.
    DisplayContrast displayContrast;

    // The camera driver as the movie store reaches it (null without one): the video
    // documents record from it and take their colour mode, rate and interlace from it.
    IMovieCamera* movieCamera() const;
};

// The context a document was made with: its template hands it over, and whoever makes a
// document outside a template gives it one. One without is a programming error: it is
// logged (and stops a debug build), and the document gets an empty context, no templates
// and no tables, so what needs them does nothing.
AppContext& appContext(const CDocument& doc);
// The context a document was made with; null for none, without a word. A view takes its
// document's as it is made, so it can clear what it left there after the document went.
AppContext* contextOf(const CDocument& doc);
