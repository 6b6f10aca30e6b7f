// The windows' side of the program's reset: the ui libraries register theirs, which
// forget the windows they held and the printer made without the program's.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QPrinter>

#include "imagedoc/ui/ImagePrintQt.h"
#include "imagedoc/ui/ThresholdDlgQt.h"
#include "platform/base/ProgramState.h"
#include "shell/ui/StatusDlg.h"
#include "support/QtTestEnvironment.h"

TEST(ProgramStateQt, TheUiLibrariesRegisterTheirResets) {
    const std::vector<std::string> names = registeredStateResets();
    for (const char* library : {"imagedoc_ui", "shell_ui"})
        EXPECT_NE(std::find(names.begin(), names.end(), library), names.end()) << library;
}

TEST(ProgramStateQt, TheResetForgetsTheWindowsHeldAndOurOwnPrinter) {
    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr));
    std::unique_ptr<CThresholdDlgQt> threshold(OpenThresholdDlg(nullptr));
    ASSERT_EQ(theStatusBox, &box);
    ASSERT_EQ(theThresholdDlg, threshold.get());
    imagePrinter().setOutputFileName(QStringLiteral("/tmp/page.pdf"));

    resetProgramState();
    EXPECT_EQ(theStatusBox, nullptr);
    EXPECT_EQ(theThresholdDlg, nullptr);
    EXPECT_TRUE(imagePrinter().outputFileName().isEmpty()) << "a new printer of our own";
}
