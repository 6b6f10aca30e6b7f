// The chart windows' editing through the main window's routing: a trace with its markers
// copied from one chart and pasted into another over the real clipboard, a right click on
// a trace opening Trace Properties and that dialog's form; the live chart filled by
// another window and the XY chart drawing its traces against the first.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

#include "charts/ChartMarker.h"
#include "charts/TraceClipboard.h"
#include "charts/TracePropertiesDlg.h"
#include "charts/ZliveChartDoc.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ChartWindowFixture.h"
#include "charts/ui/ZchartView.h"
#include "charts/ui/ZliveChartView.h"
#include "charts/ui/xychartvw.h"
#include "charts/xychartdoc.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/ui/StatusDlg.h"
#include "signal/ZZTrace.h"
#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"

namespace {

// The scripted user over the system's clipboard.
class ClipboardUser : public ScriptedUi {
public:
    void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) override {
        m_qt.SetClipboard(mime, bytes);
    }
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) override {
        return m_qt.GetClipboard(mime);
    }
    bool HasClipboard(const std::string& mime) override { return m_qt.HasClipboard(mime); }

private:
    QtUi m_qt;
};

class ChartEditing : public ChartWindowFixture {
protected:
    void SetUp() override {
        TemplateSwitches switches;
        switches.vantrelEN = 1;
        startShell(switches);
        ASSERT_NE(app->context().chartTemplate, nullptr);
        ASSERT_NE(app->context().profileTemplate, nullptr);
        ASSERT_NE(app->context().xyChartTemplate, nullptr);
    }

    template <class View> static View* viewOf(CDocument* doc) {
        if (doc == nullptr || doc->views().empty()) return nullptr;
        return dynamic_cast<View*>(doc->views().front());
    }
    static ZZTrace* addTrace(ZchartDoc& doc, uint32_t n, COLORREF colour, double (*value)(uint32_t)) {
        auto* t = new ZZTrace(SAMPLE_DOUBLE, n);
        t->sampleInterval = 0.01;
        t->displayXScale = 0.01;
        t->colour = colour;
        for (uint32_t k = 0; k < n; ++k)
            t->data->set(k, value(k));
        EXPECT_TRUE(doc.AddTrace(t, true));
        return t;
    }
    // A new XY chart whose first trace, in the given colour, holds the x positions 0, 10, ... 190.
    static xychartdoc* openXYChart(COLORREF xColour) {
        auto* doc =
            dynamic_cast<xychartdoc*>(theApp().context().xyChartTemplate->OpenDocumentFile(std::string()));
        if (doc == nullptr) return nullptr;
        processFor(0);
        ZZTrace x(SAMPLE_DOUBLE, 20);
        for (uint32_t k = 0; k < 20; ++k)
            x.data->set(k, 10.0 * k);
        x.colour = xColour;
        x.displayXScale = 1.0;
        if (doc->AddXYTrace(&x) == nullptr) return nullptr;
        processFor(0);
        return doc;
    }
    static int pixelsOf(QWidget& w, COLORREF colour) {
        const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == wanted;
        return n;
    }

    ClipboardUser user;
    ScopedUi over{user};
};

double wave(uint32_t k) {
    return double(k % 50);
}

// Edit/Copy in one chart and Edit/Paste in another carry the trace and its markers over
// the system's clipboard; Paste is enabled only while the clipboard holds a trace.
TEST_F(ChartEditing, ATraceWithItsMarkersGoesFromOneChartToAnotherOverTheClipboard) {
    QApplication::clipboard()->clear();
    auto* first = dynamic_cast<ZchartDoc*>(app->context().chartTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(first, nullptr);
    processFor(0);
    ZZTrace* source = addTrace(*first, 300, RGB(255, 0, 0), wave);
    source->setName("flow");
    auto* firstView = viewOf<ZchartView>(first);
    ASSERT_NE(firstView, nullptr);
    ASSERT_TRUE(first->NewMarker(firstView, 1.0, "m", "note"));
    EXPECT_FALSE(frame->SendCommand(ID_EDIT_PASTE));
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_COPY));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kTraceClipboardFormat));

    auto* second = dynamic_cast<ZchartDoc*>(app->context().chartTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(second, nullptr);
    processFor(0);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_PASTE));
    ZZTrace* pasted = second->content.GetFirstTrace();
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted, source);
    EXPECT_EQ(pasted->name, "flow");
    ASSERT_EQ(pasted->data->count, 300u);
    EXPECT_EQ(pasted->data->getValue(123), wave(123));
    ASSERT_EQ(second->content.markers.GetCount(), 1);
    const CMarker* marker = second->content.markers.MarkerAt(second->content.markers.GetHeadPosition());
    EXPECT_EQ(marker->x, 1.0);
    EXPECT_EQ(marker->label, "m");
    EXPECT_EQ(viewOf<ZchartView>(second)->logic().activeTrace, pasted);
}

