// The Qt Ui: file filters, message boxes, dialog dispatch, clipboard, wait
// cursor and progress window.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "QtTestDoubles.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/QtUi.h"

namespace {

// One MFC filter string, "name|patterns|...||", and the Qt name filters it should turn into.
struct FilterCase {
    const char* mfc;
    QStringList qt;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, MfcFilterBecomesQtNameFilters) {
    EXPECT_EQ(QtUi::qtNameFilters(GetParam().mfc), GetParam().qt);
}

// Traced: "All (*.*)" with "*.*" becomes "All (*)"; several patterns are joined by spaces inside
// the parentheses; a name without parentheses gets the pattern list appended; a single trailing
// "|" ends the string as "||" does; spaces round "|" and ";" are dropped; an empty name takes the
// patterns as its name; an empty string gives no filters.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTest,
    ::testing::Values(FilterCase{"Images (*.bmp)|*.bmp|All (*.*)|*.*||", {"Images (*.bmp)", "All (*)"}},
                      // the name's own list is replaced by the patterns that really apply
                      FilterCase{"Images (*.bmp;*.zzg)|*.bmp;*.zzg||", {"Images (*.bmp *.zzg)"}},
                      FilterCase{"ZZ files|*.vt1;*.dvt;*.zz1||", {"ZZ files (*.vt1 *.dvt *.zz1)"}},
                      FilterCase{"Charts (*.zz1)|*.zz1|", {"Charts (*.zz1)"}},
                      FilterCase{"Spaced | *.a ; *.b ||", {"Spaced (*.a *.b)"}},
                      FilterCase{"|*.csv||", {"*.csv (*.csv)"}},
                      // a name without patterns is left out; the pairs after it still count
                      FilterCase{"No patterns||All|*.*||", {"All (*)"}}, FilterCase{"", {}}));

// Windows message box flags and the Qt buttons, default button and icon they should give.
struct BoxCase {
    unsigned flags;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::Icon icon;
};

class MessageBoxShapeTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxShapeTest, FlagsGiveButtonsDefaultAndIcon) {
    const BoxCase& c = GetParam();
    // With a null parent nothing else owns the box, so the unique_ptr deletes it.
    std::unique_ptr<QMessageBox> box(QtUi::createMessageBox("text", c.flags, "", nullptr));
    EXPECT_EQ(box->standardButtons(), c.buttons);
    EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->text(), "text");
}

using B = QMessageBox;
// Traced: MB_DEFBUTTON3 with Abort, Retry, Ignore makes Ignore the default; with only Retry and
// Cancel it falls back to the first button, Retry. MB_ICONSTOP gives Critical and
// MB_ICONEXCLAMATION gives Warning.
INSTANTIATE_TEST_SUITE_P(
    Flags, MessageBoxShapeTest,
    ::testing::Values(BoxCase{MB_OK, B::Ok, B::Ok, B::NoIcon},
                      BoxCase{MB_OKCANCEL | MB_ICONQUESTION, B::Ok | B::Cancel, B::Ok, B::Question},
                      BoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONSTOP,
                              B::Abort | B::Retry | B::Ignore, B::Ignore, B::Critical},
                      BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, B::Yes | B::No | B::Cancel,
                              B::No, B::Warning},
                      BoxCase{MB_YESNO | MB_ICONINFORMATION, B::Yes | B::No, B::Yes, B::Information},
                      BoxCase{MB_RETRYCANCEL | MB_DEFBUTTON3, B::Retry | B::Cancel, B::Retry, B::NoIcon}));

// Presses a button of the next modal message box once it shows.
void pressWhenShown(QMessageBox::StandardButton which) {
    // A timer with no parent; it removes itself with deleteLater once it has acted.
    auto* poll = new QTimer;
    // poll is the context object, so the connection ends when the timer is deleted.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, which] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Fires every millisecond until a modal message box is active; any other modal widget is
        // ignored.
        if (box == nullptr) return;
        // A poll still waiting for its deletion must not act on a later dialog.
        poll->stop();
        // A poll still waiting for its deletion must not act on a later dialog.
        poll->stop();
        // deleteLater rather than delete, because this runs inside the timer's own timeout signal.
        poll->deleteLater();
        // When the box lacks the asked button it is rejected, so the blocking MessageBox call
        // still returns instead of waiting forever.
        if (QAbstractButton* b = box->button(which))
            b->click();
        else
            box->reject();
    });
    // Started before the caller blocks in the message box; the timer then fires inside the box's
    // own event loop.
    poll->start(1);
}

