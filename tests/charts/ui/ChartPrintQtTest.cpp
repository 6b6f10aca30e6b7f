// Charts printed to PDF and looked at as a person would: a Doppler chart recorded by the
// monitor from the synthetic source, saved and opened for review, and a plain trace chart,
// both with data that begin long after 0 s. Each page is rendered (pdftoppm) and searched
// for the spectrum's colours and the lines; the pages are counted against CountPrintPages,
// and the print dialog offers those pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include "ChartWindowFixture.h"
#include "charts/ReviewDoc.h"
#include "charts/Tav1Doc.h"
#include "charts/ui/ZchartView.h"
#include "platform/framework/StandardIds.h"
#include "shell/AppContext.h"
#include "signal/C2DTrace.h"
#include "support/PdfPages.h"
#include "support/QtTestEnvironment.h"

namespace {

constexpr int kMonitorRate = 96000;
constexpr int kPrinterDpi = 600;
constexpr int kRenderDpi = 50;

class LateChart : public CReviewDoc {
public:
    LateChart() { m_bAutoDelete = false; }
};

// What one rendered page holds in the columns of its chart area.
struct PageLook {
    int spectrumColumns = 0; // columns with the spectrum's colours
    int lineColumns = 0;     // columns with a line in the colour asked for
};

bool saturated(QRgb p) {
    const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
    return hi - lo > 120;
}

class ChartPrinting : public ChartWindowFixture {
protected:
    ZchartView* openChart(const std::string& path) {
        CDocument* doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr) << path;
        if (doc == nullptr || doc->views().empty()) return nullptr;
        processFor(0);
        return dynamic_cast<ZchartView*>(doc->views().front());
    }

    // The whole chart on A4 landscape at 600 dpi; the PDF's path.
    std::string print(ZchartView& view, const std::string& name) {
        QPrinter printer(QPrinter::HighResolution);
        const std::string pdf = dir.file(name + ".pdf");
        printToPdf(printer, pdf, kPrinterDpi, QPageLayout::Landscape);
        EXPECT_TRUE(view.PrintChart(printer, false));
        return pdf;
    }

    // The columns of a rendered page that show the spectrum (when there is one), and the
    // columns with a pixel that `isLine` picks: on a spectrum, within its columns and rows
    // (the line may run along its top; the time ruler lies just below it).
    static PageLook look(const QImage& page, bool spectrum, const std::function<bool(QRgb)>& isLine) {
        PageLook out;
        int top = 0, bottom = page.height() - 1, left = 0, right = page.width() - 1;
        if (spectrum) {
            top = page.height(), bottom = -1, left = page.width(), right = -1;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (saturated(page.pixel(x, y)) && !isLine(page.pixel(x, y))) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            top = std::max(0, top - 3);
            bottom -= 2;
        }
        for (int x = left; x <= right; ++x) {
            bool colour = false, line = false;
            for (int y = top; y <= bottom; ++y) {
                const QRgb p = page.pixel(x, y);
                colour = colour || (saturated(p) && !isLine(p));
                line = line || isLine(p);
            }
            out.spectrumColumns += spectrum && colour;
            out.lineColumns += line;
        }
        return out;
    }

    // Checks every page against the stretch the view laid out: the data's columns of each
    // page hold the spectrum (when asked) and the line. The page count is CountPrintPages.
    void checkPages(ZchartView& view, const std::string& pdf, bool spectrum,
                    const std::function<bool(QRgb)>& isLine) {
        const int pages = view.CountPrintPages();
        ASSERT_EQ(pdfPageCount(pdf), pages);
        const double render = double(kRenderDpi) / kPrinterDpi;
        for (int page = 1; page <= pages; ++page) {
            const QImage image = pdfPageImage(pdf, page, kRenderDpi, dir.file("page" + std::to_string(page)));
            ASSERT_FALSE(image.isNull()) << "page " << page;
            const int32_t origin = chartprint::pageOrigin(page, view.printStretch, view.pageWidth);
            const int data = int(std::min(view.pageWidth, view.printStretch.end - origin) * render);
            const PageLook seen = look(image.convertToFormat(QImage::Format_RGB32), spectrum, isLine);
            std::printf("page %d of %d: %d data columns, %d with the spectrum, %d with the line\n", page,
                        pages, data, seen.spectrumColumns, seen.lineColumns);
            if (spectrum) EXPECT_GT(seen.spectrumColumns, data * 9 / 10) << "page " << page;
            EXPECT_GT(seen.lineColumns, data * 8 / 10) << "page " << page;
        }
    }
};

} // namespace

