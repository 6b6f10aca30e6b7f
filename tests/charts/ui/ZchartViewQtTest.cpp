// The chart view on screen: what it paints where, the crosshair and selection
// drawn over the kept picture of the traces (a crosshair move draws no trace),
// the rulers' messages, the status box, and live scrolling of a monitoring
// document with markers added while it runs.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "charts/ChartMarkerItem.h"
#include "charts/ZchartDocDialogs.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/SelectTraceDlgQt.h"
#include "charts/ui/ZchartView.h"
#include "platform/profile/ProfileIni.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "signal/ArtifactFilter.h"
#include "signal/ZZTrace.h"
#include "support/ImageWindowFixture.h"
#include "support/InContext.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ZchartDocTestSupport.h"

namespace {

// Counts the traces it draws and the paints it gets.
class CountingChartView : public ZchartView {
public:
    using ZchartView::ZchartView;
    void DrawScreenTrace(CScreenTrace& trace, QPainter& painter, const QRect& chart, int32_t scrollOrigin,
                         int32_t x0, int32_t x1) override {
        ++traceDraws;
        ZchartView::DrawScreenTrace(trace, painter, chart, scrollOrigin, x0, x1);
    }
    int traceDraws = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        ZchartView::paintEvent(event);
    }
};

QImage shot(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void sendKey(QWidget& w, int key, const QString& text, bool autoRepeat = false,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(&w, &event);
}

constexpr QRgb kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

class ChartViewQtTest : public ChartFixture {
protected:
    ~ChartViewQtTest() override { view.reset(); }

    // A 400 x 200 chart area.
    void open() {
        view = std::make_unique<CountingChartView>(doc);
        doc.AddView(view.get());
        view->OnInitialUpdate();
        const int sb = view->scrollBar().sizeHint().height();
        view->resize(400 + view->yRuler().GetThickness(), 200 + view->xRuler().GetThickness() + sb);
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        processFor(0);
        ASSERT_EQ(view->chartArea().size(), QSize(400, 200));
    }

    InContext<TestChartDoc> doc;
    std::unique_ptr<CountingChartView> view;
};

ZZTrace* redConstantTrace(ZchartDoc& doc, double value) {
    auto* t = new ZZTrace(SAMPLE_DOUBLE, 300);
    t->sampleInterval = 1.0;
    t->displayXScale = 1.0;
    t->colour = RGB(255, 0, 0);
    t->name = "red";
    for (uint32_t k = 0; k < 300; ++k)
        t->data->set(k, value);
    EXPECT_TRUE(doc.AddTrace(t, true));
    return t;
}

TEST_F(ChartViewQtTest, PaintsTheTraceAtItsHeightAndInvertsTheSelection) {
    userSettingsOf(doc).artifactFilter.lowAction = 0;
    redConstantTrace(doc, 50.0);
    open();
    EXPECT_EQ(userSettingsOf(doc).artifactFilter.lowAction, 2)
        << "a chart view starts the artifact filter afresh";
    const QRect chart = view->chartArea();
    const int row = chart.top() + 200 - 50; // chart y -50
    QImage image = shot(*view);
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(image.pixel(chart.left() + 10, row), red);
    EXPECT_EQ(image.pixel(chart.left() + 299, row), red) << "the last sample";
    EXPECT_EQ(image.pixel(chart.left() + 350, row), kWhite) << "after the trace's end";
    EXPECT_EQ(image.pixel(chart.left() + 10, row - 20), kWhite);

    // A selection of columns 20 to 29 is inverted; the trace under it too.
    view->logic().selectionStart = 20;
    view->logic().selectionEnd = 30;
    view->logic().activeTrace = nullptr; // no crosshair in the way
    image = shot(*view);
    EXPECT_EQ(image.pixel(chart.left() + 20, row - 20), kBlack);
    EXPECT_EQ(image.pixel(chart.left() + 29, row - 20), kBlack);
    EXPECT_EQ(image.pixel(chart.left() + 30, row - 20), kWhite);
    EXPECT_EQ(image.pixel(chart.left() + 19, row - 20), kWhite);
    EXPECT_EQ(image.pixel(chart.left() + 25, row), qRgb(0, 255, 255));
}

// Ten samples a pixel: a spike of one sample, not the first of its column, shows on
// the screen at its height, as a line and as points.
TEST_F(ChartViewQtTest, AOneSampleSpikeInADenseTraceShowsOnTheScreen) {
    auto* t = new ZZTrace(SAMPLE_DOUBLE, 3000);
    t->sampleInterval = 0.001;
    t->displayXScale = 0.01;
    t->colour = RGB(255, 0, 0);
    t->pointSize = 2;
    for (uint32_t k = 0; k < 3000; ++k)
        t->data->set(k, 20.0);
    t->data->set(1234u, 80.0);
    ASSERT_TRUE(doc.AddTrace(t, true));
    open();
    const QRect chart = view->chartArea();
    const QRgb red = qRgb(255, 0, 0);
    for (bool points : {false, true}) {
        SCOPED_TRACE(points ? "points" : "line");
        t->showPoints = points;
        doc.UpdateAllViews(nullptr);
        view->logic().activeTrace = nullptr; // no crosshair in the way
        const QImage image = shot(*view);
        EXPECT_EQ(image.pixel(chart.left() + 123, chart.top() + 200 - 80), red) << "the spike";
        EXPECT_EQ(image.pixel(chart.left() + 60, chart.top() + 200 - 80), kWhite) << "nothing else that high";
    }
}

TEST_F(ChartViewQtTest, MovingTheCrosshairRepaintsItWithoutDrawingATrace) {
    redConstantTrace(doc, 50.0);
    open();
    ASSERT_TRUE(view->hasFocus());
    const QRect chart = view->chartArea();
    sendMouse(*view, QEvent::MouseMove, QPoint(chart.left() + 100, chart.top() + 20), Qt::NoButton,
              Qt::NoButton);
    processFor(0);
    view->traceDraws = 0;
    const int paints = view->paints;
    sendMouse(*view, QEvent::MouseMove, QPoint(chart.left() + 200, chart.top() + 20), Qt::NoButton,
              Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return view->paints > paints; }));
    EXPECT_EQ(view->traceDraws, 0);
    // The crosshair follows the trace: its horizontal line lies on the trace's row.
    EXPECT_EQ(view->logic().cursorX, 200);
    EXPECT_EQ(view->logic().cursorY, -50);
    EXPECT_EQ(view->yRuler().CursorMark(), 150);
    EXPECT_EQ(view->xRuler().CursorMark(), 200);
    const QImage image = shot(*view);
    EXPECT_EQ(view->traceDraws, 0);
    int inverted = 0;
    for (int y = chart.top(); y < chart.top() + 100; ++y)
        inverted += image.pixel(chart.left() + 200, y) == kBlack;
    EXPECT_GT(inverted, 20) << "a dotted vertical line";
    for (int y = chart.top(); y < chart.top() + 100; ++y)
        ASSERT_EQ(image.pixel(chart.left() + 100, y), kWhite) << "the old line is gone";
}

