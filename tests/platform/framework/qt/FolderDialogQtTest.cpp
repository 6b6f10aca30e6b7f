// The folder prompt on Qt: the instruction inside the dialog, where it opens, and a
// typed folder that does not exist yet being created and chosen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/framework/qt/FolderDialogQt.h"
#include "platform/framework/qt/QtUi.h"
#include "support/TempDir.h"

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Types a name into the browser's name field and presses Choose, as a user does.
void chooseTyped(FolderDialogQt& dialog, const QString& name) {
    // The ASSERTs here return only from this helper, so the caller's test goes on after a failure.
    auto* field = dialog.browser()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(name);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
    ASSERT_NE(buttons, nullptr);
    QPushButton* choose = buttons->button(QDialogButtonBox::Ok);
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(choose->isEnabled());
    // The ampersand marks C as the button's keyboard mnemonic.
    EXPECT_EQ(choose->text(), QStringLiteral("&Choose"));
    choose->click();
}

TEST(FolderDialogQt, TheInstructionIsInTheDialogAndItsFirstLineNamesTheWindow) {
    struct Case {
        QString instruction, title;
    };
    // The title is the instruction's first line, so a one-line instruction becomes the whole
    // title.
    for (const Case& c : {Case{"Select Recording folder\ncurrently /rec", "Select Recording folder"},
                          Case{"Open or create a new data folder", "Open or create a new data folder"}}) {
        FolderDialogQt dialog(c.instruction, QString());
        EXPECT_EQ(dialog.windowTitle(), c.title);
        auto* text = dialog.findChild<QLabel*>(QStringLiteral("instruction"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.instruction);
        // Plain text means a path is shown exactly as given and is never taken as markup.
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
    }
}

TEST(FolderDialogQt, OpensAtTheFolderItsNearestParentOrHome) {
    TempDir dir;
    dir.write("data/.keep", "");
    struct Case {
        std::string start, opens;
    };
    const std::string home = QDir::homePath().toStdString();
    for (const Case& c :
         {Case{"", home}, Case{dir.file("data"), dir.file("data")},
          Case{dir.file("data/gone/deeper"), dir.file("data")}, Case{"/no-such-folder-of-vantrel/x", home}}) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(FolderDialogQt::startFolder(q(c.start)).toStdString(), c.opens);
        FolderDialogQt dialog(QStringLiteral("t"), q(c.start));
        // The dialog's browser opens where the static startFolder says it will.
        EXPECT_EQ(QDir(dialog.browser()->directory()).absolutePath().toStdString(), c.opens);
    }
}

TEST(FolderDialogQt, ATypedFolderThatDoesNotExistIsCreatedAndChosen) {
    TempDir dir;
    // Writing a file inside data makes that folder exist for the dialog to start in.
    dir.write("data/.keep", "");
    struct Case {
        QString typed;
        std::string chosen;
    };
    for (const Case& c :
         {Case{"new data", dir.file("data/new data")}, Case{"two/levels", dir.file("data/two/levels")},
          Case{q(dir.file("absolute")), dir.file("absolute")}}) {
        SCOPED_TRACE(c.chosen);
        FolderDialogQt dialog(QStringLiteral("Open or create a new data folder"), q(dir.file("data")));
        dialog.show();
        chooseTyped(dialog, c.typed);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // An accepted dialog is hidden, and folder() gives the path it created.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.folder().toStdString(), c.chosen);
        EXPECT_TRUE(QFileInfo(q(c.chosen)).isDir());
    }
}

TEST(FolderDialogQt, ANameOfAFileIsRefusedAndTheDialogStays) {
    TempDir dir;
    dir.write("data/notes.txt", "x");
    FolderDialogQt dialog(QStringLiteral("t"), q(dir.file("data")));
    dialog.show();
    QString warning;
    // A zero timer runs once an event loop turns, here inside the warning box's modal loop. It
    // reads the text and accepts the box, so the click below returns.
    QTimer::singleShot(0, [&warning] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    chooseTyped(dialog, QStringLiteral("notes.txt"));
    EXPECT_TRUE(warning.contains(QStringLiteral("is a file, not a folder"))) << warning.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // A refused name leaves no folder chosen and the existing file as it was.
    EXPECT_TRUE(dialog.folder().isEmpty());
    EXPECT_TRUE(QFileInfo(q(dir.file("data/notes.txt"))).isFile());
}

TEST(FolderDialogQt, BrowseFolderAnswersWithTheFolderCreated) {
    TempDir dir;
    QtUi qtUi;
    // BrowseFolder shows the dialog modally, so this callback runs inside its loop and finds it as
    // the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<FolderDialogQt*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        chooseTyped(*dialog, QStringLiteral("vantrel data"));
    });
    ::testing::internal::CaptureStdout();
    const std::optional<std::string> chosen =
        qtUi.BrowseFolder("Open or create a new data folder", dir.path());
    // The folder it opens on is printed on stdout before the dialog shows.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "path: " + dir.path() + "\n")
        << "the folder it opens on, for a script watching the program";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.file("vantrel data"));
    EXPECT_TRUE(dir.exists("vantrel data"));

    // Enter in the name field chooses too.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<FolderDialogQt*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->browser()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->setText(QStringLiteral("typed"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        // If Enter did not accept, rejecting the dialog lets BrowseFolder return instead of
        // waiting forever. The assertion on entered then fails.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Enter did not choose";
            dialog->reject();
        }
    });
    const std::optional<std::string> entered = qtUi.BrowseFolder("t", dir.path());
    ASSERT_TRUE(entered.has_value());
    EXPECT_EQ(*entered, dir.file("typed"));
    EXPECT_TRUE(dir.exists("typed"));

    QTimer::singleShot(0, [] {
        // Cancelling the dialog makes BrowseFolder return no value.
        if (QWidget* dialog = QApplication::activeModalWidget()) qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(qtUi.BrowseFolder("t", dir.path()).has_value());
}

} // namespace