// Flags of the box, the button pressed and the Windows result it should map to.
struct AnswerCase {
    unsigned flags;
    QMessageBox::StandardButton pressed;
    int result;
};

class MessageBoxAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MessageBoxAnswerTest, PressedButtonGivesTheWindowsResult) {
    QtUi qtUi;
    // Must be armed before MessageBox, which does not return until the box is answered.
    pressWhenShown(GetParam().pressed);
    EXPECT_EQ(qtUi.MessageBox("question", GetParam().flags), GetParam().result);
}

// Each case maps one pressed Qt button to its Windows id, e.g. Ignore in an Abort/Retry/Ignore box
// to IDIGNORE.
INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxAnswerTest,
                         ::testing::Values(AnswerCase{MB_OK, B::Ok, IDOK},
                                           AnswerCase{MB_OKCANCEL, B::Cancel, IDCANCEL},
                                           AnswerCase{MB_ABORTRETRYIGNORE, B::Abort, IDABORT},
                                           AnswerCase{MB_ABORTRETRYIGNORE, B::Ignore, IDIGNORE},
                                           AnswerCase{MB_YESNOCANCEL, B::No, IDNO},
                                           AnswerCase{MB_YESNO, B::Yes, IDYES},
                                           AnswerCase{MB_RETRYCANCEL, B::Retry, IDRETRY}));

// Data types keyed to dialogs; ColourData has a runner in this test, SizeData none.
struct ColourData : DialogData {
    int red = 0;
};
struct SizeData : DialogData {
    int width = 0;
};
// Derives from ColourData to show the lookup is by exact type, not by base class.
struct LargeColourData : ColourData {};

TEST(QtUiDialogs, DoModalRunsTheDialogRegisteredForTheDataType) {
    // Starts at a non-null marker, so the later check tells a runner that received null apart from
    // one that never ran.
    QWidget* parentSeen = reinterpret_cast<QWidget*>(1);
    // Registers the runner for ColourData; DoModal hands it the data and the parent widget and
    // returns its result.
    registerDialog<ColourData>([&](ColourData& d, QWidget* parent) {
        parentSeen = parent;
        d.red = 200;
        return int(IDOK);
    });
    QtUi qtUi;
    ColourData colour;
    EXPECT_EQ(qtUi.DoModal(colour), IDOK);
    EXPECT_EQ(colour.red, 200);
    EXPECT_EQ(parentSeen, nullptr); // no window open

    // Unregistered types, derived ones included, are cancelled untouched.
    SizeData size;
    EXPECT_EQ(qtUi.DoModal(size), IDCANCEL);
    LargeColourData large;
    // LargeColourData is not matched by the ColourData runner, so it is cancelled and red keeps
    // its 0.
    EXPECT_EQ(qtUi.DoModal(large), IDCANCEL);
    EXPECT_EQ(large.red, 0);
    // A runner for CNewTypeDlgData is present without this test registering one.
    EXPECT_TRUE(QtUi::hasRunner(typeid(CNewTypeDlgData)));
}

TEST(QtUiClipboard, BytesComeBackUnderTheirMimeType) {
    QtUi qtUi;
    // Text set here must also show as the system clipboard's plain text.
    qtUi.SetClipboardText("trace\t1.5\n");
    auto text = qtUi.GetClipboard("text/plain");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), "trace\t1.5\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "trace\t1.5\n");
    // A MIME type never set gives an empty optional, not empty bytes.
    EXPECT_FALSE(qtUi.GetClipboard("application/x-zztrace"));

    // Bytes 0 and 255 show the data goes through without text conversion.
    const std::vector<uint8_t> raw{0, 1, 2, 255};
    qtUi.SetClipboard("application/x-zztrace", raw);
    EXPECT_EQ(qtUi.GetClipboard("application/x-zztrace"), raw);
    // Setting data under another type replaces the clipboard content, so the earlier text/plain is
    // gone.
    EXPECT_FALSE(qtUi.GetClipboard("text/plain"));
}

