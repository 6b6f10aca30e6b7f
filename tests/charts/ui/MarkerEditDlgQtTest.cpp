// The Edit Marker window: it shows the marker, Update and Enter apply and keep
// it open, Escape puts back what was shown, closing applies and destroys it,
// and the marker's destruction closes it without applying.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "charts/ChartMarkerItem.h"
#include "charts/ui/MarkerEditDlgQt.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"

namespace {

// A chart view of a program whose modeless windows are the test's.
class ViewDouble : public IMarkerView {
public:
    // Counts the editor's calls on the view and hands back the test's own window list, so the
    // editor registers itself where markerEditorIn can find it.
    explicit ViewDouble(ModelessWindows& windows) : m_windows(windows) {}
    void OnMarkerChanged() override { ++changes; }
    void FocusView() override { ++focus; }
    ModelessWindows* modelessWindows() const override { return &m_windows; }
    int changes = 0, focus = 0;

private:
    ModelessWindows& m_windows;
};

class MarkerEditDlgQtTest : public ::testing::Test {
protected:
    // Registering the Qt dialog first is what makes CMarker::Edit open a real window.
    MarkerEditDlgQtTest() { registerMarkerEditDialog(); }
    ~MarkerEditDlgQtTest() override {
        // Any editor a test leaves open is closed, and events are run so its window's later
        // destruction happens before the window factory is cleared.
        if (CEditMarkerDlg* dlg = editor()) dlg->OnClose();
        processFor(10);
        CEditMarkerDlg::SetWindowFactory(nullptr);
    }
    // Null when no marker editor is registered in the list, as after closing or after the marker
    // is destroyed.
    CEditMarkerDlg* editor() { return markerEditorIn(&windows); }
    // The window of the dialog that exists.
    static MarkerEditDlgQt* window() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<MarkerEditDlgQt*>(w); dlg && dlg->isVisible()) return dlg;
        return nullptr;
    }
    ModelessWindows windows;
    ViewDouble view{windows};
};

// Only the key press is sent, synchronously through sendEvent, so its effect can be checked on the
// next line.
void press(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
}

} // namespace

TEST_F(MarkerEditDlgQtTest, ShowsTheMarkerAndUpdateAppliesAndStaysOpen) {
    CMarker m;
    m.SetLabel("a");
    m.text = "line 1\r\nline 2";
    m.pole = 4;
    m.Edit(&view);
    QPointer<MarkerEditDlgQt> dlg = window();
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Edit Marker");
    EXPECT_EQ(dlg->labelEdit()->text().toStdString(), "a");
    EXPECT_EQ(dlg->textEdit()->toPlainText().toStdString(), "line 1\nline 2");
    EXPECT_EQ(dlg->widthBox()->value(), 1);
    EXPECT_EQ(dlg->heightBox()->value(), 1);
    EXPECT_EQ(dlg->poleBox()->value(), 4);
    EXPECT_TRUE(dlg->updateButton()->isDefault());

    // Ten characters of label give the marker a width of 10 once applied, as checked below.
    dlg->labelEdit()->setText("0123456789");
    dlg->textEdit()->setPlainText("x\ny");
    dlg->poleBox()->setValue(6);
    dlg->updateButton()->click();
    EXPECT_EQ(m.label, "0123456789");
    EXPECT_EQ(m.width, 10);
    EXPECT_EQ(m.text, "x\r\ny");
    EXPECT_EQ(m.pole, 6);
    EXPECT_EQ(view.changes, 1);
    // Lets queued events run, so a close posted by Update would have hidden the window by the
    // check below.
    processFor(5);
    EXPECT_TRUE(dlg && dlg->isVisible());

    dlg->labelEdit()->setText("typed");
    press(dlg->labelEdit(), Qt::Key_Return); // Enter is Update
    EXPECT_EQ(m.label, "typed");
    EXPECT_EQ(view.changes, 2);
}

TEST_F(MarkerEditDlgQtTest, EscapePutsBackWhatWasShown) {
    CMarker m;
    m.SetLabel("keep");
    m.Edit(&view);
    QPointer<MarkerEditDlgQt> dlg = window();
    ASSERT_TRUE(dlg);
    dlg->labelEdit()->setText("discarded");
    // Escape goes to the dialog itself: the fields are reloaded from the marker, nothing is
    // applied, and the view gets focus once.
    press(dlg, Qt::Key_Escape);
    processFor(5);
    ASSERT_TRUE(dlg && dlg->isVisible());
    EXPECT_EQ(dlg->labelEdit()->text().toStdString(), "keep");
    EXPECT_EQ(m.label, "keep");
    EXPECT_EQ(view.focus, 1);
}

TEST_F(MarkerEditDlgQtTest, ClosingAppliesTellsTheViewTwiceAndDestroysTheWindow) {
    CMarker m;
    m.Edit(&view);
    QPointer<MarkerEditDlgQt> dlg = window();
    ASSERT_TRUE(dlg);
    dlg->heightBox()->setValue(3);
    // Closing applies and unregisters at once, and tells the view twice for this one close.
    dlg->close();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(m.height, 3);
    EXPECT_EQ(view.changes, 2);
    // The window is destroyed later, so the test waits for the guarded pointer to clear.
    EXPECT_TRUE(waitFor([&] { return dlg.isNull(); }));

    // The next Edit makes a new window.
    m.Edit(&view);
    ASSERT_NE(window(), nullptr);
}

TEST_F(MarkerEditDlgQtTest, TheMarkersDestructionClosesTheWindowWithoutApplying) {
    auto m = std::make_unique<CMarker>();
    m->Edit(&view);
    QPointer<MarkerEditDlgQt> dlg = window();
    ASSERT_TRUE(dlg);
    dlg->labelEdit()->setText("never applied");
    // Destroying the marker unregisters the editor at once; the typed label is dropped unapplied.
    m.reset();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(waitFor([&] { return dlg.isNull(); }));
}

TEST_F(MarkerEditDlgQtTest, ParentWindowGoingFirstTakesTheDialogWithIt) {
    CMarker m;
    // A view that is a window: the dialog's parent.
    struct WidgetView : QWidget, IMarkerView {
        explicit WidgetView(ModelessWindows& windows) : shared(windows) {}
        void OnMarkerChanged() override {}
        void FocusView() override {}
        ModelessWindows* modelessWindows() const override { return &shared; }
        ModelessWindows& shared;
    };
    auto widgetView = std::make_unique<WidgetView>(windows);
    m.Edit(widgetView.get());
    ASSERT_NE(editor(), nullptr);
    QPointer<MarkerEditDlgQt> dlg = window();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->parentWidget(), widgetView.get());
    // With m_view cleared, only Qt's deletion of children can take the dialog down, and that also
    // unregisters the editor at once.
    editor()->m_view = nullptr; // the view forgot to close it
    widgetView.reset();
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(editor(), nullptr);
}
