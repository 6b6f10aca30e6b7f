// A saved chart opened through File > Open, as a person reads and drives it: its time
// ruler names hours, minutes or seconds as the zoom asks, and a ruler over other units
// names them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "ChartWindowFixture.h"
#include "charts/ReviewDoc.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ZchartView.h"
#include "signal/ZZTrace.h"
#include "support/DrawnText.h"

namespace {

class StoredChartDoc : public CReviewDoc {
public:
    StoredChartDoc() { m_bAutoDelete = false; }
};

bool drewText(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void clickAt(QWidget& w, QPoint p) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

class SavedChartWindow : public ChartWindowFixture {
protected:
    void SetUp() override { startImagingShell(); }

    // A chart file of one 3600-sample trace over the given x units, shown at 0.01 s a pixel.
    std::string writeChart(const std::string& name, const std::string& xUnits) {
        StoredChartDoc doc;
        ZZTrace* line = doc.NewTrace(SAMPLE_DOUBLE, 3600, false);
        EXPECT_NE(line, nullptr);
        if (line == nullptr) return std::string();
        for (uint32_t k = 0; k < 3600; ++k)
            line->data->set(k, double(k % 100));
        line->setName("flow");
        line->setUnits("mm/s");
        line->xUnits = xUnits;
        line->sampleInterval = 1.0;
        line->displayXScale = 0.01;
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    ZchartView* open(const std::string& path) {
        auto* doc = dynamic_cast<ZchartDoc*>(app->OpenDocumentFile(path));
        if (doc == nullptr || doc->views().empty()) return nullptr;
        processFor(0);
        return dynamic_cast<ZchartView*>(doc->views().front());
    }
};

} // namespace

// Zoomed out with the ruler's button, a time chart's ruler names the unit its span asks
// for: seconds, then minutes past a minute a major step, then hours past an hour.
TEST_F(SavedChartWindow, TheTimeRulerNamesSecondsMinutesAndHoursAsTheZoomAsks) {
    for (const char* xUnits : {"", "s"}) {
        SCOPED_TRACE(std::string("x units \"") + xUnits + "\"");
        ZchartView* view = open(writeChart(std::string("time") + xUnits + ".zz1", xUnits));
        ASSERT_NE(view, nullptr);
        CXAxisWnd& ruler = view->xRuler();
        std::vector<std::string> shown;
        for (int zoom = 0; zoom < 16; ++zoom) {
            const double span = ruler.Axis().maxSpacing * view->logic().secondsPerPixel;
            const std::string want = span > 3600 ? "hours" : span > 60 ? "minutes" : "seconds";
            const std::vector<std::string> texts = drawnTexts(ruler);
            EXPECT_TRUE(drewText(texts, want)) << "at " << view->logic().secondsPerPixel << " s a pixel";
            if (shown.empty() || shown.back() != want) shown.push_back(want);
            clickAt(ruler, ruler.ZoomOutButton().rect.center());
            processFor(0);
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"seconds", "minutes", "hours"}));
    }
}

// A chart over another unit (a profile saved from its window) names that unit at every zoom.
TEST_F(SavedChartWindow, ARulerOverOtherUnitsNamesThem) {
    ZchartView* view = open(writeChart("profile.zz1", "um"));
    ASSERT_NE(view, nullptr);
    CXAxisWnd& ruler = view->xRuler();
    for (int zoom = 0; zoom < 14; ++zoom) {
        const std::vector<std::string> texts = drawnTexts(ruler);
        EXPECT_TRUE(drewText(texts, "um")) << "at " << view->logic().secondsPerPixel << " um a pixel";
        for (const char* time : {"hours", "minutes", "seconds"})
            EXPECT_FALSE(drewText(texts, time)) << time;
        clickAt(ruler, ruler.ZoomOutButton().rect.center());
        processFor(0);
    }
}
