// The Focus Measurement dialog on Qt: it shows the data, OK takes whole numbers as typed
// and refuses anything else, Cancel leaves the data alone.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "imagedoc/ui/FocusMeasureDlgQt.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"

TEST(FocusMeasureDlgQt, OkTakesWholeNumbersAsTyped) {
    ScriptedUi user;
    ScopedUi installed{user};
    FocusSwitch focusSwitch;
    CFocusMeasureDlg data(focusSwitch);
    data.m_enable = true;
    data.m_gap = 30;
    data.m_threshold = 1;
    data.m_box = 55;
    data.m_method = 2;
    CFocusMeasureDlgQt d(data);
    EXPECT_EQ(d.windowTitle(), "Focus Measurement");
    EXPECT_TRUE(d.enableBox()->isChecked());
    EXPECT_EQ(d.boxEdit()->text(), "55");

    d.gapEdit()->setText("-4");
    d.methodEdit()->setText("3.5");
    d.accept();
    EXPECT_EQ(user.lastMessage(), "Please enter an integer.");
    EXPECT_EQ(data.m_gap, 30); // nothing taken
    EXPECT_EQ(d.result(), 0);

    d.methodEdit()->setText(" 7 ");
    d.boxEdit()->setText("150");
    d.enableBox()->setChecked(false);
    d.accept();
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(data.m_gap, -4);
    EXPECT_EQ(data.m_method, 7);
    EXPECT_EQ(data.m_box, 150);
    EXPECT_FALSE(data.m_enable);

    CFocusMeasureDlgQt again(data);
    again.gapEdit()->setText("9");
    again.reject();
    EXPECT_EQ(again.result(), IDCANCEL);
    EXPECT_EQ(data.m_gap, -4);
}
