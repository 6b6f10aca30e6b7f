/*
 * Starts and ends the windowed program. InitInstance sets the paths without asking for a profile,
 * loads the settings, restores the working folder and the recent-file list, then shows the
 * maximized main frame. ExitInstance saves the settings before the base class exits.
 */
#include "app/ui/VantrelAppUi.h"

#include "app/base/Log.h"
#include "app/base/PathHelpers.h"
#include "platform/framework/qt/MDIFrameWndQt.h"

bool CVantrelAppUi::InitInstance() {
    if (!SetupPaths(false)) return false;
    LoadSettings();
    RestoreWorkingDirectory();
    // The recent files have a file of their own beside the settings.
    if (!m_defaultSettingsPath.empty()) {
        std::string stem;
        StripExtension(m_defaultSettingsPath, stem);
        docManager().LoadRecentFileList(stem + ".recent");
    }

    auto* frame = new CMDIFrameWndQt;
    frame->setWindowTitle("Vantrel");
    frame->setObjectName("VANTREL");
    m_pMainWnd = frame;
    frame->showMaximized();
    LogPrintf("initinst ok\n");
    return true;
}

int CVantrelAppUi::ExitInstance() {
    SaveSettings();
    return CVantrelApp::ExitInstance();
}