TEST_F(ChartViewQtTest, RulerMessagesZoomAndScaleAndTheStatusBoxShowsTheReadOuts) {
    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr, registrationsOf(doc).modeless));
    ZZTrace* t = redConstantTrace(doc, 50.0);
    t->yUnits = "V";
    open();
    view->OnActivateView(true, view.get(), nullptr);
    EXPECT_EQ(box.GetLine(0), "0:red");
    const QRect chart = view->chartArea();
    sendMouse(*view, QEvent::MouseMove, QPoint(chart.left() + 40, chart.top() + 20), Qt::NoButton,
              Qt::NoButton);
    EXPECT_EQ(box.GetLine(1), "x = 40.000 ");
    EXPECT_EQ(box.GetLine(2), "y = 50.000 V");
    // The value ruler's zoom button: the trace's scale doubles.
    view->OnRulerMessage(WM_USER_Y_RULER, 3, 0);
    EXPECT_DOUBLE_EQ(t->displayYScale, 2.0);
    // The time ruler's zoom-in: half the seconds per pixel.
    view->OnRulerMessage(WM_USER_X_RULER, '+', 0);
    EXPECT_DOUBLE_EQ(view->logic().secondsPerPixel, 0.5);
    EXPECT_DOUBLE_EQ(view->xRuler().Axis().scale, 0.5);
    // Another view owns the box: nothing is written.
    box.SetOwner(nullptr);
    box.ClearLines();
    sendMouse(*view, QEvent::MouseMove, QPoint(chart.left() + 60, chart.top() + 20), Qt::NoButton,
              Qt::NoButton);
    EXPECT_EQ(box.GetLine(1), "");
}

