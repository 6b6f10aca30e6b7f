#include "shell/ui/VantrelAppUi.h"

#include <cstdio>

#include "platform/base/Log.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/res/MainFrameResources.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/SubjectExamDialogs.h"

namespace {

// A batch run's user interface: nobody is there to answer.
class BatchUi : public NullUi {
public:
    using Ui::MessageBox;
    int MessageBox(const std::string& text, unsigned flags, const std::string&) override {
        LogPrintf("batch message: %s\n", text.c_str());
        std::fprintf(stderr, "vantrel: %s\n", text.c_str());
        switch (flags & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDCANCEL;
        }
    }
    int DoModal(DialogData&) override {
        LogPrintf("batch: a dialog was cancelled\n");
        return IDCANCEL;
    }
};

} // namespace

void CVantrelAppUi::BeginBatchRun() {
    m_batchUi = std::make_unique<BatchUi>();
    setUi(m_batchUi.get());
}

bool CVantrelAppUi::CreateMainFrame() {
    // The subject dialogs open from the frame's first posted command, so they are
    // registered with the Ui that start-up installed before the frame exists.
    if (auto* qtUi = dynamic_cast<QtUi*>(&ui())) registerSubjectExamDialogs(*qtUi);
    RegisterMainFrameResources();
    auto* frame = new CBasicMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    return true;
}

void CVantrelAppUi::EnableShellOpen() {
    if (auto* frame = dynamic_cast<CBasicMainFrame*>(m_pMainWnd)) frame->DragAcceptFiles(true);
}

void CVantrelAppUi::ShowMainWindow() {
    auto* frame = dynamic_cast<CBasicMainFrame*>(m_pMainWnd);
    if (frame == nullptr) return;
    // Normal whatever state the program was started in; the placement is the frame's own.
    frame->showNormal();
    frame->raise();
    frame->activateWindow();
}
