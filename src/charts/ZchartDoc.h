#pragma once
// The document of every chart: traces (time traces and two-dimensional spectra)
// in numbered slots and markers, in one CChartContent, stored as a chart file
// (".zz1", ".zzxy"). The base of the review, Doppler, instrument input, live,
// XY and line-scan documents; filed under the examination like every CdbDocument.
//
// The document owns its traces and markers. Its views hold screen objects that
// point at them, so every removal goes through the document, which first has
// each chart view (IChartView) and each trace watcher drop what points at the
// trace or marker.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "charts/ChartContent.h"
#include "platform/profile/SettingsTable.h"
#include "shell/ContextParts.h"
#include "shell/dbDocument.h"

struct ChartUserSettings;
class CdataVect;
class CMarker;
class IMarkerView;
class ZZTrace;

// What the document asks of a chart view. The chart view implements it; the
// document finds its chart views among its views by this interface.
class IChartView {
public:
    virtual ~IChartView() = default;
    // Drops the screen trace of a trace that leaves the document.
    virtual void RemoveScreenTrace(ZZTrace* trace) = 0;
    // Drops the item of a marker that leaves the document.
    virtual void RemoveMarkerItem(CMarker* marker) = 0;
    virtual void SetActiveTrace(ZZTrace* trace) = 0;
    virtual void UpdateScrollRange() = 0;
    virtual void SetSelection(int32_t first, int32_t last) = 0;
    virtual void AutoScaleActiveTrace() = 0;
    // The active trace's samples across the chart's width.
    virtual void FitTimeAxis() = 0;
    virtual void ResetFullScale() = 0;
    // WM_HSCROLL with SB_TOP.
    virtual void ScrollToStart() = 0;
    // ShowWindow's result: whether the window was visible before.
    virtual int ShowWindow(int nCmdShow) = 0;
};

// Anything else that keeps a pointer to a trace of a document (screen traces
// outside a view, a source or result trace of a calculation) registers here
// and is told before the trace leaves the document, deleted or detached. A
// watcher leaves (removeTraceWatcher) before it or the document goes.
class IChartTraceWatcher {
public:
    virtual ~IChartTraceWatcher() = default;
    virtual void OnTraceRemoved(ZZTrace* trace) = 0;
};

// Section "chartdoc". A missing key keeps what the document holds.
struct ChartDocSettings {
    int circular = 0;
    unsigned NoPtsToSample = 500;
    int lastTCradio = 0;
    double lastTC = 1.0;
    double tc = 3.0;

    bool operator==(const ChartDocSettings&) const = default;
};
SettingsTable<ChartDocSettings> chartDocSettingsTable();

// A document's behaviour flags cleared while a command rebuilds its traces; they come
// back on every way out.
class FlagsCleared {
public:
    explicit FlagsCleared(uint32_t& flags) : m_flags(flags), m_saved(flags) { m_flags = 0; }
    ~FlagsCleared() { m_flags = m_saved; }
    FlagsCleared(const FlagsCleared&) = delete;
    FlagsCleared& operator=(const FlagsCleared&) = delete;

private:
    uint32_t& m_flags;
    uint32_t m_saved;
};

