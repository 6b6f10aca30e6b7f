// The Input and Result dialogs on Qt: what they show and the code each way of
// ending them gives through QtUi.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/framework/qt/QtUi.h"
#include "shell/InputDlg.h"
#include "shell/ResultPromptDlg.h"
#include "shell/ui/InputDlgQt.h"
#include "shell/ui/ResultPromptDlgQt.h"
#include "shell/ui/SharedDialogs.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"

namespace {

// Runs act on the next modal dialog of type D once it shows. Should the dialog
// still be up half a minute later (long even for a loaded machine), it is cancelled and
// the test fails instead of hanging.
template <class D> void whenShown(std::function<void(D&)> act) {
    // The timer has no parent and deletes itself with deleteLater once it finds the dialog. A 1 ms
    // interval lets it fire inside the event loop that DoModal runs while the dialog is open,
    // which is the only time the dialog exists.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // activeModalWidget gives the topmost modal widget, and qobject_cast turns it to null
        // unless it is a D, so a modal dialog of another type is passed over and polling goes on.
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        // A poll still waiting for its deletion must not act on a later dialog.
        poll->stop();
        poll->deleteLater();
        // The QPointer becomes null if act or the dialog's own ending deletes the dialog, so the
        // 30-second check never touches a freed widget.
        QPointer<D> guard(dialog);
        act(*dialog);
        QTimer::singleShot(30000, [guard] {
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                guard->reject();
            }
        });
    });
    // This must run before the caller enters DoModal, because DoModal does not return until the
    // dialog has been ended.
    poll->start(1);
}

// Only a KeyPress is sent, synchronously. On a QDialog, Return activates the default button and
// Escape calls reject(), which is all these tests need.
void sendKey(QWidget& target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
}

class SharedDialogsQt : public ::testing::Test {
protected:
    // Registration runs before every test, ahead of any DoModal call that has to find a Qt dialog
    // for its data.
    void SetUp() override { registerSharedDialogs(); }
};

TEST_F(SharedDialogsQt, InputShowsPromptAndValueAndReturnsTheEditOnOk) {
    QtUi qtUi;
    CInputDlg data;
    data.m_prompt = "Threshold <grey level> & more";
    data.m_value = "128";
    // The prompt holds the characters <, > and &, so the checks below show whether the label shows
    // it as text or reads it as markup.
    whenShown<CInputDlgQt>([](CInputDlgQt& d) {
        EXPECT_EQ(d.windowTitle(), "Input");
        auto* prompt = d.findChild<QLabel*>("prompt");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->text(), "Threshold <grey level> & more");
        EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
        EXPECT_EQ(d.valueEdit()->text(), "128");
        d.valueEdit()->setText("96");
        sendKey(d, Qt::Key_Return);
    });
    // OK returns IDOK and writes the edited text "96" back into the data, replacing the "128" it
    // came in with.
    EXPECT_EQ(qtUi.DoModal(data), IDOK);
    EXPECT_EQ(data.m_value, "96");
}

TEST_F(SharedDialogsQt, InputCancelledKeepsTheProposedValue) {
    // Each way of cancelling gets its own QtUi and data, so the value left by one pass cannot mask
    // the other.
    for (const char* how : {"Cancel", "Escape"}) {
        QtUi qtUi;
        CInputDlg data;
        data.m_value = "128";
        const std::string way = how;
        whenShown<CInputDlgQt>([way](CInputDlgQt& d) {
            d.valueEdit()->setText("7");
            if (way == "Escape") {
                sendKey(d, Qt::Key_Escape);
                return;
            }
            // A button's text may carry a mnemonic ampersand, so both spellings of Cancel are
            // matched.
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == "Cancel" || b->text() == "&Cancel") b->click();
        });
        EXPECT_EQ(qtUi.DoModal(data), IDCANCEL) << how;
        // The "7" typed into the edit is dropped: a cancelled dialog leaves the proposed value as
        // it was.
        EXPECT_EQ(data.m_value, "128") << how;
    }
}

// One way of ending the Result dialog: a label used in failure messages, the action that ends it,
// and the code DoModal is expected to return.
struct ResultCase {
    const char* how;
    std::function<void(CResultPromptDlgQt&)> end;
    int code;
};

TEST_F(SharedDialogsQt, ResultGivesTheCodeOfEachWayOut) {
    const ResultCase cases[] = {
        {"Accept", [](CResultPromptDlgQt& d) { d.acceptButton()->click(); }, IDOK},
        {"Return presses Accept", [](CResultPromptDlgQt& d) { sendKey(d, Qt::Key_Return); }, IDOK},
        {"Reject Value", [](CResultPromptDlgQt& d) { d.rejectValueButton()->click(); }, 4316},
        {"Skip Use", [](CResultPromptDlgQt& d) { d.skipButton()->click(); }, IDCANCEL},
        {"Escape", [](CResultPromptDlgQt& d) { sendKey(d, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](CResultPromptDlgQt& d) { d.close(); }, IDCANCEL},
    };
    for (const ResultCase& c : cases) {
        QtUi qtUi;
        CResultPromptDlg data;
        data.m_result = "42 capillaries/mm";
        // Capturing c by reference is sound because DoModal below blocks until this lambda has run
        // and the dialog has closed.
        whenShown<CResultPromptDlgQt>([&c](CResultPromptDlgQt& d) {
            EXPECT_EQ(d.windowTitle(), "Result");
            auto* text = d.findChild<QLabel*>("results");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), "42 capillaries/mm");
            EXPECT_EQ(d.acceptButton()->text(), "&Accept");
            EXPECT_EQ(d.rejectValueButton()->text(), "&Reject Value");
            EXPECT_EQ(d.skipButton()->text(), "&Skip Use");
            c.end(d);
        });
        // From the caller's side, through the installed Ui.
        ScopedUi installed(qtUi);
        EXPECT_EQ(data.DoModal(), c.code) << c.how;
    }
}

} // namespace
