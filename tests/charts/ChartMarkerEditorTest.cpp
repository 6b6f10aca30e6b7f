// The Edit Marker dialog's behaviour without a window: loading, applying,
// cancelling, closing, and closing when its marker or its view's item goes.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "charts/ChartMarkerItem.h"
#include "support/ZchartDocTestSupport.h"

namespace {

// A chart view of a program whose modeless windows are the test's.
class MarkerViewDouble : public IMarkerView {
public:
    explicit MarkerViewDouble(ModelessWindows* windows) : m_windows(windows) {}
    void OnMarkerChanged() override { ++changes; }
    void FocusView() override { ++focus; }
    ModelessWindows* modelessWindows() const override { return m_windows; }
    int changes = 0;
    int focus = 0;

private:
    ModelessWindows* m_windows;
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
        if (CEditMarkerDlg* dlg = editor()) dlg->OnClose();
        CEditMarkerDlg::SetWindowFactory(nullptr);
    }
    CEditMarkerDlg* editor() { return markerEditorIn(&windows); }
    ModelessWindows windows;
    MarkerViewDouble view{&windows};
};

} // namespace

TEST_F(MarkerEditor, EditLoadsTheMarkerIntoOneDialog) {
    CMarker a, b;
    a.SetLabel("first");
    a.text = "t";
    a.pole = 5;
    b.SetLabel("2");
    ASSERT_EQ(editor(), nullptr);
    EXPECT_TRUE(a.Edit(&view));
    ASSERT_NE(editor(), nullptr);
    CEditMarkerDlg* dlg = editor();
    EXPECT_EQ(dlg->m_marker, &a);
    EXPECT_EQ(dlg->m_view, &view);
    EXPECT_EQ(dlg->m_label, "first");
    EXPECT_EQ(dlg->m_text, "t");
    EXPECT_EQ(dlg->m_width, 5);
    EXPECT_EQ(dlg->m_height, 1);
    EXPECT_EQ(dlg->m_pole, 5);
    // Another view of the program: the same dialog, on the other marker.
    MarkerViewDouble other(&windows);
    EXPECT_TRUE(b.Edit(&other));
    EXPECT_EQ(editor(), dlg);
    EXPECT_EQ(dlg->m_marker, &b);
    EXPECT_EQ(dlg->m_view, &other);
    EXPECT_EQ(dlg->m_label, "2");
    // A view of no program, or none, has no dialog to open.
    MarkerViewDouble noProgram(nullptr);
    EXPECT_FALSE(a.Edit(&noProgram));
    EXPECT_FALSE(a.Edit(nullptr));
    EXPECT_EQ(dlg->m_marker, &b);
    dlg->OnClose(); // before the other view goes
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
        m.Edit(&view);
        editor()->m_label = c.label;
        editor()->m_width = c.width;
        editor()->m_height = c.height;
        editor()->m_pole = 9;
        editor()->m_text = "new";
        EXPECT_TRUE(m.ApplyEditor());
        EXPECT_EQ(m.label, c.label) << c.what;
        EXPECT_EQ(m.width, c.expectedWidth) << c.what;
        EXPECT_EQ(m.height, c.expectedHeight) << c.what;
        EXPECT_EQ(m.pole, 9) << c.what;
        EXPECT_EQ(m.text, "new") << c.what;
        editor()->OnClose(); // the marker goes with this scope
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

    editor()->m_label = "typed";
    editor()->OnUpdate();
    EXPECT_EQ(window->takes, 1);
    EXPECT_EQ(m.label, "typed");
    EXPECT_EQ(view.changes, 1);
    EXPECT_EQ(view.focus, 1);

    editor()->m_label = "not applied";
    editor()->OnCancel();
    EXPECT_EQ(window->shows, 2);
    EXPECT_EQ(m.label, "typed");
    EXPECT_EQ(view.changes, 1);
    EXPECT_EQ(view.focus, 2);

    editor()->OnClose();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(window->destroyed);
    EXPECT_EQ(m.label, "not applied"); // closing applies what the fields hold
    EXPECT_EQ(view.changes, 3);        // the update, then once more
}

TEST_F(MarkerEditor, DestroyingTheEditedMarkerClosesWithoutApplying) {
    auto m = std::make_unique<CMarker>();
    m->Edit(&view);
    editor()->m_label = "lost";
    m.reset();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(view.changes, 2);

    // Another marker's destruction leaves the dialog alone, one it edited before too.
    CMarker kept;
    auto before = std::make_unique<CMarker>();
    before->Edit(&view);
    kept.Edit(&view);
    EXPECT_FALSE(before->ApplyEditor()) << "the dialog edits another marker now";
    before.reset();
    { CMarker other; }
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->m_marker, &kept);
}

TEST_F(MarkerEditor, DestroyingAnItemOfTheDialogsViewClosesIt) {
    CMarker m;
    MarkerViewDouble otherView(&windows);
    auto otherItem = std::unique_ptr<CMarkerItem>(m.MakeItem(&otherView));
    auto item = std::unique_ptr<CMarkerItem>(m.MakeItem(&view));
    item->Edit();
    ASSERT_NE(editor(), nullptr);
    otherItem.reset();
    ASSERT_NE(editor(), nullptr);
    item.reset();
    EXPECT_EQ(editor(), nullptr);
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
    EXPECT_EQ(editor(), nullptr);
    items.EditSelected(&view);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->m_marker, &a);
    editor()->m_label = "edited";
    items.SelectAt(CPoint(11, 1)); // a is deselected: its edit is applied first
    EXPECT_EQ(a.label, "edited");
    EXPECT_EQ(editor()->m_marker, &b);
    EXPECT_EQ(editor()->m_label, "b");
    items.DeleteAll(); // the items of the dialog's view go: the dialog closes
    EXPECT_EQ(editor(), nullptr);
}
