// The Magnification dialog on Qt: registered for its data, the table's rows and the default
// shown, and the buttons pressed through the widgets acting on the settings file.

#include <gtest/gtest.h>

#include <typeindex>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "imagedoc/MagTable.h"
#include "imagedoc/ui/MagnificationDlgQt.h"
#include "platform/framework/qt/QtUi.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"

namespace {

// Each test gets a fresh ScopedProfile, a ScriptedUi that records messages, and a ScopedUi that
// installs it. Members are built in declaration order and destroyed in reverse, so the
// installation ends before the scripted user goes away.
class MagnificationDlgQtTest : public ::testing::Test {
protected:
    // Reads the list widget's rows top to bottom as their shown text, so a whole table can be
    // checked in one comparison.
    QStringList rows(const CMagnificationDlgQt& d) const {
        QStringList r;
        for (int i = 0; i < d.list()->count(); ++i)
            r << d.list()->item(i)->text();
        return r;
    }
    // Builds an expected row with the same CMagnificationDlg::Row formatter, so the tests check
    // which rows appear and in what order, not how a row is spelled.
    static QString row(double x, double y, const char* name, unsigned date) {
        return QString::fromStdString(CMagnificationDlg::Row(x, y, name, date));
    }
    // Clicks a button found by object name, as the user would. ASSERT in a void helper only
    // returns from the helper, so a missing button fails the test while the caller carries on.
    void press(const CMagnificationDlgQt& d, const char* name) {
        auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    ScopedProfile profile;
    ScriptedUi user;
    ScopedUi installed{user};
};

TEST_F(MagnificationDlgQtTest, ButtonsWorkTheTableThroughTheWidgets) {
    registerMagnificationDialog();
    EXPECT_TRUE(QtUi::hasRunner(std::type_index(typeid(CMagnificationDlg))));
    // The table and the default are written before the dialog is built, so its constructor finds
    // two rows and a default to show.
    AddMag(1, 2, "first", 10);
    AddMag(3, 4, "second", 20);
    SaveDefaultMag(5, 6, "standard", 30);

    CMagnificationDlg data;
    data.m_xscale = 0.5;
    data.m_yscale = 0.25;
    data.m_name = "image";
    data.m_date = 40;
    data.m_xunits = "um";
    data.m_yunits = "mm";
    CMagnificationDlgQt d(data);
    EXPECT_EQ(d.windowTitle(), "Magnification");
    EXPECT_EQ(rows(d), QStringList({row(1, 2, "first", 10), row(3, 4, "second", 20)}));
    EXPECT_EQ(d.defaultLabel()->text(), row(5, 6, "standard", 30));
    EXPECT_EQ(d.xScaleEdit()->text(), "0.5");
    EXPECT_EQ(d.yScaleEdit()->text(), "0.25");
    EXPECT_EQ(d.nameEdit()->text(), "image");
    EXPECT_EQ(d.dateLabel()->text(), QString::fromStdString(CMagnificationDlg::DateText(40)));
    EXPECT_EQ(d.findChild<QLabel*>("xunits")->text(), "um");
    EXPECT_EQ(d.findChild<QLabel*>("yunits")->text(), "mm");

    // Add takes what the edits hold.
    d.xScaleEdit()->setText("0.125");
    d.nameEdit()->setText("added");
    // Add takes x from the edit (0.125) and y still showing from the data (0.25). The new row's
    // date is read back from data.m_date, so Add stamps the data as well as the table.
    press(d, "add");
    const unsigned added = data.m_date;
    ASSERT_EQ(d.list()->count(), 3);
    EXPECT_EQ(d.list()->item(2)->text(), row(0.125, 0.25, "added", added));
    EXPECT_EQ(d.dateLabel()->text(), QString::fromStdString(CMagnificationDlg::DateText(added)));

    // Select fills the edits from the selected row.
    d.list()->setCurrentRow(1);
    // Row 1 is ("second", 3, 4, dated 20); its values replace the edits and the date label.
    press(d, "select");
    EXPECT_EQ(d.xScaleEdit()->text(), "3");
    EXPECT_EQ(d.yScaleEdit()->text(), "4");
    EXPECT_EQ(d.nameEdit()->text(), "second");
    EXPECT_EQ(d.dateLabel()->text(), QString::fromStdString(CMagnificationDlg::DateText(20)));

    d.list()->setCurrentRow(0);
    press(d, "setDefault");
    EXPECT_EQ(d.defaultLabel()->text(), row(1, 2, "first", 10));

    // Remove acts on the current row, still row 0 ("first"), so the settings count drops from 3 to
    // 2.
    press(d, "remove");
    EXPECT_EQ(rows(d), QStringList({row(3, 4, "second", 20), row(0.125, 0.25, "added", added)}));
    EXPECT_EQ(GetMagCount(), 2);

    // Without a selection the buttons do nothing.
    d.list()->clearSelection();
    press(d, "remove");
    EXPECT_EQ(d.list()->count(), 2);

    // OK takes what the edits hold after Select: x 3, name "second", and date 20.
    d.accept();
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(data.m_xscale, 3.0);
    EXPECT_EQ(data.m_name, "second");
    EXPECT_EQ(data.m_date, 20u);
    EXPECT_TRUE(user.messages.empty());
}

// "abc" is refused twice, once by Add and once by OK, so two messages come up, nothing is stored,
// and the result is not IDOK.
TEST_F(MagnificationDlgQtTest, ScaleThatIsNoNumberIsRefused) {
    CMagnificationDlg data;
    CMagnificationDlgQt d(data);
    d.yScaleEdit()->setText("abc");
    press(d, "add");
    EXPECT_EQ(GetMagCount(), 0);
    d.accept();
    EXPECT_NE(d.result(), IDOK);
    EXPECT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.lastMessage(), "Please enter a number.");
}

TEST_F(MagnificationDlgQtTest, TypingAnXScaleDatesTheSet) {
    CMagnificationDlg data;
    data.m_date = 40;
    CMagnificationDlgQt d(data);
    // A change made by the program leaves the date alone; only typing into the focused edit stamps
    // it with the current time, checked as no earlier than the time read just before.
    d.xScaleEdit()->setText("2"); // set by the program: no new date
    EXPECT_EQ(data.m_date, 40u);
    const unsigned before = unsigned(std::time(nullptr));
    d.xScaleEdit()->setFocus();
    d.xScaleEdit()->insert("5");
    EXPECT_GE(data.m_date, before);
}

} // namespace
