// The ruler windows: their buttons post zoom requests to the view after the
// click, dragging the value ruler sends shifts at once, and the cursor mark
// follows the mouse.

#include <gtest/gtest.h>

#include <vector>

#include <QFontInfo>
#include <QMouseEvent>
#include <QWidget>

#include "charts/ui/AxisRulerQt.h"
#include "shell/res/commands.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"

namespace {

struct RecordingView : IAxisRulerView {
    struct Message {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> got;
    intptr_t OnRulerMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        got.push_back({message, wParam, lParam});
        return 0;
    }
};

void mouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

void click(QWidget& w, QPoint p) {
    mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
}

TEST(AxisRulerQt, TimeRulerButtonsPostZoomRequests) {
    QWidget view;
    RecordingView target;
    CXAxisWnd ruler(&view, &target);
    EXPECT_EQ(ruler.objectName(), "XAXIS");
    ASSERT_GT(ruler.GetThickness(), 0);
    ruler.resize(400, ruler.GetThickness());
    view.show();
    ruler.SetScale(0.01, true);
    // the zoom-in button sits in the right corner, zoom-out left of it
    const QRect in = ruler.ZoomInButton().rect, out = ruler.ZoomOutButton().rect;
    EXPECT_EQ(in.right(), 400 - 3);
    EXPECT_EQ(out.right() + 1, in.left());

    click(ruler, in.center());
    EXPECT_TRUE(target.got.empty()); // posted: the view acts after the click
    processFor(20);
    click(ruler, out.center());
    click(ruler, QPoint(10, 5)); // not a button
    processFor(20);
    const std::vector<RecordingView::Message> want = {{WM_USER_X_RULER, '+', 0}, {WM_USER_X_RULER, '-', 0}};
    EXPECT_EQ(target.got, want);

    mouse(ruler, QEvent::MouseMove, QPoint(123, 4), Qt::NoButton);
    EXPECT_EQ(ruler.CursorMark(), 123);
    QImage shot(ruler.size(), QImage::Format_RGB32);
    ruler.render(&shot); // paints with the mark, the buttons and the scale
    EXPECT_EQ(ruler.Axis().step, 1.0);
}

TEST(AxisRulerQt, ValueRulerZoomsAndShiftsByDragging) {
    QWidget view;
    RecordingView target;
    CYAxisWnd ruler(&view, &target);
    EXPECT_EQ(ruler.objectName(), "YAXIS");
    ruler.resize(ruler.GetThickness(), 300);
    ruler.SetHeight(300);
    view.show();
    EXPECT_EQ(ruler.Axis().length, 300);
    const QRect in = ruler.ZoomInButton().rect, out = ruler.ZoomOutButton().rect;
    EXPECT_EQ(in.topLeft(), QPoint(2, 300 - 2 - in.height()));
    EXPECT_EQ(out.left(), in.right() + 1);

    // a drag sends each move at once: last y minus this y
    mouse(ruler, QEvent::MouseButtonPress, QPoint(10, 100), Qt::LeftButton);
    mouse(ruler, QEvent::MouseMove, QPoint(10, 94), Qt::LeftButton);
    mouse(ruler, QEvent::MouseMove, QPoint(10, 97), Qt::LeftButton);
    const std::vector<RecordingView::Message> shifts = {{WM_USER_Y_RULER, 5, 6}, {WM_USER_Y_RULER, 5, -3}};
    EXPECT_EQ(target.got, shifts);
    mouse(ruler, QEvent::MouseButtonRelease, QPoint(10, 97), Qt::NoButton);
    processFor(20);
    EXPECT_EQ(target.got.size(), 2u); // ending a drag zooms nothing

    target.got.clear();
    click(ruler, in.center());
    click(ruler, out.center());
    processFor(20);
    const std::vector<RecordingView::Message> zooms = {{WM_USER_Y_RULER, 2, 0}, {WM_USER_Y_RULER, 3, 0}};
    EXPECT_EQ(target.got, zooms);

    mouse(ruler, QEvent::MouseMove, QPoint(5, 42), Qt::NoButton);
    EXPECT_EQ(ruler.CursorMark(), 42);

    // a larger font widens the ruler and its wanted tick spacing
    const int32_t thickness = ruler.GetThickness(), spacing = ruler.Axis().maxSpacing;
    QFont big = ruler.font();
    big.setPixelSize(QFontInfo(big).pixelSize() * 2);
    ruler.setFont(big);
    EXPECT_GT(ruler.GetThickness(), thickness);
    EXPECT_GT(ruler.Axis().maxSpacing, spacing);
}

} // namespace
