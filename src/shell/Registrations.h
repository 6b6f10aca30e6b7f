#pragma once
// The documents and windows there is one of while they exist. Each holds its pointer
// through a SlotClaim that clears it when it goes, so a later one made at the same address
// is not taken for it; a reset forgets them, and a claim never clears a pointer that
// another took since. Beside them, the field count every line scan shares and the count of
// automatic marker labels every chart shares.

#include <cstdint>

#include "shell/ModelessWindows.h"

class CDocument;
class CSelectExamDlg;
class IAutoLoadView;
class IDimensionList;
class ILiveChart;
class ILiveLineScan;
class ILiveView;
class IRecordingDoc;
class ITav1Doc;
class ITraceProfile;
class IXYChart;

struct Registrations {
    // The one live line scan: the first one opened claims it, so the image and video views
    // sample into that one.
    ILiveLineScan* liveLineScan = nullptr;
    // The one live camera view while its window exists: the live document opens no second
    // window while it is held.
    ILiveView* liveView = nullptr;
    // The current recording document; Record sequence and the live view's Stop drive it.
    IRecordingDoc* recordingDoc = nullptr;
    // The image view that shows the images other programs send: the first image window the
    // main frame opens for one.
    IAutoLoadView* autoLoadView = nullptr;
    // The one instrument input document: the shell starts, stops and pumps the monitor
    // through it.
    ITav1Doc* tav1Doc = nullptr;
    // The dimension-list document the image views fill; any other is never filled.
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
    // The modeless Select Exam dialog while it exists: a new one closes the one before.
    CSelectExamDlg* selectExamDlg = nullptr;
    // The status box and the modeless dialogs of the libraries above, one each while it
    // exists (ModelessWindows.h).
    ModelessWindows modeless;
    // The committed fields since the line scans last moved their rows on: one count for
    // every line-scan document, each of which moves on when it reaches its sample period.
    int32_t lineScanFieldCounter = 0;
    // The next automatic marker label ("0", "1", ...): one count that the markers of every
    // chart document take their numbers from in turn.
    int markerLabelCounter = 0;
};

// The registrations of the program a document was made in, and of whichever document's
// program a view outlives its document in (null for a document made without one).
Registrations& registrationsOf(const CDocument& doc);
Registrations* registrationsIfAny(const CDocument& doc);
