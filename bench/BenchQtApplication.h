#pragma once
// The one QApplication of a painting benchmark, offscreen unless the environment names a
// platform, and whether a paint drew anything. Never destroyed: Qt makes the input devices
// of a shown window after the application, and destroying it at exit would meet them gone.

#include <QApplication>
#include <QByteArray>
#include <QImage>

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

// Whether a painted surface holds a picture: a paint that drew nothing leaves one colour.
inline bool painted(const QImage& surface) {
    const QImage pixels = surface.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull()) return false;
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (row[x] != first) return true;
    }
    return false;
}
