// A chart on paper: pages along the time axis, each one page width of printer
// pixels of the traces at the printer's resolution, under a header, with one
// value ruler per distinct scale at the left and the time ruler at the bottom.
// The view's own scales and scroll position are left as they were.

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <QPainter>
#include <QPrinter>

#include "charts/ChartPrint.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/MarkerCanvasQt.h"
#include "charts/ui/ZchartView.h"
#include "platform/base/Log.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/ui/PrintHeader.h"

namespace {

std::string printedAt() {
    const std::time_t now = std::time(nullptr);
    char text[128] = {};
    std::strftime(text, sizeof text, "%c", std::localtime(&now));
    return std::string("printed:") + text;
}

} // namespace

void ZchartView::BeginPrinting(QPrinter& printer) {
    savedScrollOrigin = m_logic.scrollOrigin;
    printScaleX = double(logicalDpiX()) / printer.logicalDpiX();
    printScaleY = double(logicalDpiY()) / printer.logicalDpiY();
    const AxisTextMetrics metrics = axisMetricsOn(printer);
    pageWidth = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    for (size_t i = 0; i < chartprint::distinctRulerTraces(m_logic.screenTraces).size(); ++i) {
        CYAxis y;
        y.SetTextMetrics(metrics);
        pageWidth -= y.thickness;
    }
    if (pageWidth <= 0) pageWidth = 1;
    printStretch = chartprint::printStretch(m_logic.screenTraces, m_doc.content.markers, printScaleX);
}

int32_t ZchartView::CountPrintPages() const {
    return chartprint::CountPrintPages(printStretch, pageWidth);
}

bool ZchartView::PrintChart(QPrinter& printer, bool fromCurrentPage) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        LogPrintf("chart print: the printer cannot be opened\n");
        ui().MessageBox("The printer cannot be opened.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    BeginPrinting(printer);
    const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
    const std::vector<CScreenTrace*> rulers = chartprint::distinctRulerTraces(m_logic.screenTraces);
    const AxisTextMetrics metrics = axisMetricsOn(printer);
    const int32_t pages = CountPrintPages();
    const int32_t current =
        chartprint::pageOf(int32_t(savedScrollOrigin / printScaleX), printStretch, pageWidth);
    int32_t first = fromCurrentPage ? current : 1;
    int32_t last = pages;
    // Pages the print dialog asked for, within those there are.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, pages);
        last = std::clamp(std::max(printer.toPage(), printer.fromPage()), first, pages);
    }
    const double printSeconds = m_logic.secondsPerPixel * printScaleX;

    for (int32_t page = first; page <= last; ++page) {
        if (page > first) printer.newPage();
        painter.save();
        CRect area(0, 0, paper.width(), paper.height());
        CPrintHeader header;
        if (header.CreateFont(painter, &area, 3, 1)) {
            header.DrawFrame(painter, LoadStringText(IDS_FW_APP_TITLE));
            header.DrawField(painter, 0, 0, m_doc.GetPathName());
            header.DrawField(painter, 1, 0, printedAt());
        }
        // The view's traces draw from the page's left edge, in printer pixels.
        const int32_t scrollOrigin = chartprint::pageOrigin(page, printStretch, pageWidth);
        m_logic.scrollOrigin = scrollOrigin;
        CXAxis time;
        time.SetTextMetrics(metrics);
        // The printed ruler names what the screen's names: a profile prints its own units.
        const auto& shown = static_cast<const CXAxis&>(m_xRuler->Axis());
        time.SetXUnits(shown.name, shown.timeAxis);
        time.setScale(printSeconds);
        time.origin = scrollOrigin;
        area.bottom -= time.thickness;
        painter.setPen(Qt::black);
        for (CScreenTrace* st : rulers) {
            CYAxis value;
            value.SetTextMetrics(metrics);
            value.SetFromScreenTrace(st);
            value.origin = int32_t(st->offsetPixels / printScaleY);
            value.setScale(st->unitsPerPixel * printScaleY);
            value.length = area.Height();
            painter.save();
            painter.translate(area.left, area.bottom);
            drawAxisOn(value, painter, true);
            painter.restore();
            area.left += value.thickness;
        }
        time.length = area.Width();
        painter.save();
        painter.translate(area.left, area.bottom);
        drawAxisOn(time, painter, true);
        painter.restore();

        const QRect chart(area.left, area.top, area.Width(), area.Height());
        {
            std::vector<std::unique_ptr<chartprint::PrintScaledTrace>> scaled;
            for (const auto& st : m_logic.screenTraces)
                scaled.push_back(
                    std::make_unique<chartprint::PrintScaledTrace>(*st, printScaleX, printScaleY));
            painter.save();
            painter.setClipRect(chart);
            DrawTraces(painter, chart, scrollOrigin, scrollOrigin + pageWidth);
            painter.restore();
        }
        QtMarkerCanvas canvas(&painter, painter.font(), true);
        m_logic.markerItems.LayoutAll(scrollOrigin, printSeconds, CRect(0, 0, chart.width(), chart.height()),
                                      canvas);
        painter.save();
        painter.setClipRect(chart);
        painter.translate(chart.left(), chart.top() + chart.height());
        m_logic.markerItems.DrawAll(canvas);
        painter.restore();
        painter.restore();
    }
    painter.end();
    // Back to the screen: the same time range, the markers laid out for it again.
    m_logic.scrollOrigin = savedScrollOrigin;
    m_logic.LayoutMarkers();
    invalidateChart();
    return true;
}
