// The threshold dialog's window: there is one at a time, it is modeless, its controls
// drive each other, Apply reaches the view it serves, and closing it in any way destroys
// it and frees its slot of the program's modeless windows, so the next opening makes a
// new one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "imagedoc/ui/ThresholdDlgQt.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"

namespace {

class CountingView : public IThresholdView {
public:
    intptr_t OnThresholdMessage(uintptr_t wParam, intptr_t lParam) override {
        if (wParam == 1 && lParam == 0) ++applies;
        return 0;
    }
    int applies = 0;
};

} // namespace

TEST(ThresholdDlgQt, OneModelessDialogWhoseControlsFollowEachOther) {
    ModelessWindows windows;
    CThresholdDlgQt* dlg = OpenThresholdDlg(windows, nullptr);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(thresholdDlgIn(&windows), dlg);
    EXPECT_EQ(OpenThresholdDlg(windows, nullptr), dlg) << "a second opening finds the first";
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Threshold");
    EXPECT_EQ(dlg->slider()->minimum(), 0);
    EXPECT_EQ(dlg->slider()->maximum(), 200);
    EXPECT_EQ(dlg->valueBox()->maximum(), 32767);

    CountingView view;
    dlg->data().m_view = &view;
    dlg->data().m_maximum = 50.0;
    dlg->data().m_value = 25;
    dlg->showFields();
    EXPECT_EQ(dlg->slider()->value(), 100);
    EXPECT_EQ(dlg->valueBox()->value(), 25);

    dlg->slider()->setValue(0); // the top
    EXPECT_EQ(dlg->data().m_value, 50);
    EXPECT_EQ(dlg->valueBox()->value(), 50);

    dlg->valueBox()->stepDown(); // the spin button
    EXPECT_EQ(dlg->data().m_value, 49);
    EXPECT_EQ(dlg->slider()->value(), 4);

    // A typed number counts on Apply even before the edit is left.
    auto* typed = dlg->valueBox()->findChild<QLineEdit*>();
    ASSERT_NE(typed, nullptr);
    typed->setText(QStringLiteral("12"));
    dlg->applyButton()->click();
    EXPECT_EQ(dlg->data().m_value, 12);
    EXPECT_EQ(view.applies, 1);
    EXPECT_TRUE(dlg->isVisible()) << "Apply does not close";

    QPointer<CThresholdDlgQt> first(dlg);
    dlg->closeButton()->click();
    EXPECT_EQ(thresholdDlgIn(&windows), nullptr);
    processFor(0);
    EXPECT_TRUE(first.isNull()) << "closing destroys the window";
}

TEST(ThresholdDlgQt, EscAndTheCloseBoxDestroyTheWindowToo) {
    ModelessWindows windows;
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "close box");
        QPointer<CThresholdDlgQt> dlg(OpenThresholdDlg(windows, nullptr));
        ASSERT_FALSE(dlg.isNull());
        if (esc) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dlg.data(), &key);
        } else
            dlg->close();
        EXPECT_EQ(thresholdDlgIn(&windows), nullptr);
        // Opened again before the old window is gone: a new one.
        CThresholdDlgQt* again = OpenThresholdDlg(windows, nullptr);
        EXPECT_NE(again, dlg.data());
        processFor(0);
        EXPECT_TRUE(dlg.isNull());
        EXPECT_EQ(thresholdDlgIn(&windows), again) << "the old window going leaves the new one";
        delete again;
        EXPECT_EQ(thresholdDlgIn(&windows), nullptr) << "deleting the window frees the slot";
    }
}