// A 30 s recording of the monitor, saved and opened for review: its ring holds nothing before
// the run started, 480 s into the chart. The pages cover the recording alone and each shows
// the spectrum with the velocity line over it.
TEST_F(ChartPrinting, ADopplerChartPrintsItsSpectrumAndVelocityOverTheRecording) {
    double now = 0.0;
    startWithSyntheticInput(TemplateSwitches{}, [&now] { return now; });
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_TAV1_MONITOR));
    auto* monitor = dynamic_cast<Ctav1Doc*>(app->context().tav1Doc);
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(frame->SendCommand(ID_START_TAV1));
    ASSERT_TRUE(monitor->running);
    const double rate = monitor->cbvTrace->sampleInterval > 0 ? 1.0 / monitor->cbvTrace->sampleInterval : 0;
    const int blocks = int(30.0 * rate);
    for (int b = 1; b <= blocks; ++b) {
        now = (b * double(sound::Ctav1::kFramesPerBuffer) + 0.5) / kMonitorRate;
        app->OnIdle(0);
    }
    ASSERT_TRUE(frame->SendCommand(ID_STOP));
    ASSERT_EQ(int(monitor->cbvTrace->head), blocks);
    const double ring = monitor->cbvTrace->data->count * monitor->cbvTrace->sampleInterval;
    ASSERT_GT(ring - 30.0, 400.0) << "the run fills the ring's last 30 s only";
    const std::string path = dir.file("doppler.zz1");
    ASSERT_TRUE(monitor->OnSaveDocument(path));

    ZchartView* view = openChart(path);
    ASSERT_NE(view, nullptr);
    ZchartDoc& doc = view->GetDocument();
    ASSERT_NE(dynamic_cast<C2DTrace*>(doc.content.TraceAt(1)), nullptr) << "the spectrum";
    ASSERT_EQ(doc.content.TraceAt(0)->name, "CBV");
    const int32_t origin = view->logic().scrollOrigin;

    const std::string pdf = print(*view, "doppler");
    EXPECT_EQ(view->logic().scrollOrigin, origin) << "the view shows what it showed";
    // The stretch begins at the run's start and spans the 30 s recorded.
    const double printSeconds = view->logic().secondsPerPixel * view->printScaleX;
    const double first = view->printStretch.first * printSeconds, end = view->printStretch.end * printSeconds;
    std::printf("printed %.2f s to %.2f s of a %.1f s ring on %d pages of %.2f s\n", first, end, ring,
                view->CountPrintPages(), view->pageWidth * printSeconds);
    EXPECT_NEAR(first, ring - 30.0, 0.5);
    EXPECT_NEAR(end - first, 30.0, 0.5);
    EXPECT_EQ(view->CountPrintPages(), int(std::ceil((end - first) / (view->pageWidth * printSeconds))));
    // The velocity line is drawn in the trace's colour, black.
    checkPages(*view, pdf, true, [](QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; });
}

