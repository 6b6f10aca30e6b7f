// The program: the application object run inside Qt's event loop.

#include <QApplication>

#include "app/DbStatement.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/ProcessingDlg.h"
#include "app/ui/ResultsViews.h"
#include "app/ui/SelectProfileDlgQt.h"
#include "app/ui/SharedDialogs.h"
#include "app/ui/ToolbarIcons.h"
#include "app/ui/VantrelAppUi.h"
#include "charts/Tav1Input.h"
#include "charts/ui/ChartViews.h"
#include "charts/ui/MarkerEditDlgQt.h"
#include "charts/ui/SelectTraceDlgQt.h"
#include "dynamic/ui/DynamicViews.h"
#include "image/ui/AviCompressorDlg.h"
#include "imaging/FrameGrabber.h"
#include "imaging/ui/CalibrationDlgsQt.h"
#include "imaging/ui/DisplayDlgsQt.h"
#include "imaging/ui/FocusMeasureDlgQt.h"
#include "imaging/ui/ImageViews.h"
#include "imaging/ui/LiveVideoDlgsQt.h"
#include "imaging/ui/MagnificationDlgQt.h"
#include "imaging/ui/ProcessDlgsQt.h"
#include "imaging/ui/RoiOrWholeDlgQt.h"
#include "platform/framework/qt/QtApplication.h"
#include "platform/framework/qt/QtUi.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("vantrel");
    QApplication::setWindowIcon(programIcon());
    registerSharedDialogs();
    QtUi::setProgressFactory(&CProcessingDlg::Open);
    InstallDatabase();
    registerAboutDialog();
    registerResultsViews();
    registerImageViews();
    registerDynamicViews();
    registerChartViews();
    // The shell polls the camera through this only while the imaging functions are on.
    installFrameGrabber();
    // The instrument input: the sound card, or the synthetic Doppler source without one.
    installTav1Input();
    registerSelectProfileDialog();
    registerAviCompressorDialog();
    registerMagnificationDialog();
    registerRoiOrWholeDialog();
    registerFocusMeasureDialog();
    registerLiveVideoDialogs();
    registerCalibrationDialogs();
    registerProcessingDialogs();
    registerDisplayDialogs();
    registerMarkerEditDialog();
    registerSelectTraceDialog();
    CVantrelAppUi app;
    QtApplication runner(app);
    return runner.run();
}
