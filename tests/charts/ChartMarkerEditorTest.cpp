// The Edit Marker dialog's behaviour without a window: loading, applying,
// cancelling, closing, and closing when its marker or its view's item goes.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "charts/ChartMarkerItem.h"
#include "support/ZchartDocTestSupport.h"

namespace {

class MarkerViewDouble : public IMarkerView {
public:
    void OnMarkerChanged() override { ++changes; }
    void FocusView() override { ++focus; }
    int changes = 0;
    int focus = 0;
};

// A window that records the calls instead of showing controls.
class WindowDouble : public IEditMarkerWindow {
public:
    explicit WindowDouble(CEditMarkerDlg& dlg) : dlg(&dlg) {}
    void ShowFields() override { ++shows; }
    void TakeFields() override { ++takes; }
    void DestroyWindow() override { destroyed = true; }
    CEditMarkerDlg* dlg;
    int shows = 0, takes = 0;
    bool destroyed = false;
};

class MarkerEditor : public ::testing::Test {
protected:
    ~MarkerEditor() override {
        if (theEditMarkerDlg) theEditMarkerDlg->OnClose();
        CEditMarkerDlg::SetWindowFactory(nullptr);
    }
    MarkerViewDouble view;
};

} // namespace

TEST_F(MarkerEditor, EditLoadsTheMarkerIntoOneDialog) {
    CMarker a, b;
    a.SetLabel("first");
    a.text = "t";
    a.pole = 5;
    b.SetLabel("2");
    ASSERT_EQ(theEditMarkerDlg, nullptr);
    EXPECT_TRUE(a.Edit(&view));
    ASSERT_NE(theEditMarkerDlg, nullptr);
    CEditMarkerDlg* dlg = theEditMarkerDlg;
    EXPECT_EQ(dlg->m_marker, &a);
    EXPECT_EQ(dlg->m_view, &view);
    EXPECT_EQ(dlg->m_label, "first");
    EXPECT_EQ(dlg->m_text, "t");
    EXPECT_EQ(dlg->m_width, 5);
    EXPECT_EQ(dlg->m_height, 1);
    EXPECT_EQ(dlg->m_pole, 5);
    b.Edit(nullptr);
    EXPECT_EQ(theEditMarkerDlg, dlg);
    EXPECT_EQ(dlg->m_marker, &b);
    EXPECT_EQ(dlg->m_label, "2");
}

TEST_F(MarkerEditor, ApplyingResizesTheBoxToANewLabelUnlessTheWidthWasTyped) {
    struct Case {
        const char* what;
        std::string label;
        int width, height;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"label only, one to ten characters", "0123456789", 1, 1, 10, 1},
        {"label and width", "0123456789", 4, 1, 4, 1},
        {"height only", "x", 1, 3, 1, 3},
    };
    for (const Case& c : cases) {
        CMarker m;
        m.SetLabel("x");
        ASSERT_EQ(m.width, 1);
        m.Edit(nullptr);
        theEditMarkerDlg->m_label = c.label;
        theEditMarkerDlg->m_width = c.width;
        theEditMarkerDlg->m_height = c.height;
        theEditMarkerDlg->m_pole = 9;
        theEditMarkerDlg->m_text = "new";
        EXPECT_TRUE(m.ApplyEditor());
        EXPECT_EQ(m.label, c.label) << c.what;
        EXPECT_EQ(m.width, c.expectedWidth) << c.what;
        EXPECT_EQ(m.height, c.expectedHeight) << c.what;
        EXPECT_EQ(m.pole, 9) << c.what;
        EXPECT_EQ(m.text, "new") << c.what;
        theEditMarkerDlg->OnClose(); // the marker goes with this scope
    }
    CMarker lone;
    EXPECT_FALSE(lone.ApplyEditor());
}

