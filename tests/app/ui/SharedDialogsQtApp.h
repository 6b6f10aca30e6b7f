#pragma once
// A QApplication for the shared-dialog and print-header tests: made by the first
// test that needs one unless some other test of this program already made it.

#include <QApplication>

namespace shared_dialogs_tests {

inline void ensureQtApp() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "app_ui_tests";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: destroying it from a static destructor after
    // main would run into Qt's own clean-up.
    new QApplication(argc, argv);
}

}  // namespace shared_dialogs_tests