// Edit/Cut clears the selection after putting it on the clipboard, Edit/Delete then
// deletes the trace, and Edit/Trace properties opens on the active trace.
TEST_F(ChartEditing, CutDeleteAndTracePropertiesRunFromTheEditMenu) {
    auto* doc = dynamic_cast<ZchartDoc*>(app->context().chartTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    ZZTrace* t = addTrace(*doc, 300, RGB(255, 0, 0), [](uint32_t k) { return double(k + 1); });
    t->setName("flow");
    auto* view = viewOf<ZchartView>(doc);
    ASSERT_NE(view, nullptr);
    user.answerDialog<CTracePropertiesDlg>([](CTracePropertiesDlg& d) { d.m_yUnits = "mm/s"; });
    ASSERT_TRUE(frame->SendCommand(ID_TRACE_PROPERTIES));
    EXPECT_EQ(t->yUnits, "mm/s");

    view->logic().selectionStart = 100;
    view->logic().selectionEnd = 150;
    user.answers.push_back(IDYES);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_CUT));
    EXPECT_EQ(t->data->getValue(120), 0.0);
    EXPECT_EQ(t->data->getValue(150), 151.0);
    const std::optional<std::vector<uint8_t>> record = QtUi().GetClipboard(kTraceClipboardFormat);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(traceFromClipboardBytes(*record).trace->data->getValue(0), 101.0);

    view->logic().selectionStart = view->logic().selectionEnd = -1000;
    user.answers.push_back(IDYES);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_DELETE));
    EXPECT_TRUE(user.shown("Do you really want to delete the flow trace?"));
    EXPECT_EQ(doc->content.GetFirstTrace(), nullptr);
    EXPECT_FALSE(frame->SendCommand(ID_EDIT_COPY));
}

