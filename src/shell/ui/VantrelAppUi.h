#pragma once
// The application object with its windows: start-up, idle work and settings come
// from the model; the main frame, dropped files and showing the window from Qt.

#include <memory>

#include "platform/framework/Ui.h"
#include "shell/VantrelApp.h"

class CVantrelAppUi : public CVantrelApp {
protected:
    // The main frame from resource 10000, its tables registered first.
    bool CreateMainFrame() override;
    // Files dropped on the main window open as documents.
    void EnableShellOpen() override;
    void ShowMainWindow() override;
    // Messages go to the log and the standard error, questions take the answer that goes
    // on without saving, dialogs are cancelled.
    void BeginBatchRun() override;

private:
    std::unique_ptr<Ui> m_batchUi;
};
