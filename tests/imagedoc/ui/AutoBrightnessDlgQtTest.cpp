// The Auto Brightness dialog on Qt: it opens with the controller's values, Apply copies the
// edits into the controller, bad edits are refused, the readouts follow the controller
// while the window is shown, and closing it deletes the window and hands the focus back.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "imagedoc/ui/AutoBrightnessDlgQt.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"

namespace {

// Fixture that loads the controller with known values and routes the dialog's messages into
// `user`. `installed` is declared after `user`, so it is built with `user` already in place.
class AutoBrightnessDlgQtTest : public ::testing::Test {
protected:
    AutoBrightnessDlgQtTest() {
        control.Init(25.0);
        control.rows = 12.7;
        control.target = 150;
        control.goodError = 9;
        control.noTissue = 25;
        control.flashMin = 60;
        control.flashMax = 4000;
        control.timeConstant = 2.5;
        control.gain = 7.25;
        control.brightness = 131;
        // SetFlash comes after the fields are filled. The first test expects both the lastgood and
        // the flash readouts to show 820 from this call.
        control.SetFlash(820);
    }

    // Finds a button by its object name and clicks it. If the button is missing, ASSERT_NE fails
    // the test but returns only from this helper, so the caller carries on.
    static void press(QWidget& w, const char* name) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    CAutoFlashControl control;
    ScriptedUi user;
    ScopedUi installed{user};
};

} // namespace

TEST_F(AutoBrightnessDlgQtTest, OpensWithTheControllersValuesAndApplies) {
    CAutoBrightnessDlgQt d(nullptr, control);
    EXPECT_EQ(d.windowTitle(), "Auto Brightness");
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.targetEdit()->text(), "150");
    EXPECT_EQ(d.goodErrorEdit()->text(), "9");
    EXPECT_EQ(d.noTissueEdit()->text(), "25");
    EXPECT_EQ(d.flashMinEdit()->text(), "60");
    EXPECT_EQ(d.flashMaxEdit()->text(), "4000");
    EXPECT_EQ(d.timeConstantEdit()->text(), "2.5");
    EXPECT_EQ(d.gainEdit()->text(), "7.25");
    EXPECT_EQ(d.rowsEdit()->text(), "12"); // truncated
    EXPECT_EQ(d.brightnessLabel()->text(), "brightness=131");
    EXPECT_EQ(d.lastGoodLabel()->text(), "lastgood=820");
    EXPECT_EQ(d.flashLabel()->text(), "flash=820");

    // Read before Apply so the final check can show that Apply leaves the coefficient as Init set
    // it.
    const double coefficient = control.coefficient;
    d.targetEdit()->setText("180");
    d.goodErrorEdit()->setText("12");
    d.noTissueEdit()->setText("35");
    d.flashMinEdit()->setText("50");
    d.flashMaxEdit()->setText("4500");
    d.timeConstantEdit()->setText("3");
    d.gainEdit()->setText("12.5");
    d.rowsEdit()->setText("20");
    press(d, "apply");
    // No message was recorded, so every edited field passed its check.
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(control.target, 180);
    EXPECT_EQ(control.goodError, 12);
    EXPECT_EQ(control.noTissue, 35);
    EXPECT_EQ(control.flashMin, 50);
    EXPECT_EQ(control.flashMax, 4500);
    EXPECT_EQ(control.timeConstant, 3.0);
    EXPECT_EQ(control.gain, 12.5);
    EXPECT_EQ(control.rows, 20.0);
    EXPECT_EQ(control.coefficient, coefficient); // until the next Init
}