// A right click on a trace makes it active and opens its properties; OK renames it.
TEST_F(ChartEditing, ARightClickOnATraceOpensItsProperties) {
    auto* doc = dynamic_cast<ZchartDoc*>(app->context().chartTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    ZZTrace* low = addTrace(*doc, 300, RGB(255, 0, 0), [](uint32_t) { return 10.0; });
    addTrace(*doc, 300, RGB(0, 0, 255), [](uint32_t) { return 80.0; });
    auto* view = viewOf<ZchartView>(doc);
    ASSERT_NE(view, nullptr);
    ChartViewLogic& l = view->logic();
    l.cursorX = 40;
    l.cursorY = l.screenTraces.Lookup(low)->ValueToPixelY(40);
    user.answerDialog<CTracePropertiesDlg>([](CTracePropertiesDlg& d) { d.m_name = "renamed"; });
    const QPoint at(view->chartArea().left() + l.cursorX, view->chartArea().bottom() + 1 + l.cursorY);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    EXPECT_EQ(user.dialogCount<CTracePropertiesDlg>(), 1);
    EXPECT_EQ(l.activeTrace, low);
    EXPECT_EQ(low->name, "renamed");
}

// The form refuses a sample interval of 0 and stays open; the Y scale cannot be edited.
TEST_F(ChartEditing, TheTracePropertiesFormRefusesAZeroIntervalAndKeepsTheYScale) {
    CTracePropertiesDlg data;
    data.m_name = "flow";
    data.m_sampleInterval = 0.01;
    data.m_yScale = 2.5;
    data.m_timeScale = 0.01;
    const int result = runModalDialog(data, [this](QDialog& dialog) {
        auto* interval = dialog.findChild<QLineEdit*>("sampleInterval");
        auto* yScale = dialog.findChild<QLineEdit*>("yScale");
        ASSERT_TRUE(interval != nullptr && yScale != nullptr);
        EXPECT_TRUE(yScale->isReadOnly());
        EXPECT_NE(dialog.findChild<QPushButton*>("colour"), nullptr);
        interval->setText("0");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(user.shown("sample interval"));
        interval->setText("0.02");
        dialog.findChild<QLineEdit*>("name")->setText("renamed");
        dialog.accept();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(data.m_sampleInterval, 0.02);
    EXPECT_EQ(data.m_yScale, 2.5);
    EXPECT_EQ(data.m_name, "renamed");
}

ILiveChart* theTestProfile = nullptr;

// A profile window filled by another window: its time ruler takes the trace's x units,
// and closing it clears the filler's pointer.
TEST_F(ChartEditing, ALiveChartShowsThePreparedTraceAndClearsItsFillerWhenClosed) {
    auto* doc = dynamic_cast<ZliveChartDoc*>(app->context().profileTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    ASSERT_TRUE(doc->ClaimSlot(theTestProfile));
    auto* view = viewOf<ZliveChartView>(doc);
    ASSERT_NE(view, nullptr);
    int32_t count = 64;
    CdataVect* data = doc->PrepareTrace(view, &count, 0.5, "um", "profile", SAMPLE_DOUBLE, "grey");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(view->logic().activeTrace, doc->trace());
    EXPECT_EQ(view->xRuler().Axis().name, "um");
    EXPECT_FALSE(frame->SendCommand(ID_EDIT_DELETE));
    doc->OnCloseDocument();
    processFor(0);
    EXPECT_EQ(theTestProfile, nullptr);
}

// An XY chart draws every trace but the first against the first: one trace draws
// nothing; three draw two curves.
TEST_F(ChartEditing, AnXYChartDrawsTheOtherTracesAgainstItsFirst) {
    constexpr COLORREF kX = RGB(0, 0, 255), kA = RGB(255, 0, 0), kB = RGB(0, 160, 0);
    xychartdoc* doc = openXYChart(kX);
    ASSERT_NE(doc, nullptr);
    auto* view = viewOf<xychartvw>(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(pixelsOf(*view, kX), 0);

    addTrace(*doc, 20, kA, [](uint32_t k) { return 2.0 * k; });
    addTrace(*doc, 20, kB, [](uint32_t k) { return 4.0 * k; });
    processFor(0);
    EXPECT_EQ(pixelsOf(*view, kX), 0);
    EXPECT_GT(pixelsOf(*view, kA), 20);
    EXPECT_GT(pixelsOf(*view, kB), 20);
}

// The XY chart's value read-out is the height of the cursor in the active trace's units,
// not a sample of it: the x positions come from the first trace, not from time.
TEST_F(ChartEditing, AnXYChartReadsOutTheValueAtTheCursorsHeight) {
    xychartdoc* doc = openXYChart(RGB(0, 0, 255));
    ASSERT_NE(doc, nullptr);
    auto* view = viewOf<xychartvw>(doc);
    ASSERT_NE(view, nullptr);
    auto* y = new ZZTrace(SAMPLE_DOUBLE, 20);
    for (uint32_t k = 0; k < 20; ++k)
        y->data->set(k, 3.0 * k);
    y->sampleInterval = 1.0;
    y->displayXScale = 1.0;
    y->displayYScale = 0.5; // units a pixel
    y->displayYOffset = 10; // pixels
    y->setUnits("mm/s");
    ASSERT_TRUE(doc->AddTrace(y, true));
    processFor(0);
    ASSERT_EQ(view->logic().activeTrace, y);
    ASSERT_NE(frame->statusBox(), nullptr);
    view->OnActivateView(true, view, nullptr);
    ASSERT_TRUE(frame->statusBox()->IsOwner(view));
    view->setFocus();

    // 40 pixels over the chart's bottom, the trace raised 10 pixels: 30 pixels of 0.5.
    const CRect& chart = view->logic().chartRect;
    QMouseEvent move(QEvent::MouseMove, QPointF(chart.left + 12, chart.bottom - 40), QPointF(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(view->logic().cursorY, -40);
    EXPECT_EQ(frame->statusBox()->GetLine(2), "y = 15.000 mm/s");
    EXPECT_EQ(view->yRuler().CursorMark(), chart.bottom - 40) << "the mark stays at the cursor";
}

} // namespace