TEST(QtUiWaitCursor, NestedWaitsRestoreOnlyWhatTheySet) {
    QtUi qtUi;
    // An override cursor pushed by other code, which the wait cursor must leave in place.
    QApplication::setOverrideCursor(Qt::CrossCursor); // someone else's
    qtUi.EndWaitCursor();                             // unmatched: harmless
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Nested waits: after one End the wait cursor stays, after the second the cross returns, so
    // QtUi removes only the cursors it pushed itself.
    qtUi.BeginWaitCursor();
    qtUi.BeginWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    qtUi.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    qtUi.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Pops the test's own cursor, so the next test starts with no override cursor.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// First visible top-level QProgressDialog, or null; a hidden one counts as closed.
QProgressDialog* openProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<QProgressDialog*>(w); p != nullptr && p->isVisible()) return p;
    }
    return nullptr;
}

TEST(QtUiProgress, StopButtonIsReportedAndTheWindowGoesWithTheObject) {
    QtUi qtUi;
    // The returned object owns the progress window; it stays open as long as the object lives.
    auto progress = qtUi.OpenProgress("Correcting movement");
    QProgressDialog* dialog = openProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Correcting movement");
    progress->SetRange(0, 10);
    progress->SetPos(4);
    progress->SetText("frame 4");
    // SetRange(0, 10) then SetPos(4) shows as value 4; SetText becomes the label.
    EXPECT_EQ(dialog->value(), 4);
    EXPECT_EQ(dialog->labelText(), "frame 4");
    EXPECT_FALSE(progress->Stopped());
    // As the Cancel button would; the object then reports Stopped.
    dialog->cancel();
    EXPECT_TRUE(progress->Stopped());
    // Destroying the object must take the window off screen.
    progress.reset();
    EXPECT_EQ(openProgressDialog(), nullptr);
}

// Opens the file dialog of spec and hands it to look before cancelling it.
void whileFileDialogOpen(const FileDialogSpec& spec, const std::function<void(QFileDialog&)>& look) {
    // Captured by reference; the single shot runs inside the dialog's modal loop, before OpenFile
    // returns, so the reference is still valid.
    bool looked = false;
    // Queued before OpenFile blocks, so it fires once the dialog's event loop runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // No file dialog yet: nothing happens, looked stays false and the check after OpenFile
        // fails.
        if (dialog == nullptr) return;
        look(*dialog);
        looked = true;
        // Rejecting makes OpenFile return no path.
        dialog->reject();
    });
    QtUi qtUi;
    EXPECT_EQ(qtUi.OpenFile(spec), std::nullopt);
    EXPECT_TRUE(looked) << "no file dialog came up";
}

TEST(QtUiFileDialog, ThePreviewPaneShowsTheTextOfTheFileUnderTheCursor) {
    FileDialogSpec spec;
    spec.initialPath = QDir::tempPath().toStdString();
    std::vector<std::string> asked;
    // Records each path asked for; the two known paths give text, anything else counts as
    // unreadable.
    spec.preview = [&](const std::string& path) -> std::optional<std::string> {
        asked.push_back(path);
        if (path == "/d/a.hdr") return "a=1";
        if (path == "/d/b.hdr") return "b=2";
        return std::nullopt; // unreadable
    };
    whileFileDialogOpen(spec, [&](QFileDialog& dialog) {
        // The pane is found by its object name "preview" and must be read-only.
        auto* pane = dialog.findChild<QPlainTextEdit*>(QStringLiteral("preview"));
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isReadOnly());
        struct Step {
            const char* path;
            const char* shown;
        };
        // An unreadable file and no file at all keep what the pane showed.
        for (const Step step : {Step{"/d/a.hdr", "a=1"}, Step{"/d/none.hdr", "a=1"}, Step{"", "a=1"},
                                Step{"/d/b.hdr", "b=2"}}) {
            // Emitting currentChanged stands for the cursor moving onto a file; an unreadable path
            // and an empty one leave "a=1" in place.
            emit dialog.currentChanged(QString::fromUtf8(step.path));
            EXPECT_EQ(pane->toPlainText().toStdString(), step.shown) << step.path;
        }
    });
    // The empty path never reaches the preview callback, only the three real paths do.
    EXPECT_EQ(asked, (std::vector<std::string>{"/d/a.hdr", "/d/none.hdr", "/d/b.hdr"}));
}

