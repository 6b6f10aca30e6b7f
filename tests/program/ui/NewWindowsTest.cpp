// Every document type the program registers, with every module on, opens a new window
// that gives its view at least what the view needs to show itself, as far as the MDI
// area has room: no window opens as a bare title bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "imagedoc/ZDimDoc.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/framework/qt/ViewQt.h"
#include "program/ui/EveryWindowFixture.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "video/DynaCapDoc.h"
#include "video/ui/DynaCapView.h"

namespace {

class NewWindows : public EveryWindowFixture {};

TEST_F(NewWindows, EveryDocumentTypeOpensAWindowNoSmallerThanItsView) {
    std::vector<CDocTemplate*> templates = app->docManager().templates();
    if (app->context().linescanTemplate != nullptr) templates.push_back(app->context().linescanTemplate);
    ASSERT_EQ(templates.size(), size_t(registered));
    const QSize area = frame->mdiArea()->viewport()->size();
    for (CDocTemplate* t : templates) {
        ASSERT_NE(t, nullptr);
        const std::string name = t->documentClass()->m_lpszClassName;
        CDocument* doc = t->OpenDocumentFile(std::string());
        ASSERT_NE(doc, nullptr) << name;
        ASSERT_EQ(doc->views().size(), 1u) << name;
        auto* view = dynamic_cast<CViewQt*>(doc->views().front());
        ASSERT_NE(view, nullptr) << name;
        auto* window = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame());
        ASSERT_NE(window, nullptr) << name;
        processFor(0);
        EXPECT_TRUE(window->isVisible()) << name;
        EXPECT_EQ(frame->mdiArea()->activeSubWindow(), window) << name;
        const QSize need = view->sizeHint().expandedTo(view->minimumSizeHint());
        ASSERT_TRUE(need.isValid()) << name << " says nothing of its size";
        const QSize room = area - (window->size() - view->size());
        EXPECT_GE(view->width(), std::min(need.width(), room.width())) << name;
        EXPECT_GE(view->height(), std::min(need.height(), room.height())) << name;
        // Each view's own content too: a view is often only a frame round one widget.
        for (const QWidget* part : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isWindow() || !part->isVisible()) continue;
            const QSize least = part->minimumSizeHint();
            if (!least.isValid()) continue;
            EXPECT_GE(part->width(), std::min(least.width(), room.width()))
                << name << " " << part->objectName().toStdString();
            EXPECT_GE(part->height(), std::min(least.height(), room.height()))
                << name << " " << part->objectName().toStdString();
        }
    }
}

// A small work area with placements kept on a larger screen: two Cytoscan windows (video
// sequences of 640 x 480 frames), the dimension list and the line scan opened from it each
// open wholly inside the MDI area, so it has nothing to scroll.
TEST_F(NewWindows, InASmallWorkAreaEveryWindowOpensInsideIt) {
    // An area a little taller than a 640 x 480 frame at 3/4, the nearest zoom step.
    frame->resize(720, 540);
    processFor(0);
    frame->resize(720, 540 - frame->mdiArea()->viewport()->height() + 400);
    processFor(0);
    WindowPlacement{1, 0, 0, 0, 0, 0, 500, 1600, 1000}.save("ZDimView");
    WindowPlacement{1, 0, 0, 0, 0, 40, -200, 1500, 300}.save("ZlineScanView");
    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    ASSERT_LT(area.height(), 480);
    const auto inside = [&](CView* view, const char* what) {
        auto* window = view != nullptr ? dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()) : nullptr;
        ASSERT_NE(window, nullptr) << what;
        const QRect r = window->geometry();
        EXPECT_TRUE(area.contains(r)) << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                      << r.height() << " in " << area.width() << "x" << area.height();
    };

    ASSERT_NE(app->context().videoTemplate, nullptr);
    const std::string raw = dir.file("scan.raw");
    {
        std::ofstream out(raw, std::ios::binary);
        const std::vector<char> frames(size_t(640) * 480 * 2 * 3, 7);
        out.write(frames.data(), std::streamsize(frames.size()));
    }
    // The second opens over the first, down and across from its corner.
    CDynaCapDoc* video = nullptr;
    for (const char* what : {"the first Cytoscan window", "the second Cytoscan window"}) {
        video = dynamic_cast<CDynaCapDoc*>(app->context().videoTemplate->OpenDocumentFile(std::string()));
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->OpenRaw(raw, 640, 480, 3));
        processFor(0);
        inside(video->views().front(), what);
        // The window holds the frame at its zoom and the scroll bar below it, no more.
        auto* view = dynamic_cast<CDynaCapView*>(video->views().front());
        ASSERT_NE(view, nullptr);
        const double zoom = double(view->mapping().zoomNum()) / view->mapping().zoomDen();
        const QSize shown(view->width(), view->height() - view->frameScrollBar()->height());
        EXPECT_NEAR(shown.width(), 640 * zoom, 2.0) << what;
        EXPECT_NEAR(shown.height(), 480 * zoom, 2.0) << what;
    }

    frame->SendCommand(ID_WINDOW_DIMENSION_LIST);
    processFor(0);
    ASSERT_NE(app->context().dimDoc, nullptr);
    inside(app->context().dimDoc->listDocument().views().front(), "the dimension list");

    frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(video->views().front()->GetParentFrame()));
    frame->SendCommand(ID_WINDOW_LINESCAN);
    processFor(0);
    ZlineScanDoc* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    inside(scan->views().front(), "the line scan");

    EXPECT_FALSE(frame->mdiArea()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(frame->mdiArea()->horizontalScrollBar()->isVisible());
}

} // namespace
