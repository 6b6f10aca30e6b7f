// The program: the application object run inside Qt's event loop.

#include <QApplication>

#include "charts/Tav1Input.h"
#include "charts/ui/ChartViews.h"
#include "charts/ui/MarkerEditDlgQt.h"
#include "charts/ui/SelectTraceDlgQt.h"
#include "imagecore/ui/AviCompressorDlg.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/ui/CalibrationDlgsQt.h"
#include "imagedoc/ui/CapWidthMethodDlgQt.h"
#include "imagedoc/ui/DisplayDlgsQt.h"
#include "imagedoc/ui/FocusMeasureDlgQt.h"
#include "imagedoc/ui/ImageViews.h"
#include "imagedoc/ui/LiveVideoDlgsQt.h"
#include "imagedoc/ui/MagnificationDlgQt.h"
#include "imagedoc/ui/ProcessDlgsQt.h"
#include "imagedoc/ui/RoiOrWholeDlgQt.h"
#include "linescan/ui/LineScanViews.h"
#include "platform/framework/qt/QtApplication.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/DbStatement.h"
#include "shell/ui/AboutDlg.h"
#include "shell/ui/ProcessingDlg.h"
#include "shell/ui/ResultsViews.h"
#include "shell/ui/SelectProfileDlgQt.h"
#include "shell/ui/SharedDialogs.h"
#include "shell/ui/ToolbarIcons.h"
#include "shell/ui/VantrelAppUi.h"
#include "video/ui/DynamicViews.h"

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
    registerLineScanViews();
    registerSelectProfileDialog();
    registerAviCompressorDialog();
    registerMagnificationDialog();
    registerRoiOrWholeDialog();
    registerFocusMeasureDialog();
    registerLiveVideoDialogs();
    registerCalibrationDialogs();
    registerProcessingDialogs();
    registerCapWidthMethodDialog();
    registerDisplayDialogs();
    registerMarkerEditDialog();
    registerSelectTraceDialog();
    // The instrument input: the sound card, or the synthetic Doppler source without one.
    // Made before the application object, which closes it at exit, and gone after it.
    Tav1Input tav1;
    CVantrelAppUi app;
    // The camera controllers, loaded at start-up while the imaging functions are on; the
    // camera driver itself comes with the live document.
    installCameraControllers(app.context());
    app.context().tav1 = &tav1;
    QtApplication runner(app);
    return runner.run();
}
