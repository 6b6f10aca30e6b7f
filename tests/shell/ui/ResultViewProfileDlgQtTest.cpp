// The Select Profile dialog's Qt side: the list it shows, its buttons acting on
// the selected entry, and OK handing the selection to start-up.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <filesystem>

#include "shell/InputDlg.h"
#include "shell/ui/SelectProfileDlgQt.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Returns the item texts in row order, so the comparisons also check how the list is sorted.
QStringList shown(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

} // namespace

// The folder holds vantrel.ini, shown as "normal", and "b lab.ini". The .def file is the default
// settings path.
TEST(SelectProfileDlgQt, ButtonsActOnTheSelectedEntryAndOkReturnsIt) {
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    SelectProfileData data;
    data.folder = dir.path() + "/";
    data.programName = "vantrel";
    data.defaultSettingsPath = dir.write("vantrel.def", "defaults");
    dir.write("vantrel.ini", "own");
    dir.write("b lab.ini", "lab");

    CSelectProfileDlgQt dialog(data);
    EXPECT_EQ(dialog.windowTitle(), "Vantrel Select Profile");
    ASSERT_EQ(shown(*dialog.list()), (QStringList{"b lab", "normal"}));

    dialog.list()->setCurrentRow(0);
    // The scripted UI answers the next input dialog with the name "A copy", so the button needs no
    // user.
    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "A copy"; });
    dialog.findChild<QPushButton*>("addCopy")->click();
    // The copy becomes "A copy.ini", sorts before "b lab" and becomes the current entry.
    EXPECT_EQ(shown(*dialog.list()), (QStringList{"A copy", "b lab", "normal"}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("A copy.ini")));
    ASSERT_NE(dialog.list()->currentItem(), nullptr);
    EXPECT_EQ(dialog.list()->currentItem()->text(), "A copy");

    dialog.list()->setCurrentRow(1);
    // Row 1 is "b lab". Removing it leaves it out of the list and renames its file to "b lab.bak".
    dialog.findChild<QPushButton*>("remove")->click();
    EXPECT_EQ(shown(*dialog.list()), (QStringList{"A copy", "normal"}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("b lab.bak")));

    dialog.list()->setCurrentRow(0);
    // accept stores the current entry's text in data.profileName for start-up.
    dialog.accept();
    EXPECT_EQ(data.profileName, "A copy");
}
