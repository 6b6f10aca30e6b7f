// The image view's side of the live line scan: the measuring-line commands, Window >
// Linescan, and sampling each new image into the scan (LineScanSampling does the work).

#include "imagecore/ZZimage.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "shell/DocumentOpeners.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"

LineScanSampling::Source ZBasicView::lineScanSource() {
    return {GetDocument(), this, m_tools.measuringLine, m_tools.secondMeasuringLine, m_frameRate};
}

ILiveLineScan* ZBasicView::liveLineScan() const {
    return registrationsOf(GetDocument()).liveLineScan;
}

void ZBasicView::SetupLinescan() {
    if (GetDocument().GetImage() == nullptr) return;
    SetupProfile();
    m_lineScan.Setup(lineScanSource(), liveLineScan());
}

void ZBasicView::SampleLineScan(int fields, int, int fieldMode) {
    if (const CZZimage* image = GetDocument().GetImage())
        m_lineScan.Sample(lineScanSource(), liveLineScan(), *image, fields, fieldMode);
}

void ZBasicView::SampleLineScanFrame(const CZZimage& frame, int fields, int fieldMode) {
    m_lineScan.Sample(lineScanSource(), liveLineScan(), frame, fields, fieldMode);
}

void ZBasicView::OnMeasuringLine() {
    if (ILiveLineScan* scan = liveLineScan()) scan->setLineScanOwner(this);
    m_tools.measuringLine = m_tools.currentDim;
    SetupLinescan();
}

void ZBasicView::OnSecondMeasuringLine() {
    if (ILiveLineScan* scan = liveLineScan()) scan->setLineScanOwner(this);
    m_tools.secondMeasuringLine = m_tools.currentDim;
    SetupLinescan();
}

void ZBasicView::OnUpdateMeasuringLine(CCmdUI* cmd) {
    cmd->SetCheck(m_tools.currentDim >= 0 && m_tools.currentDim == m_tools.measuringLine);
}

void ZBasicView::OnUpdateSecondMeasuringLine(CCmdUI* cmd) {
    cmd->SetCheck(m_tools.currentDim >= 0 && m_tools.currentDim == m_tools.secondMeasuringLine);
}

void ZBasicView::OnWindowLinescan() {
    DocumentOpeners& openers = openersOf(GetDocument());
    Registrations& registered = registrationsOf(GetDocument());
    if (openers.linescanTemplate == nullptr) return;
    // The scan samples a line of the image (or its ROI): until there is one it stays empty.
    const bool nothingToScan =
        GetDocument().CurrentList().GetCount() == 0 && GetDocument().m_roi.IsRectEmpty();
    const auto sayWhatToDraw = [&] {
        LogPrintf("linescan: %s has no line to scan\n", GetDocument().GetTitle().c_str());
        if (CMDIFrameWnd* frame = AfxGetMainWnd())
            frame->SetMessageText("The line scan starts once a line is drawn along the vessel on " +
                                  GetDocument().GetTitle() +
                                  " (or a region of interest); with several lines, choose one as the "
                                  "measuring line from its right-click menu.");
    };
    // A scan made elsewhere (Ctrl+R on a recording) and not saved is not replaced unasked.
    if (ILiveLineScan* scan = registered.liveLineScan; scan != nullptr && scan->lineScanOwner() != this) {
        const std::string unsaved = scan->unsavedScan();
        if (!unsaved.empty() && nothingToScan) {
            scan->ShowScanWindow();
            sayWhatToDraw();
            return;
        }
        if (!unsaved.empty() &&
            ui().MessageBox("The line scan " + unsaved + " has not been saved.\nReplace it with a scan of " +
                                GetDocument().GetTitle() + "?",
                            MB_YESNO | MB_ICONQUESTION) != IDYES) {
            scan->ShowScanWindow();
            return;
        }
        // Replacing it: the scan is this view's from now on.
        if (!unsaved.empty()) scan->setLineScanOwner(this);
    }
    if (registered.liveLineScan == nullptr) {
        openers.linescanTemplate->OpenDocumentFile({});
        if (registered.liveLineScan == nullptr) return;
        registered.liveLineScan->setLineScanOwner(this);
    } else {
        registered.liveLineScan->ShowScanWindow();
    }
    SetupLinescan();
    // Video already running does not start again: the scan starts with the window.
    RunLineScanWithVideo();
    registered.liveLineScan->markUnmodified();
    // In front, or the live window would seem to have done nothing.
    registered.liveLineScan->ShowScanWindow();
    if (nothingToScan) sayWhatToDraw();
}