// A plain trace from 482 s: the pages start there, each holds the trace, and a hidden
// trace from 0 s prints nothing and does not stretch the pages back to 0.
TEST_F(ChartPrinting, APlainChartPrintsItsTraceFromWhereItsDataBegin) {
    startImagingShell();
    {
        LateChart chart;
        ZZTrace* flow = chart.NewTrace(SAMPLE_DOUBLE, 1200, false);
        ZZTrace* hidden = chart.NewTrace(SAMPLE_DOUBLE, 12000, false);
        ASSERT_TRUE(flow != nullptr && hidden != nullptr);
        for (uint32_t k = 0; k < 1200; ++k) {
            flow->data->set(k, 50.0 + 20.0 * std::sin(k * 0.05));
            hidden->data->set(k, 50.0);
        }
        for (ZZTrace* t : {flow, hidden}) {
            t->sampleInterval = 0.04;
            t->displayXScale = 0.04;
        }
        flow->setName("flow");
        flow->setUnits("mm/s");
        flow->colour = RGB(255, 0, 0);
        flow->setStartTime(482.0);
        hidden->setName("hidden");
        hidden->colour = RGB(0, 0, 255);
        hidden->hidden = true;
        ASSERT_TRUE(chart.OnSaveDocument(dir.file("late.zz1")));
    }
    ZchartView* view = openChart(dir.file("late.zz1"));
    ASSERT_NE(view, nullptr);

    const std::string pdf = print(*view, "late");
    const double printSeconds = view->logic().secondsPerPixel * view->printScaleX;
    EXPECT_NEAR(view->printStretch.first * printSeconds, 482.0, 0.01);
    EXPECT_NEAR(view->printStretch.end * printSeconds, 482.0 + 1199 * 0.04, 0.01) << "to the last sample";
    EXPECT_GE(view->CountPrintPages(), 2) << "48 s at 600 dpi take more than one page";
    checkPages(*view, pdf, false, [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) < 120; });
    for (int page = 1; page <= view->CountPrintPages(); ++page) {
        const QImage image = pdfPageImage(pdf, page, kRenderDpi, dir.file("blue" + std::to_string(page)));
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                blue += qBlue(p) > 180 && qRed(p) < 120 && qGreen(p) < 120;
            }
        EXPECT_EQ(blue, 0) << "the hidden trace on page " << page;
    }
    const std::string firstPage = pdfText(pdf, 1, dir.file("late.txt"));
    EXPECT_NE(firstPage.find("485"), std::string::npos) << "the time ruler starts at the data\n" << firstPage;

    // File > Print offers the pages there are.
    int shownMin = -1, shownMax = -1, shownFrom = -1, shownTo = -1;
    // The dialog is looked for once its loop runs; whatever is found is closed.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            shownMin = dialog->minPage();
            shownMax = dialog->maxPage();
            shownFrom = dialog->fromPage();
            shownTo = dialog->toPage();
            dialog->reject();
        }
    });
    ASSERT_TRUE(frame->SendCommand(ID_FILE_PRINT));
    EXPECT_EQ(shownMin, 1);
    EXPECT_GE(shownMax, 2);
    EXPECT_EQ(shownMax, view->CountPrintPages()) << "on the dialog's own printer";
    EXPECT_EQ(shownFrom, 1);
    EXPECT_EQ(shownTo, shownMax);
}

// A profile's x axis is a length, not time: the printed ruler names the chart's units as the
// screen's does, and no time unit.
TEST_F(ChartPrinting, AProfilePrintsItsOwnXUnits) {
    startImagingShell();
    {
        LateChart chart;
        ZZTrace* profile = chart.NewTrace(SAMPLE_DOUBLE, 400, false);
        ASSERT_NE(profile, nullptr);
        for (uint32_t k = 0; k < 400; ++k)
            profile->data->set(k, 100.0 + 40.0 * std::sin(k * 0.1));
        profile->sampleInterval = 0.5;
        profile->displayXScale = 0.5;
        profile->setName("grey level");
        profile->xUnits = "um";
        profile->colour = RGB(255, 0, 0);
        ASSERT_TRUE(chart.OnSaveDocument(dir.file("profile.zz1")));
    }
    ZchartView* view = openChart(dir.file("profile.zz1"));
    ASSERT_NE(view, nullptr);
    const std::string pdf = print(*view, "profile");
    const std::string text = pdfText(pdf, 0, dir.file("profile.txt"));
    EXPECT_NE(text.find("um"), std::string::npos) << text;
    for (const char* time : {"seconds", "minutes", "hours"})
        EXPECT_EQ(text.find(time), std::string::npos) << time << " printed on a profile\n" << text;
}