TEST_F(ChartViewQtTest, DeletingTheActiveTraceThroughTheDocumentLeavesTheViewOnTheNext) {
    ZZTrace* a = redConstantTrace(doc, 50.0);
    ZZTrace* b = redConstantTrace(doc, 80.0);
    open();
    view->logic().sourceTrace = b;
    view->logic().resultTrace = a;
    ASSERT_EQ(view->logic().activeTrace, b);
    // Tab walks the traces round.
    sendKey(*view, Qt::Key_Tab, QString("\t"));
    EXPECT_EQ(view->logic().activeTrace, a);
    sendKey(*view, Qt::Key_Tab, QString("\t"));
    ASSERT_EQ(view->logic().activeTrace, b);
    // The keypad's plus zooms in; the other plus is no key of the chart.
    sendKey(*view, Qt::Key_Plus, "+", false, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(view->logic().secondsPerPixel, 0.5);
    sendKey(*view, Qt::Key_Plus, "+");
    EXPECT_DOUBLE_EQ(view->logic().secondsPerPixel, 0.5);
    // An edited marker marks the chart changed.
    doc.SetModifiedFlag(false);
    view->OnMarkerChanged();
    EXPECT_TRUE(doc.IsModified());
    doc.DeleteTrace(b, true);
    EXPECT_EQ(view->logic().activeTrace, a);
    EXPECT_EQ(view->logic().sourceTrace, nullptr);
    EXPECT_EQ(view->logic().resultTrace, a);
    const QImage image = shot(*view);
    EXPECT_EQ(image.pixel(view->chartArea().left() + 10, view->chartArea().top() + 120), kWhite);
}

// The marker editor's changes reach every window of the chart, and mark it changed, but
// not while the chart runs.
TEST_F(ChartViewQtTest, AnEditedMarkerRedrawsEveryViewOfItsChartUnlessTheChartRuns) {
    redConstantTrace(doc, 50.0);
    auto* marker = new CMarker;
    marker->SetLabel("a");
    marker->x = 100.0;
    ASSERT_TRUE(doc.AddMarker(marker));
    open();
    auto other = std::make_unique<CountingChartView>(doc);
    doc.AddView(other.get());
    other->OnInitialUpdate();
    other->resize(view->size());
    other->show();
    processFor(0);
    const CMarkerItem* here = view->logic().markerItems.Lookup(marker);
    const CMarkerItem* there = other->logic().markerItems.Lookup(marker);
    ASSERT_TRUE(here != nullptr && there != nullptr);
    const int32_t oneCharacter = there->box.Width();
    ASSERT_GT(oneCharacter, 0);

    struct Case {
        bool running;
        const char* label;
        bool changes; // modified, and the other window's box follows the new label
    } cases[] = {{true, "0123456789", false}, {false, "0123456789", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running ? "running" : "stopped");
        doc.running = c.running;
        doc.SetModifiedFlag(false);
        const int paintsBefore = other->paints;
        ASSERT_TRUE(marker->Edit(view.get()));
        CEditMarkerDlg* editor = markerEditorIn(view->modelessWindows());
        ASSERT_NE(editor, nullptr);
        editor->m_label = c.label;
        editor->OnUpdate();
        processFor(0);
        EXPECT_EQ(marker->label, c.label) << "the edit itself is always applied";
        EXPECT_EQ(doc.IsModified(), c.changes);
        if (c.changes) {
            EXPECT_EQ(there->box.Width(), here->box.Width());
            EXPECT_GT(there->box.Width(), 5 * oneCharacter) << "ten characters wide";
            EXPECT_GT(other->paints, paintsBefore);
        } else {
            EXPECT_EQ(there->box.Width(), oneCharacter);
        }
    }
    doc.running = false;
    markerEditorIn(view->modelessWindows())->OnClose();
    doc.RemoveView(other.get());
}

// A document that acquires as the instrument input does: each block overwrites
// the oldest samples of a ring trace, so the newest stay at the right edge.
class AcquiringChartDoc : public TestChartDoc {
public:
    // Between 15 and 76: in the lower half of the chart, under the marker boxes.
    static double sample(uint32_t s) { return 30.0 + double((s * 7919u) % 31u) + 15.0 * std::sin(s * 0.01); }

    void feedBlock(ZZTrace& t, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k)
            t.data->set((t.head + k) % t.data->count, sample(next++));
        t.advanceHead(int32_t(n));
        // The samples move towards the ring's start and the markers' times with them.
        content.markers.ShiftPositions(-double(n) * t.sampleInterval);
    }
    uint32_t next = 0;
};

