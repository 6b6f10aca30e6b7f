// The program: the application object run inside Qt's event loop.

#include <QApplication>

#include "app/VantrelApp.h"
#include "app/ui/VantrelAppUi.h"
#include "platform/framework/qt/QtApplication.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("vantrel");
    CVantrelAppUi app;
    QtApplication runner(app);
    return runner.run();
}