TEST_F(AutoBrightnessDlgQtTest, RefusesEditsThatDoNotPass) {
    CAutoBrightnessDlgQt d(nullptr, control);
    struct Case {
        QLineEdit* edit;
        const char* text;
        const char* message;
    };
    // Each case puts one bad text into one field. The message is the one the dialog must record
    // for that field's check.
    const Case cases[] = {
        {d.rowsEdit(), "1", "Please enter an integer between 2 and 100."},
        {d.rowsEdit(), "101", "Please enter an integer between 2 and 100."},
        {d.rowsEdit(), "ten", "Please enter an integer."},
        {d.targetEdit(), "1.5", "Please enter an integer."},
        {d.gainEdit(), "", "Please enter a number."},
    };
    for (const Case& c : cases) {
        const QString before = c.edit->text();
        c.edit->setText(QString::fromLatin1(c.text));
        // Every case except the target one puts a valid 200 in the target. So target staying at
        // 150 shows that a refused apply writes no field at all, not even the valid ones.
        d.targetEdit()->setText(c.edit == d.targetEdit() ? QString::fromLatin1(c.text) : QString("200"));
        EXPECT_FALSE(d.apply()) << c.text;
        EXPECT_EQ(user.lastMessage(), c.message) << c.text;
        EXPECT_EQ(control.target, 150) << c.text; // nothing applied
        EXPECT_EQ(control.rows, 12.7) << c.text;
        // The bad field is restored so the next case has only its own field failing. The target
        // keeps 200, which the rows loop below relies on.
        c.edit->setText(before);
    }
    // One message per refused apply, so no case was silently accepted or reported twice.
    EXPECT_EQ(user.messages.size(), std::size(cases));
    // The ends of the rows' range pass.
    for (const char* rows : {"2", "100"}) {
        d.rowsEdit()->setText(QString::fromLatin1(rows));
        EXPECT_TRUE(d.apply()) << rows;
        EXPECT_EQ(control.rows, QString::fromLatin1(rows).toDouble());
    }
}

TEST_F(AutoBrightnessDlgQtTest, ReadoutsFollowTheControllerWhileShown) {
    CAutoBrightnessDlgQt d(nullptr, control);
    // The refresh timer runs only while the window is shown. Its interval is 250 ms.
    EXPECT_FALSE(d.refreshTimer().isActive());
    EXPECT_EQ(d.refreshTimer().interval(), 250);
    d.show();
    EXPECT_TRUE(d.refreshTimer().isActive());

    // The loop moves on; the user has typed a target but not applied it.
    control.brightness = 90;
    control.Step();
    d.targetEdit()->setText("175");
    // refresh is called directly instead of waiting for the timer, so the checks do not depend on
    // timing.
    d.refresh();
    EXPECT_EQ(d.brightnessLabel()->text(), "brightness=90");
    EXPECT_EQ(d.flashLabel()->text(), QString("flash=%1").arg(control.flash));
    EXPECT_EQ(d.lastGoodLabel()->text(), "lastgood=820");
    EXPECT_EQ(d.targetEdit()->text(), "175"); // the maximum did not change: edits stay

    // The maximum changed under the dialog: it shows it, and the fields again.
    control.flashMax = 3000;
    // With flashMax changed, refresh reloads every edit field from the controller. That throws
    // away the unapplied 175, which is why target reads 150 again.
    d.refresh();
    EXPECT_EQ(d.flashMaxEdit()->text(), "3000");
    EXPECT_EQ(d.targetEdit()->text(), "150");
    // refresh only reads: it does not write the dialog's fields back into the controller.
    EXPECT_EQ(control.flashMax, 3000);

    // Hiding stops the timer and showing starts it again, so a hidden dialog does no polling.
    d.hide();
    EXPECT_FALSE(d.refreshTimer().isActive());
    d.show();
    EXPECT_TRUE(d.refreshTimer().isActive());
}

TEST_F(AutoBrightnessDlgQtTest, ClosingDeletesTheWindowAndReturnsTheFocus) {
    QWidget view;
    view.setFocusPolicy(Qt::StrongFocus);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
    // Two passes: pass 0 closes the dialog with Escape, pass 1 with close(), as the close box
    // does.
    for (int how = 0; how < 2; ++how) {
        // QPointer becomes null once the dialog is deleted, which is what the waitFor below polls
        // for.
        QPointer<CAutoBrightnessDlgQt> d = showAutoBrightnessDialog(&view);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->parentWidget(), &view);
        EXPECT_TRUE(d->refreshTimer().isActive());
        d->activateWindow();
        d->targetEdit()->setFocus();
        // Waits until focus has really left the view; otherwise the final focus check would pass
        // without the dialog handing anything back.
        ASSERT_TRUE(waitFor([&] { return !view.hasFocus(); }));
        if (how == 0) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(d, &escape);
        } else {
            d->close(); // the close box
        }
        EXPECT_TRUE(waitFor([&] { return d.isNull(); })) << how;
        EXPECT_TRUE(waitFor([&] { return view.hasFocus(); })) << how;
    }
}