TEST_F(ChartViewQtTest, LiveScrollingMovesThePictureAndDrawsOnlyTheNewSamplesWhileMarking) {
    InContext<AcquiringChartDoc> live;
    live.m_bAutoDelete = false;
    constexpr uint32_t kRing = 4096, kBlock = 512;
    auto* t = new ZZTrace(SAMPLE_DOUBLE, kRing);
    t->wrap = 1;
    t->sampleInterval = 1.0 / 1024;
    t->displayXScale = 4.0 / 1024; // four samples a pixel: a block is 128 pixels
    t->colour = RGB(0, 0, 255);
    ASSERT_TRUE(live.AddTrace(t, true));
    live.feedBlock(*t, kRing);

    auto v = std::make_unique<CountingChartView>(live);
    live.AddView(v.get());
    v->OnInitialUpdate();
    const int sb = v->scrollBar().sizeHint().height();
    v->resize(400 + v->yRuler().GetThickness(), 200 + v->xRuler().GetThickness() + sb);
    v->show();
    QApplication::setActiveWindow(v.get());
    v->setFocus();
    processFor(0);

    v->StartMonitor();
    ASSERT_TRUE(live.running);
    EXPECT_EQ(v->logic().scrollOrigin, 1024 - 400);
    processFor(0);
    const QRect chart = v->chartArea();
    const QRgb blue = qRgb(0, 0, 255);
    auto chartShot = [&] { return shot(*v).copy(chart); };
    const CScreenTrace& st = *v->logic().screenTraces.at(0);
    QImage before = chartShot();
    for (int block = 1; block <= 6; ++block) {
        const bool marked = block == 2 || block == 4;
        live.feedBlock(*t, kBlock);
        v->traceDraws = 0;
        v->AdvanceLiveScroll(double(kBlock) / 1024);
        EXPECT_EQ(v->logic().liveScrolled, 128 * block);
        if (marked) sendKey(*v, Qt::Key_A + block, QString(QChar('a' + block)));
        processFor(0);
        const QImage after = chartShot();
        if (!marked) {
            EXPECT_EQ(v->traceDraws, 1) << "only the new strip is drawn";
            // Left of the strip the picture moved 128 columns, markers and all.
            for (int x = 0; x < 400 - 128 - 1; ++x)
                for (int y = 0; y < 200; ++y)
                    ASSERT_EQ(after.pixel(x, y), before.pixel(x + 128, y))
                        << "block " << block << " at " << x << "," << y;
        }
        // Every column shows its samples' extremes: the new strip's too.
        std::vector<CScreenTrace::Column> columns;
        st.LineColumns(v->logic().scrollOrigin, v->logic().scrollOrigin, v->logic().scrollOrigin + 400,
                       columns);
        for (const CScreenTrace::Column& c : columns) {
            if (c.x < 0 || c.x >= 400) continue;
            ASSERT_EQ(after.pixel(c.x, 200 + c.top), blue) << "block " << block << " column " << c.x;
            ASSERT_EQ(after.pixel(c.x, 200 + c.bottom), blue) << "block " << block << " column " << c.x;
        }
        before = after;
    }
    // "start" and the two keys' markers.
    ASSERT_EQ(live.content.markers.GetCount(), 3);
    EXPECT_EQ(v->logic().markerItems.GetCount(), 3);
    POSITION pos = live.content.markers.GetHeadPosition();
    live.content.markers.GetNext(pos);
    EXPECT_EQ(live.content.markers.MarkerAt(pos)->label, "c");
    v->StopMonitor();
    EXPECT_FALSE(live.running);
    v.reset();
}

