// Views: numbered timers, the parent frame, the draw routine.

#include <QImage>
#include <QPainter>

#include "QtTestDoubles.h"
#include "platform/framework/qt/ChildFrameQt.h"

namespace {

TEST(ViewTimers, EachTimerReportsItsIdUntilKilled) {
    TestView view;
    // SetTimer returns the id it was given; id 0 gives 0 and never fires.
    EXPECT_EQ(view.SetTimer(7, 5), 7u);
    EXPECT_EQ(view.SetTimer(9, 5), 9u);
    EXPECT_EQ(view.SetTimer(0, 5), 0u); // no such id
    auto seen = [&](unsigned id) { return std::count(view.timers.begin(), view.timers.end(), id); };
    // Each of timers 7 and 9 must fire at least twice, and id 0 never.
    ASSERT_TRUE(waitFor([&] { return seen(7) >= 2 && seen(9) >= 2; }));
    EXPECT_EQ(seen(0), 0);

    EXPECT_TRUE(view.KillTimer(7));
    // A second kill of the same id finds nothing and returns false.
    EXPECT_FALSE(view.KillTimer(7));
    // After clearing the log, three more ticks of 9 arrive with none of 7.
    view.timers.clear();
    ASSERT_TRUE(waitFor([&] { return seen(9) >= 3; }));
    EXPECT_EQ(seen(7), 0);
}

TEST(ViewTimers, SettingAnIdAgainRestartsItWithTheNewInterval) {
    TestView view;
    // With the first 60 s interval no tick could come during the test, so two ticks show the
    // second call replaced it with 5 ms.
    view.SetTimer(3, 60000);
    view.SetTimer(3, 5);
    ASSERT_TRUE(waitFor([&] { return view.timers.size() >= 2; }));
    EXPECT_EQ(view.timers.front(), 3u);
}

TEST(ViewTimers, KillingFromInsideOnTimerStopsIt) {
    // A view that kills its timer from inside its own OnTimer.
    struct OneShot : TestView {
        void OnTimer(unsigned id) override {
            TestView::OnTimer(id);
            KillTimer(id);
        }
    } view;
    view.SetTimer(4, 1);
    ASSERT_TRUE(waitFor([&] { return !view.timers.empty(); }));
    // 30 ms more of events, time enough for further 1 ms ticks; exactly one tick shows the kill
    // took effect.
    processFor(30);
    EXPECT_EQ(view.timers.size(), 1u);
}

TEST(ViewDrawing, PaintRunsTheDrawRoutineForTheScreen) {
    struct Drawing : TestView {
        std::vector<bool> printing;
        void OnDraw(QPainter& painter, bool forPrinter) override {
            printing.push_back(forPrinter);
            painter.fillRect(rect(), Qt::red);
        }
    } view;
    view.resize(20, 10);
    // grab paints the widget, which must call OnDraw once with forPrinter false.
    QImage image = view.grab().toImage();
    EXPECT_EQ(view.printing, std::vector<bool>{false});
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}

using ViewFrameTest = FrameFixture;

// A view in a child window reports that window as its frame and "TestView" as its settings
// section; a view on its own has no frame.
TEST_F(ViewFrameTest, ViewKnowsItsFrameAndPlacementSection) {
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    auto* view = dynamic_cast<TestView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetParentFrame(), child);
    EXPECT_EQ(view->placementSection(), "TestView");
    TestView loose;
    EXPECT_EQ(loose.GetParentFrame(), nullptr);
}

} // namespace
