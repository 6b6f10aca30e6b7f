#pragma once
// The one QApplication of a painting benchmark, offscreen unless the environment names a
// platform. Never destroyed: Qt makes the input devices of a shown window after the
// application, and destroying it at exit would meet them gone.

#include <QApplication>
#include <QByteArray>

inline QApplication& benchApplication(const char* programName) {
    static int argc = 1;
    static QByteArray name(programName);
    static char* argv[] = {name.data(), nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}