TEST_F(MarkerEditor, UpdateCancelAndCloseGoThroughTheWindowAndTellTheView) {
    WindowDouble* window = nullptr;
    CEditMarkerDlg::SetWindowFactory([&](CEditMarkerDlg& dlg, IMarkerView*) {
        window = new WindowDouble(dlg);
        return window;
    });
    CMarker m;
    m.Edit(&view);
    ASSERT_NE(window, nullptr);
    std::unique_ptr<WindowDouble> owned(window);
    EXPECT_EQ(window->shows, 1);

    theEditMarkerDlg->m_label = "typed";
    theEditMarkerDlg->OnUpdate();
    EXPECT_EQ(window->takes, 1);
    EXPECT_EQ(m.label, "typed");
    EXPECT_EQ(view.changes, 1);
    EXPECT_EQ(view.focus, 1);

    theEditMarkerDlg->m_label = "not applied";
    theEditMarkerDlg->OnCancel();
    EXPECT_EQ(window->shows, 2);
    EXPECT_EQ(m.label, "typed");
    EXPECT_EQ(view.changes, 1);
    EXPECT_EQ(view.focus, 2);

    theEditMarkerDlg->OnClose();
    EXPECT_EQ(theEditMarkerDlg, nullptr);
    EXPECT_TRUE(window->destroyed);
    EXPECT_EQ(m.label, "not applied"); // closing applies what the fields hold
    EXPECT_EQ(view.changes, 3);        // the update, then once more
}

TEST_F(MarkerEditor, DestroyingTheEditedMarkerClosesWithoutApplying) {
    auto m = std::make_unique<CMarker>();
    m->Edit(&view);
    theEditMarkerDlg->m_label = "lost";
    m.reset();
    EXPECT_EQ(theEditMarkerDlg, nullptr);
    EXPECT_EQ(view.changes, 2);

    // Another marker's destruction leaves the dialog alone.
    CMarker kept;
    kept.Edit(&view);
    { CMarker other; }
    EXPECT_NE(theEditMarkerDlg, nullptr);
}

TEST_F(MarkerEditor, DestroyingAnItemOfTheDialogsViewClosesIt) {
    CMarker m;
    MarkerViewDouble otherView;
    auto otherItem = std::unique_ptr<CMarkerItem>(m.MakeItem(&otherView));
    auto item = std::unique_ptr<CMarkerItem>(m.MakeItem(&view));
    item->Edit();
    ASSERT_NE(theEditMarkerDlg, nullptr);
    otherItem.reset();
    ASSERT_NE(theEditMarkerDlg, nullptr);
    item.reset();
    EXPECT_EQ(theEditMarkerDlg, nullptr);
    EXPECT_EQ(otherView.changes, 0);
}

TEST_F(MarkerEditor, SelectingAppliesTheEditorAndSwitchesItToTheSelectedMarker) {
    CMarker a, b;
    a.SetLabel("a");
    b.SetLabel("b");
    CMarkerItemMap items;
    CMarkerItem* itemA = a.MakeItem(&view);
    CMarkerItem* itemB = b.MakeItem(&view);
    itemA->box = CRect(0, 0, 10, 10);
    itemB->box = CRect(10, 0, 20, 10);
    items.SetAt(itemA);
    items.SetAt(itemB);

    // No dialog: selecting opens none.
    items.SelectAt(CPoint(1, 1));
    EXPECT_EQ(theEditMarkerDlg, nullptr);
    items.EditSelected(&view);
    ASSERT_NE(theEditMarkerDlg, nullptr);
    EXPECT_EQ(theEditMarkerDlg->m_marker, &a);
    theEditMarkerDlg->m_label = "edited";
    items.SelectAt(CPoint(11, 1)); // a is deselected: its edit is applied first
    EXPECT_EQ(a.label, "edited");
    EXPECT_EQ(theEditMarkerDlg->m_marker, &b);
    EXPECT_EQ(theEditMarkerDlg->m_label, "b");
    items.DeleteAll(); // the items of the dialog's view go: the dialog closes
    EXPECT_EQ(theEditMarkerDlg, nullptr);
}
