#include "shell/ui/VantrelAppUi.h"

#include "platform/framework/qt/QtUi.h"
#include "shell/res/MainFrameResources.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/SubjectExamDialogs.h"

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
