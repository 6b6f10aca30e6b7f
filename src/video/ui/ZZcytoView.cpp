/*
 * Draws the recording document's view. While the document records, the video view's frames and
 * overlays give way to the recording's title, centred on the window colour. Otherwise all drawing
 * is left to CDynaCapView. registerRecordingViews hooks this view into the ZZcytoDoc template and
 * registers the Image Sequence Settings dialog.
 */
#include "video/ui/ZZcytoView.h"

#include <QPainter>

#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "video/DynaRecDoc.h"
#include "video/ui/ImageSequenceDlgQt.h"

IMPLEMENT_DYNAMIC(ZZcytoView, CDynaCapView)

BEGIN_MESSAGE_MAP(ZZcytoView, CDynaCapView)
ON_COMMAND(ID_STOP, OnStopPlayback)
ON_UPDATE_COMMAND_UI(ID_STOP, OnUpdateStopPlayback)
END_MESSAGE_MAP()

ZZcytoView::ZZcytoView(ZZcytoDoc& doc, QWidget* parent) : CDynaCapView(doc, parent), m_recording(doc) {}

bool ZZcytoView::showsFrames() const {
    // showsFrames, DrawImage and DrawOverlays all ask IsRecording on each call, so the view
    // changes as soon as a recording starts or ends.
    return !m_recording.IsRecording() && CDynaCapView::showsFrames();
}

void ZZcytoView::DrawImage(QPainter& painter, const QRect& exposed) {
    if (!m_recording.IsRecording()) {
        CDynaCapView::DrawImage(painter, exposed);
        return;
    }
    // The frames go to the movie, and the live window shows them: here the recording's title.
    painter.fillRect(exposed, palette().window());
    painter.setPen(palette().windowText().color());
    painter.drawText(rect().marginsRemoved(QMargins(8, 8, 8, 8)), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromStdString(m_recording.GetTitle()));
}

void ZZcytoView::DrawOverlays(QPainter& painter, bool printing) {
    if (!m_recording.IsRecording()) CDynaCapView::DrawOverlays(painter, printing);
}

void ZZcytoView::OnStopPlayback() {
    if (playing()) StopPlayback();
}

void ZZcytoView::OnUpdateStopPlayback(CCmdUI* cmd) {
    // The check means "stopped": 0 while playing, 1 otherwise.
    cmd->SetCheck(playing() ? 0 : 1);
}

void registerRecordingViews() {
    // Recording documents are only ever made by their template: reference the class so it is linked.
    (void)RUNTIME_CLASS(ZZcytoDoc)->m_lpszClassName;
    registerViewFactory("ZZcytoDoc", [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
        auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
        // Under a main frame of another kind, the template gets no view factory, and the log line
        // is the only sign of it.
        if (main == nullptr) {
            LogPrintf("recording views: the main frame is not a Qt frame\n");
            return;
        }
        setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
            auto* recording = dynamic_cast<ZZcytoDoc*>(&doc);
            // A document that is not a ZZcytoDoc gets no view from this factory.
            return recording != nullptr ? new ZZcytoView(*recording) : nullptr;
        });
    });
    registerImageSequenceDialog();
}
