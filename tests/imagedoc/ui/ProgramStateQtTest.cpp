// The windows' side of the program's reset: the ui libraries register theirs, which
// forget the printer made without the program's; the modeless windows go with the
// application object's context, which the shell's reset empties.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QPrinter>

#include "imagedoc/ui/ImagePrintQt.h"
#include "imagedoc/ui/ThresholdDlgQt.h"
#include "platform/base/ProgramState.h"
#include "shell/AppContext.h"
#include "shell/VantrelApp.h"
#include "shell/ui/StatusDlg.h"
#include "support/QtTestEnvironment.h"

TEST(ProgramStateQt, TheUiLibrariesRegisterTheirResets) {
    const std::vector<std::string> names = registeredStateResets();
    EXPECT_NE(std::find(names.begin(), names.end(), "imagedoc_ui"), names.end());
}

TEST(ProgramStateQt, TheResetForgetsTheWindowsHeldAndOurOwnPrinter) {
    CVantrelApp app;
    ModelessWindows& windows = app.context().modeless;
    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr, windows));
    std::unique_ptr<CThresholdDlgQt> threshold(OpenThresholdDlg(windows, nullptr));
    ASSERT_EQ(statusBoxIn(&windows), &box);
    ASSERT_EQ(thresholdDlgIn(&windows), threshold.get());
    imagePrinter().setOutputFileName(QStringLiteral("/tmp/page.pdf"));

    resetProgramState();
    EXPECT_EQ(statusBoxIn(&windows), nullptr);
    EXPECT_EQ(thresholdDlgIn(&windows), nullptr);
    EXPECT_TRUE(imagePrinter().outputFileName().isEmpty()) << "a new printer of our own";
}
