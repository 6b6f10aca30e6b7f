// Window placement: the nine keys in the view's section, written when its
// window closes and applied when the next window of that view opens.

#include <QMdiArea>

#include "QtTestDoubles.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "platform/profile/ProfileIni.h"

namespace {

class PlacementStore : public ::testing::Test {
protected:
    void SetUp() override { theProfile.SetPath(dir.file("settings.ini")); }
    TempDir dir;
};

TEST_F(PlacementStore, MissingSectionIsNoPlacement) {
    EXPECT_FALSE(WindowPlacement::load("CNothingView"));
}

TEST_F(PlacementStore, SavedPlacementReadsBackWithEveryKey) {
    WindowPlacement wp{3, -1, -2, 4, 5, 10, 20, 310, 220};
    ASSERT_TRUE(wp.save("CSomeView"));
    EXPECT_EQ(WindowPlacement::load("CSomeView"), wp);
    const char* keys[] = {"showcmd", "minx", "miny", "maxx", "maxy", "left", "top", "right", "bottom"};
    const int values[] = {3, -1, -2, 4, 5, 10, 20, 310, 220};
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(theProfile.GetInt("CSomeView", keys[i], 12345), values[i]) << keys[i];
}

TEST_F(PlacementStore, KeysMissingBesideOthersTakeTheDefaults) {
    theProfile.WriteInt("CPartView", "left", 7);
    theProfile.WriteInt("CPartView", "bottom", 99);
    WindowPlacement defaults{1, 0, 0, 0, 0, 1, 2, 3, 4};
    auto wp = WindowPlacement::load("CPartView", defaults);
    ASSERT_TRUE(wp);
    EXPECT_EQ(*wp, (WindowPlacement{1, 0, 0, 0, 0, 7, 2, 3, 99}));
}

using ChildPlacementTest = FrameFixture;

TEST_F(ChildPlacementTest, ClosedWindowLeavesItsPlacementForTheNext) {
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    child->setGeometry(10, 20, 300, 200);
    closeChild(child);
    EXPECT_EQ(WindowPlacement::load("TestView"), (WindowPlacement{1, 0, 0, 0, 0, 10, 20, 310, 220}));

    child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 300, 200));
    EXPECT_FALSE(child->isMaximized());
}

TEST_F(ChildPlacementTest, MaximisedWindowKeepsItsNormalRectangle) {
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    child->setGeometry(30, 40, 200, 100);
    child->showMaximized();
    closeChild(child);
    EXPECT_EQ(WindowPlacement::load("TestView"), (WindowPlacement{3, 0, 0, 0, 0, 30, 40, 230, 140}));

    child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMaximized());
    child->showNormal();
    EXPECT_EQ(child->geometry(), QRect(30, 40, 200, 100));
}

TEST_F(ChildPlacementTest, StoredShowStateIsApplied) {
    WindowPlacement{2, 0, 0, 0, 0, 50, 60, 250, 160}.save("TestView");
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMinimized());
    closeChild(child);
    auto wp = WindowPlacement::load("TestView");
    ASSERT_TRUE(wp);
    EXPECT_EQ(wp->showcmd, 2);
    EXPECT_EQ(wp->normalRect(), CRect(50, 60, 250, 160));
}

TEST_F(ChildPlacementTest, ViewDefaultsApplyWithoutASection) {
    struct Placed : TestView {
        std::optional<WindowPlacement> defaultPlacement() const override {
            return WindowPlacement{1, 0, 0, 0, 0, 5, 6, 105, 56};
        }
    };
    setViewFactory(*tmpl, *frame, [](CDocument&) { return new Placed; });
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry(), QRect(5, 6, 100, 50));
}

} // namespace