TEST_F(ChartViewQtTest, SelectTraceDialogShowsTheEntriesAndReturnsTheChosenTrace) {
    redConstantTrace(doc, 1.0);
    ZZTrace* second = redConstantTrace(doc, 2.0);
    second->name = "second";
    CSelectTraceDlg data(doc.content.traces, "none", nullptr);
    SelectTraceDlgQt dialog(data, nullptr);
    ASSERT_EQ(dialog.traces()->count(), 3);
    EXPECT_EQ(dialog.traces()->itemText(2).toStdString(), " 1:second");
    EXPECT_EQ(dialog.traces()->currentIndex(), 0);
    dialog.traces()->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(data.Chosen(), second);
}

// A chart opened through a template in the main window.
class ChartWindowTest : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        theProfile.WriteString("settings", "directory", (dir.path() + "/").c_str());
        chartTemplate =
            new CDocTemplate(IDR_CHART, "\nChart\nChart\nCharts (*.zz1)\n.zz1\n\n", RUNTIME_CLASS(ZchartDoc));
        chartTemplate->setContext(&app->context());
        setViewFactory(*chartTemplate, *frame, [](CDocument& doc) -> CViewQt* {
            return new ZchartView(dynamic_cast<ZchartDoc&>(doc));
        });
    }
    void TearDown() override {
        frame.reset();
        processFor(0);
        delete chartTemplate;
        ImageWindowFixture::TearDown();
    }
    CDocTemplate* chartTemplate = nullptr;
};

TEST_F(ChartWindowTest, ANewChartFillsTheLowerHalfOfTheMainWindowAndKeepsItsPlacement) {
    auto* doc = dynamic_cast<ZchartDoc*>(chartTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    ASSERT_EQ(doc->views().size(), 1u);
    auto* view = dynamic_cast<ZchartView*>(doc->views().front());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->placementSection(), "ZchartView");
    auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QSize free = sub->mdiArea()->viewport()->size();
    EXPECT_EQ(sub->geometry().top(), free.height() / 2);
    EXPECT_EQ(sub->geometry().width(), free.width());
    // The rulers and the bar take their places round the chart.
    const QRect chart = view->chartArea();
    EXPECT_EQ(view->yRuler().geometry(),
              QRect(0, 0, chart.left(), chart.bottom() + 1 + view->xRuler().height()));
    EXPECT_EQ(view->xRuler().geometry().topLeft(), QPoint(chart.left(), chart.bottom() + 1));
    EXPECT_EQ(view->scrollBar().geometry().bottom(), view->height() - 1);
    // Closing keeps the placement under the view's class name.
    sub->move(0, 7);
    doc->OnCloseDocument();
    processFor(0);
    EXPECT_EQ(theProfile.GetInt("ZchartView", "top", -1), 7);
}

} // namespace