// A save dialog adds the extension of the type chosen to a name typed without one; a type
// of several extensions or of any file gives the default extension, as the Windows
// dialog does. The default extension's type is the one offered first.
TEST(QtUiFileDialog, ASaveAddsTheChosenTypesExtensionToANameTypedWithoutOne) {
    const std::string avi = "Movies (*.avi)|*.avi|All files (*.*)|*.*||";
    // The first type lists three extensions, so it gives no single extension of its own.
    const std::string images =
        "All images|*.zzg;*.tif;*.bmp|ZZ images (*.zzg)|*.zzg|TIFF (*.tif)|*.tif|Windows "
        "(*.bmp)|*.bmp||";
    const std::string chart = "Binary Files (*.bin)|*.bin|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    struct Case {
        std::string filter;
        const char* defaultExt;
        const char* chosen; // the type the user picks; none: as offered
        const char* typed;
        const char* saved;
    };
    // Traced: avi with no default and no choice gives clip.avi; "All files" with no default adds
    // nothing; with default avi it adds .avi; a typed extension is kept. For images the first type
    // has several extensions, so bmp is used; choosing TIFF gives .tif. For chart, default txt
    // makes Text Files the type offered, giving .txt; choosing Binary gives .bin. An empty filter
    // uses the default csv.
    const Case cases[] = {
        {avi, "", nullptr, "clip", "clip.avi"},
        {avi, "", "All files (*)", "clip", "clip"},
        {avi, "avi", "All files (*)", "clip", "clip.avi"},
        {avi, "avi", nullptr, "clip.mov", "clip.mov"},
        {images, "bmp", nullptr, "pic", "pic.bmp"},
        {images, "bmp", "TIFF (*.tif)", "pic", "pic.tif"},
        {chart, "txt", nullptr, "trace", "trace.txt"},
        {chart, "txt", "Binary Files (*.bin)", "trace", "trace.bin"},
        {"", "csv", nullptr, "table", "table.csv"},
    };
    // A folder of its own, made here and removed after the loop, so the saves land in a known
    // directory.
    const QString folder = QDir::tempPath() + QStringLiteral("/vantrel-save-suffix");
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        // Labels any failure with the typed name, the chosen type or "-", and the filter.
        SCOPED_TRACE(std::string(c.typed) + " " + (c.chosen ? c.chosen : "-") + " " + c.filter);
        FileDialogSpec spec;
        spec.filter = c.filter;
        spec.defaultExt = c.defaultExt;
        spec.initialPath = folder.toStdString();
        bool typed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            // The type list and name field are found by their object names; if either is missing
            // the dialog is rejected, typed stays false and the test fails after SaveFile.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (types == nullptr || name == nullptr) {
                dialog->reject();
                return;
            }
            if (c.chosen != nullptr) {
                // The type is found by its Qt form, e.g. "All files (*)", since the MFC filter was
                // converted.
                const int index = types->findText(QString::fromUtf8(c.chosen));
                EXPECT_GE(index, 0);
                types->setCurrentIndex(index);
                // setCurrentIndex does not emit activated or textActivated, so both are emitted
                // here to match a choice made by hand.
                emit types->activated(index); // as the user's choice
                emit types->textActivated(types->itemText(index));
            }
            name->setText(QString::fromUtf8(c.typed));
            typed = true;
            static_cast<QDialog*>(dialog)->accept(); // as the Save button
        });
        QtUi qtUi;
        // Blocks until the single shot has typed the name and accepted.
        const std::optional<std::string> saved = qtUi.SaveFile(spec);
        ASSERT_TRUE(typed) << "no save dialog came up";
        ASSERT_TRUE(saved.has_value());
        // The saved path is the folder, a slash and the expected file name.
        EXPECT_EQ(*saved, (folder + QLatin1Char('/') + QString::fromUtf8(c.saved)).toStdString());
    }
    QDir(folder).removeRecursively();
}

// With no preview callback set, the dialog gets no pane named "preview".
TEST(QtUiFileDialog, NoPreviewAsksForNoPane) {
    FileDialogSpec spec;
    spec.initialPath = QDir::tempPath().toStdString();
    whileFileDialogOpen(spec, [](QFileDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(QStringLiteral("preview")), nullptr);
    });
}

} // namespace