class ZchartDoc : public CdbDocument {
    DECLARE_DYNCREATE(ZchartDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        CdbDocument::kContextParts | ContextParts{ContextPart::Openers, ContextPart::ResultTables,
                                                  ContextPart::Registrations, ContextPart::UserSettings,
                                                  ContextPart::CurrentExamination};
    unsigned contextParts() const override { return kContextParts.bits(); }

    enum Flags : uint32_t {
        kNoTraceEditing = 1, // Cut, Delete, Paste, smoothing and Differentiate unavailable
        kNoCutPaste = 2,     // Cut, Delete, Paste and Simple smoothing unavailable
        kSaveWritesCopy = 8, // Save and Save As write a copy and offer to open it
    };

    ZchartDoc();
    ~ZchartDoc() override;

    // ---- framework overrides
    // The chart file (fields of CChartContent::Serialize).
    void Serialize(CArchive& ar) override;
    // Deletes every trace (last slot first) and marker, then updates the views.
    void DeleteContents() override;
    // Working folder, then LoadSettings.
    bool OnNewDocument() override;
    // A bare name is looked for in the working folder; a chart whose traces were
    // read only in part opens, and the user is told.
    bool OnOpenDocument(const std::string& path) override;
    // Asks before writing over a file that was read only in part; on success
    // savedPath := path and the working folder follows.
    bool OnSaveDocument(const std::string& path) override;
    void OnCloseDocument() override;
    // With flag 8 a copy is saved: the document keeps its name and path.
    bool DoSave(const std::string& path, bool replace = true) override;
    // With flag 8 Save, Save As and the save on closing each write a copy (saveCopy).
    void OnFileSave() override;
    void OnFileSaveAs() override;
    bool DoFileSave() override;

    // ---- settings ("chartdoc"); derived documents extend both
    virtual bool LoadSettings();
    virtual bool SaveSettings();
    // The chart windows' choices every chart shares (marker mode, Edit New Marks, Link Y
    // Axes, the pulse window): its context's user settings.
    ChartUserSettings& chartUserSettings() const;

    // ---- monitoring (live acquisition; the instrument input document overrides)
    // Called by a view about to run, before it scrolls to the traces' end and marks the
    // start: a document whose sample intervals follow its source sets them here.
    virtual void PrepareMonitor() {}
    virtual bool StartMonitor(IChartView* view);
    virtual bool StopMonitor();

    // ---- traces
    // Appends the trace; the document owns it from now on. False after a memory
    // failure (message 11053): the document does not keep it and the caller
    // still owns it.
    bool AddTrace(ZZTrace* trace, bool update);
    // A new trace of element code 1-8 and count samples; null (nothing added) without data.
    ZZTrace* NewTrace(int32_t typeCode, uint32_t count, bool update);
    // A new two-dimensional trace of code 10, 12 or 16.
    ZZTrace* New2DTrace(int32_t typeCode, uint32_t rows, uint16_t width, bool update);
    // A new two-dimensional trace over a clone of data2D; no view update.
    ZZTrace* Add2DTrace(const CdataVect& data2D);
    // A clone of the trace; null when the clone has no data.
    ZZTrace* AddTraceCopy(const ZZTrace* trace, bool update);
    void DeleteTrace(ZZTrace* trace, bool update);
    void DeleteTraceAt(intptr_t slot, bool update);
    // As DeleteTrace, but the trace is handed to the caller, not deleted.
    void DetachTrace(ZZTrace* trace, bool update);
    void DetachTraceAt(intptr_t slot, bool update);
    // The trace with the most samples, the first of equals; null when none.
    ZZTrace* GetLongestTrace() const;
    // Start times so that every trace ends with the longest.
    void AlignTraceEnds();
    void ActivateFirstTrace(bool update);
    void SetNoPtsToSample(int32_t n);
    // Every sample of every trace to 0 and every marker deleted; with ask, only after Yes.
    void ClearTraces(bool ask);
    // Dialog 8037 "Select trace"; true when OK was pressed and a trace chosen.
    bool SelectTrace(const char* firstEntry, ZZTrace** trace);

    void addTraceWatcher(IChartTraceWatcher* watcher);
    void removeTraceWatcher(IChartTraceWatcher* watcher);

    // ---- the first view (nothing, or 0, without one)
    int ShowFirstView(int nCmdShow);
    void BringToFront();
    void SetSelection(int32_t first, int32_t last);
    void ScrollToStart();
    void AutoScaleActiveTrace();
    void FitTimeAxis();
    void ResetFullScaleAllViews();

    // ---- markers
    // Appended, views updated with the marker; false after a memory failure
    // (message 11053): the document does not keep it.
    bool AddMarker(CMarker* marker);
    // A null label takes the next automatic label; text is appended to the marker's.
    bool InsertMarker(CMarker* marker, IMarkerView* view, double x, const char* label, const char* text);
    bool NewMarker(IMarkerView* view, double x, const char* label, const char* text);
    void DeleteMarker(CMarker* marker, bool update);
    void DeleteAllMarkers();

    // ---- commands
    void OnEditNewMarks();
    void OnUpdateEditNewMarks(CCmdUI* cmd);
    void OnClearTraces();
    void OnGoldenSearchTest();

    // A file of the document's commands (export, import) that failed: logged, then shown.
    void ReportFileFailure(const std::string& path, bool saving, const std::string& reason) {
        ReportSaveLoadException(path, saving, reason);
    }

    // True after a load whose traces were read only in part, until a save replaces the file.
    bool readInPart() const { return !m_partialPath.empty(); }

    // ---- fields, in order
    uint32_t flags = 0;
    CChartContent content;
    std::string savedPath;
    int32_t lastTCradio = 0;
    float lastTC = 1.0f;
    double tc = 3.0;
    bool running = false;
    bool circular = false;
    int32_t NoPtsToSample = 500;
    int32_t fillPosition = 0;

    DECLARE_MESSAGE_MAP()

protected:
    // Every chart document, as its context is handed over, turns Edit New Marks off and Link
    // Y Axes on for every chart (chartUserSettings).
    void OnContextSet() override;
    // The chart views of the document, in view order.
    std::vector<IChartView*> chartViews() const;
    IChartView* firstChartView() const;
    // Every chart view and watcher drops what points at the trace.
    void notifyTraceRemoval(ZZTrace* trace);
    // Appends under the document's memory rule: false (message 11053, nothing kept) on failure.
    bool appendTrace(ZZTrace* trace, bool update, bool updateViews);
    // A trace that make returns, appended when it has data; deleted and null otherwise.
    ZZTrace* addMadeTrace(const std::function<ZZTrace*()>& make, bool update, bool updateViews,
                          bool tellLowMemory);
    void removeTraceAt(intptr_t slot, bool update, bool deleteTrace);
    // After Save or Save As: with flag 8 and a saved copy, offers to open it.
    void askToOpenCopy();
    // Asks for the name of a copy, proposed in the current examination's folder, and
    // files it under that examination; the document keeps its own path.
    bool saveCopy();
    // Save and Save As of a chart that writes copies: the copy and the offer to open it;
    // false, with nothing done but savedPath cleared, for any other chart.
    bool saveCopyCommand();

private:
    std::vector<IChartTraceWatcher*> m_watchers;
    std::string m_partialPath; // the file read only in part; empty when none
};
