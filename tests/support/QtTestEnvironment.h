#pragma once
// The one QApplication of a UI test program: made before the first test,
// offscreen unless the caller chose a platform, and destroyed after the last
// test, still inside main, where Qt can clean up. Any number of a program's
// files may include it; the program gets one.

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>

namespace qttest {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vantrel_ui_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// Inline: one registration per program, not per file.
inline const ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace qttest
