// The program on a screen smaller than the one its placement was kept on (the fixture keeps
// 1600 x 1000; the offscreen screen is smaller): the main window comes back inside the screen
// with every bar in reach, its windows stay inside the work area when it shrinks, the status
// box leaves a new window's title bar in sight, and the live window first opens at the size
// of the camera's picture.

#include <gtest/gtest.h>

#include <string>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/framework/DocTemplate.h"
#include "program/ui/EveryWindowFixture.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/zzDialogBar.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "video/CytoscanDlgs.h"

namespace {

QRect onScreen(const QWidget& w) {
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class SmallScreen : public EveryWindowFixture {
protected:
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The live window, opened from the Window menu and started.
    ZBasicfgView* openLiveWindow() {
        EXPECT_TRUE(frame->SendCommand(ID_WINDOW_LIVE_VIDEO));
        processFor(50);
        auto* live = dynamic_cast<ZBasicfgView*>(app->context().liveView);
        EXPECT_NE(live, nullptr);
        return live;
    }
    static QMdiSubWindow* windowOf(const QWidget* view) {
        return view != nullptr ? qobject_cast<QMdiSubWindow*>(view->parentWidget()) : nullptr;
    }
    void expectNoScrollBars() {
        EXPECT_FALSE(frame->mdiArea()->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(frame->mdiArea()->verticalScrollBar()->isVisible());
    }
};

TEST_F(SmallScreen, TheMainWindowKeptOnALargerScreenComesBackInsideThisOne) {
    ASSERT_TRUE(screen().width() < 1600 || screen().height() < 1000) << "the test screen is not smaller";
    EXPECT_TRUE(screen().contains(frame->frameGeometry())) << text(frame->frameGeometry());
    // Every bar whole on the screen: the main toolbar, the image tools at the right edge and
    // the record bar to its end.
    for (const QWidget* bar : {static_cast<const QWidget*>(frame->mainToolBar()),
                               static_cast<const QWidget*>(frame->secondToolBar()),
                               static_cast<const QWidget*>(frame->recordBar())}) {
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible()) << bar->windowTitle().toStdString();
        EXPECT_TRUE(screen().contains(onScreen(*bar)))
            << bar->windowTitle().toStdString() << " at " << text(onScreen(*bar));
    }
    EXPECT_TRUE(log.contains("does not fit the screen"));
}

// The frame made larger than the screen holds a live window as large as its work area;
// maximised, the frame fits the screen and the window shrinks with the area.
TEST_F(SmallScreen, WindowsKeepInsideTheWorkAreaWhenItShrinks) {
    frame->setGeometry(0, 0, screen().width() + 600, screen().height() + 400);
    processFor(0);
    ZBasicfgView* live = openLiveWindow();
    QMdiSubWindow* window = windowOf(live);
    ASSERT_NE(window, nullptr);
    window->setGeometry(QRect(QPoint(0, 0), frame->mdiArea()->viewport()->size()));
    processFor(0);
    ASSERT_GT(window->width(), screen().width());

    frame->showMaximized();
    ASSERT_TRUE(waitFor([&] { return frame->width() <= screen().width(); }));
    processFor(50);
    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    EXPECT_TRUE(area.contains(window->geometry())) << text(window->geometry()) << " in " << text(area);
    expectNoScrollBars();
    // The picture follows its window.
    EXPECT_LE(live->width(), area.width());
    EXPECT_LE(live->height(), area.height());

    // Restored to its size past the screen, the area grows again and the window stays.
    const QRect kept = window->geometry();
    frame->showNormal();
    processFor(50);
    EXPECT_EQ(window->geometry(), kept);
    expectNoScrollBars();
}

// A Cytoscan window opening where the status box floats: its title bar stays in sight.
TEST_F(SmallScreen, TheStatusBoxLeavesANewWindowsTitleBarInSight) {
    CStatusDlg* const box = frame->statusBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    const QPoint corner = frame->mdiArea()->viewport()->mapToGlobal(QPoint(0, 0));
    box->move(corner + QPoint(30, 2));
    const int boxX = box->x();
    script.cancelDialog<COpenCytoscanDlg>();
    ASSERT_TRUE(frame->SendCommand(ID_FILE_OPEN_CYTOSCAN));
    processFor(0);
    ASSERT_EQ(app->context().videoTemplate->documents().size(), 1u);
    CDocument* video = app->context().videoTemplate->documents().front();
    ASSERT_FALSE(video->views().empty());
    auto* window = dynamic_cast<QMdiSubWindow*>(video->views().front()->GetParentFrame());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    const int titleHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QRect titleBar(window->mapToGlobal(QPoint(0, 0)), QSize(window->width(), titleHeight));
    EXPECT_FALSE(box->frameGeometry().intersects(titleBar))
        << "box at " << text(box->frameGeometry()) << ", title bar at " << text(titleBar);
    // Moved down, not across: it stays by the place it was put.
    EXPECT_EQ(box->x(), boxX);
    EXPECT_TRUE(screen().contains(box->frameGeometry()));
}

// Without a size kept from an earlier session the live window shows the camera's picture at
// its own size, as far as the work area has room.
TEST_F(SmallScreen, TheLiveWindowFirstTakesTheGrabSize) {
    ASSERT_EQ(theProfile.GetString("fgdoc", "wright", "none"), "none");
    // Opened while the frame is small, started once the frame has room.
    frame->resize(420, 360);
    processFor(0);
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_LIVE_VIDEO));
    frame->resize(screen().size());
    processFor(50);
    auto* live = dynamic_cast<ZBasicfgView*>(app->context().liveView);
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(live->IsLive());
    EXPECT_EQ(live->size(), QSize(640, 480));
}

} // namespace
