// The chart calculations as a user runs them: through the main window's routing
// to the active chart window, with the dialogs they open, the "Chart Results"
// table, the picture of a spectrum, the modeless Artifact Filter dialog, and a
// chart printed to PDF and looked at (pdftoppm, pdftotext).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>

#include "ChartWindowFixture.h"
#include "charts/ChartCalculationDlgs.h"
#include "charts/ChartResults.h"
#include "charts/ReviewDoc.h"
#include "charts/ZchartDocDialogs.h"
#include "charts/ZliveChartDoc.h"
#include "charts/ui/ReView.h"
#include "platform/framework/StandardIds.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/res/commands.h"
#include "signal/ArtifactFilter.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/FirFilterData.h"
#include "support/ModalDialog.h"
#include "support/PdfPages.h"
#include "support/QtTestEnvironment.h"
#include "support/TraceProfileDouble.h"

namespace {

class SavedChart : public CReviewDoc {
public:
    SavedChart() { m_bAutoDelete = false; }
};

class ChartCalculationWindows : public ChartWindowFixture {
protected:
    void SetUp() override { startImagingShell(); }

    // A chart file: a 1024-sample line at 50 ("flow", mm/s) and a 16-row spectrum.
    std::string writeChart(const std::string& file = "calc.zz1") {
        SavedChart doc;
        ZZTrace* line = doc.NewTrace(SAMPLE_DOUBLE, 1024, false);
        auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, 16, 32, false));
        EXPECT_TRUE(line != nullptr && spectrum != nullptr);
        for (uint32_t k = 0; k < 1024; ++k)
            line->data->set(k, 50.0);
        line->setName("flow");
        line->setUnits("mm/s");
        line->sampleInterval = 1.0;
        line->displayXScale = 1.0;
        line->colour = RGB(255, 0, 0);
        for (uint32_t r = 0; r < 16; ++r) {
            auto* row = static_cast<uint16_t*>(spectrum->data->getAddress(r));
            for (uint32_t k = 0; k < 32; ++k)
                row[k] = uint16_t(r + k);
            spectrum->rowValues->set(r, 32.0);
        }
        spectrum->setName("psd");
        spectrum->sampleInterval = 1.0;
        const std::string path = dir.file(file);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    void open(const std::string& file = "calc.zz1") {
        doc = dynamic_cast<CReviewDoc*>(app->OpenDocumentFile(writeChart(file)));
        ASSERT_NE(doc, nullptr);
        ASSERT_FALSE(doc->views().empty());
        view = dynamic_cast<ZchartView*>(doc->views().front());
        ASSERT_NE(view, nullptr);
        processFor(0);
        line = doc->content.TraceAt(0);
        spectrum = dynamic_cast<C2DTrace*>(doc->content.TraceAt(1));
        ASSERT_TRUE(line != nullptr && spectrum != nullptr);
    }

    CReviewDoc* doc = nullptr;
    ZchartView* view = nullptr;
    ZZTrace* line = nullptr;
    C2DTrace* spectrum = nullptr;
};

} // namespace

TEST_F(ChartCalculationWindows, CommandsReachTheActiveChartAndDoWhatTheySay) {
    open();
    ChartViewLogic& l = view->logic();
    l.SetActiveTrace(line);
    // "=" twice: the table is made once with its nine columns, then rows are appended.
    ASSERT_TRUE(frame->SendCommand(ID_AVERAGE_OF_SELECTION));
    ASSERT_NE(app->context().chartResults, nullptr);
    EXPECT_EQ(app->context().chartResults->GetTitle(), "Chart Results");
    EXPECT_EQ(app->context().chartResults->ColumnCount(), 9);
    ASSERT_TRUE(frame->SendCommand(ID_AVERAGE_OF_SELECTION));
    EXPECT_EQ(app->context().chartResults->RowCount(), 2);
    EXPECT_EQ(app->context().chartResults->CellText(0, 1), "flow");

    // Smoothing asks for its time constant and remembers the choice.
    script.answerDialog<CSmoothingDlg>([](CSmoothingDlg& d) {
        d.choice = 3;
        d.other = 9.0f;
    });
    ASSERT_TRUE(frame->SendCommand(ID_SMOOTH_SIMPLE));
    EXPECT_EQ(doc->lastTCradio, 3);
    EXPECT_FLOAT_EQ(doc->lastTC, 9.0f);

    // Subtract with Cancel in "Select trace" adds nothing.
    script.cancelDialog<CSelectTraceDlg>();
    ASSERT_TRUE(frame->SendCommand(ID_SUBTRACT_TRACE));
    EXPECT_EQ(doc->content.traces.GetSize(), 2);

    // The power spectrum of the line: two rows of 256 bins.
    ASSERT_TRUE(frame->SendCommand(ID_CALC_POWER_SPECTRUM));
    ASSERT_EQ(doc->content.traces.GetSize(), 3);
    auto* psd = dynamic_cast<C2DTrace*>(doc->content.TraceAt(2));
    ASSERT_NE(psd, nullptr);
    EXPECT_EQ(psd->name, "Calculated PSD");
    EXPECT_EQ(psd->data->count, 2u);
    EXPECT_NE(l.screenTraces.Lookup(psd), nullptr) << "shown at once";

    // With a spectrum active the average and the power spectrum are off, the picture on.
    l.SetActiveTrace(spectrum);
    EXPECT_FALSE(frame->QueryCommand(ID_AVERAGE_OF_SELECTION).m_bEnabled);
    EXPECT_FALSE(frame->QueryCommand(ID_CALC_POWER_SPECTRUM).m_bEnabled);
    EXPECT_TRUE(frame->QueryCommand(ID_CREATE_IMAGE_FROM_TRACE).m_bEnabled);
    ASSERT_NE(app->context().imageTemplate, nullptr);
    const size_t images = app->context().imageTemplate->documents().size();
    ASSERT_TRUE(frame->SendCommand(ID_CREATE_IMAGE_FROM_TRACE));
    ASSERT_EQ(app->context().imageTemplate->documents().size(), images + 1);
    EXPECT_EQ(app->context().imageTemplate->documents().back()->GetTitle(), "calc.zz1-psd");
}

TEST_F(ChartCalculationWindows, TheArtifactFilterDialogSendsEveryChangeAndTheCommandClosesIt) {
    open();
    line->yScale = 0.5;
    view->logic().SetActiveTrace(line);
    app->context().artifactFilter.lowAction = 2;
    app->context().artifactFilter.lowPercent = 0;
    app->context().artifactFilter.lowLimit = 100;
    ASSERT_TRUE(frame->SendCommand(ID_ARTIFACT_FILTER));
    ASSERT_NE(artifactFilterDlgIn(modeless()), nullptr);
    EXPECT_EQ(frame->QueryCommand(ID_ARTIFACT_FILTER).m_nCheck, 1);
    auto* dlg = dynamic_cast<QDialog*>(artifactFilterDlgIn(modeless()));
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isModal());
    auto* low = dlg->findChild<QLineEdit*>(QStringLiteral("lowLimit"));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->text(), "50") << "in the trace's units";
    // A radio alone is sent at once.
    auto* repeat = dlg->findChild<QRadioButton*>(QStringLiteral("lowAction1"));
    ASSERT_NE(repeat, nullptr);
    repeat->click();
    EXPECT_EQ(app->context().artifactFilter.lowAction, 1);
    // A typed limit is sent when the edit is left, in raw units.
    low->setText("60");
    emit low->editingFinished();
    EXPECT_FLOAT_EQ(app->context().artifactFilter.lowLimit, 120.0f);

    ASSERT_TRUE(frame->SendCommand(ID_ARTIFACT_FILTER));
    EXPECT_EQ(artifactFilterDlgIn(modeless()), nullptr);
    EXPECT_EQ(frame->QueryCommand(ID_ARTIFACT_FILTER).m_nCheck, 0);
    processFor(0);
    // Reopened, it shows the settings as last sent.
    ASSERT_TRUE(frame->SendCommand(ID_ARTIFACT_FILTER));
    ASSERT_NE(artifactFilterDlgIn(modeless()), nullptr);
    EXPECT_FLOAT_EQ(artifactFilterDlgIn(modeless())->lowLimitShown, 60.0f);
    EXPECT_EQ(artifactFilterDlgIn(modeless())->lowAction, 1);
    artifactFilterDlgIn(modeless())->DestroyWindow();
    processFor(0);
}

TEST_F(ChartCalculationWindows, AChartPrintsToPdfWithItsHeaderRulersAndTraceAndTheViewStaysAsItWas) {
    open();
    ChartViewLogic& l = view->logic();
    doc->DeleteTrace(spectrum, true);
    l.SetActiveTrace(line);
    l.Scroll(ChartViewLogic::kTop);
    CScreenTrace* st = l.screenTraces.Lookup(line);
    ASSERT_NE(st, nullptr);
    const double units = st->unitsPerPixel;
    const int32_t offset = st->offsetPixels, origin = l.scrollOrigin;

    QPrinter printer(QPrinter::HighResolution);
    const std::string pdf = dir.file("chart.pdf");
    printToPdf(printer, pdf, 600, QPageLayout::Landscape);
    ASSERT_TRUE(view->PrintChart(printer, false));
    EXPECT_NEAR(view->printScaleX, double(view->logicalDpiX()) / 600, 1e-9);
    EXPECT_EQ(l.scrollOrigin, origin);
    EXPECT_DOUBLE_EQ(st->unitsPerPixel, units);
    EXPECT_EQ(st->offsetPixels, offset);
    EXPECT_DOUBLE_EQ(line->displayYScale, units) << "the stored display scale stays";

    const std::string png = dir.file("chart");
    ASSERT_TRUE(runTool("pdftoppm", {"-r", "50", "-png", "-singlefile", QString::fromStdString(pdf),
                                     QString::fromStdString(png)}));
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    // The red trace: a horizontal run of red pixels across the page.
    int redColumns = 0;
    for (int x = 0; x < page.width(); ++x)
        for (int y = 0; y < page.height(); ++y) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) < 120) {
                ++redColumns;
                break;
            }
        }
    EXPECT_GT(redColumns, page.width() / 3) << "the trace runs across the page";

    const std::string text = dir.file("chart.txt");
    ASSERT_TRUE(runTool("pdftotext", {QString::fromStdString(pdf), QString::fromStdString(text)}));
    std::ifstream in(text);
    const std::string words((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(words.find("printed:"), std::string::npos) << words;
    EXPECT_NE(words.find("calc.zz1"), std::string::npos) << "the document's path";
    EXPECT_NE(words.find("mm/s"), std::string::npos) << "the value ruler's units";
}

TEST_F(ChartCalculationWindows, TheDerivedTraceAndInPlaceCommandsRunFromTheirMenus) {
    open();
    ChartViewLogic& l = view->logic();
    l.SetActiveTrace(line);
    struct Case {
        unsigned id;
        const char* name; // the new trace's
    } cases[] = {
        {ID_CALC_DIFFERENTIATE, "dy/dx of flow"},
        {ID_CALC_SQUARE_TRACE, "flowsquared"},
    };
    // A trace added with the views updated becomes the active one: each command starts on the line.
    for (const Case& c : cases) {
        l.SetActiveTrace(line);
        const intptr_t before = doc->content.traces.GetSize();
        ASSERT_TRUE(frame->SendCommand(c.id)) << c.id;
        ASSERT_EQ(doc->content.traces.GetSize(), before + 1) << c.id;
        EXPECT_EQ(doc->content.TraceAt(before)->name, c.name);
    }
    // add trace: the chosen partner's samples added to the active trace's.
    l.SetActiveTrace(line);
    script.answerDialog<CSelectTraceDlg>([](CSelectTraceDlg& d) { d.m_selected = 0; });
    ASSERT_TRUE(frame->SendCommand(ID_CALC_ADD_TRACE));
    ZZTrace* sum = doc->content.TraceAt(doc->content.traces.GetSize() - 1);
    EXPECT_EQ(sum->name, "flow+flow");
    EXPECT_DOUBLE_EQ(sum->data->getValue(5u), 100.0);

    // Normalise: a constant 50 becomes 1000 everywhere.
    doc->SetModifiedFlag(false);
    l.SetActiveTrace(line);
    ASSERT_TRUE(frame->SendCommand(ID_CALC_NORMALISE_TO_SELECTION));
    EXPECT_DOUBLE_EQ(line->data->getValue(0u), 1000.0);
    EXPECT_DOUBLE_EQ(line->data->getValue(1023u), 1000.0);
    EXPECT_TRUE(doc->IsModified());

    // Halving the spectrum replaces it by one of half the width.
    l.SetActiveTrace(spectrum);
    const intptr_t before = doc->content.traces.GetSize();
    ASSERT_TRUE(frame->SendCommand(ID_TRACE_HALVE_POINTS));
    EXPECT_EQ(doc->content.TraceAt(1), nullptr) << "the source left";
    auto* half = dynamic_cast<C2DTrace*>(doc->content.TraceAt(before));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->data->width, 16u);
}

// The four spectrum clean-ups from the Edit Trace and Calculations pop-ups, on rows 1 and 2
// of a four-row spectrum selected in the chart; rows 0 and 3 stay as they were.
TEST_F(ChartCalculationWindows, TheSpectrumCleanUpsChangeTheSelectedRowsOnly) {
    open();
    ChartViewLogic& l = view->logic();
    auto* psd = static_cast<C2DTrace*>(doc->New2DTrace(SAMPLE_2D_DOUBLE, 4, 8, true));
    ASSERT_NE(psd, nullptr);
    psd->sampleInterval = 1.0;
    for (uint32_t r = 0; r < 4; ++r)
        psd->rowValues->set(r, 8.0);
    doc->UpdateAllViews(nullptr);
    l.SetActiveTrace(psd);
    const DopplerSettings saved = app->context().doppler;
    using Row = std::vector<double>;
    const auto rowOf = [&](uint32_t r) {
        const auto* p = static_cast<const double*>(psd->data->getAddress(r));
        return Row(p, p + 8);
    };

    struct Case {
        unsigned id;
        Row in, row1, row2;
    } cases[] = {
        // Elements 1..7 average 21 / 7 = 3: those below it become 0, element 0 stays.
        {ID_TRACE_CUT_TO_AVERAGE,
         {5, 2, 4, 6, 8, 0, 0, 1},
         {5, 0, 4, 6, 8, 0, 0, 0},
         {5, 0, 4, 6, 8, 0, 0, 0}},
        // Threshold 2, two bins over it: from the top, bins 4 and 3 make the band (a bin at
        // 2 is not over it), its top 4. Quarters of 4 bins: bin 0 x 0; bin 1 x (1 x 100 x
        // 0.04 / 4 + (50 - 100) / 100) = 0.5; bin 2 x (2 x 25 x 0.04 / 4 + (100 - 25) / 100)
        // = 1.25; bins 3 and 4 kept, bins over the top cleared.
        {ID_TRACE_CUT_PEDESTAL, {5, 2, 4, 6, 8, 2, 2, 1}, {0, 1, 5, 6, 8, 0, 0, 0}, {0, 1, 5, 6, 8, 0, 0, 0}},
        // A bin over three times both neighbours becomes their mean: 9 between 1 and 1,
        // 12 between 1 and 2; bins 0, 1 and 7 are never touched.
        {ID_TRACE_CUT_PSD_ARTIFACTS,
         {5, 1, 9, 1, 1, 12, 2, 3},
         {5, 1, 1, 1, 1, 1.5, 2, 3},
         {5, 1, 1, 1, 1, 1.5, 2, 3}},
        // Elements 1..7 counted into bins of 8 x value / 8 (the largest into the last bin):
        // 0, 0 -> bin 0, 1 -> 1, 2 -> 2, 4 -> 4, 6 -> 6, 8 -> 7; element 0 is the row's own 5
        // plus the counts of bin 0. The second row gets the counts of both.
        {ID_CALC_DPS_HISTOGRAM, {5, 2, 4, 6, 8, 0, 0, 1}, {7, 1, 1, 0, 1, 0, 1, 1}, {7, 2, 2, 0, 2, 0, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        for (uint32_t r = 0; r < 4; ++r)
            std::copy(c.in.begin(), c.in.end(), static_cast<double*>(psd->data->getAddress(r)));
        app->context().doppler.minThreshold = 2;
        app->context().doppler.nOverThresh = 2;
        app->context().doppler.ped1 = 50;
        app->context().doppler.ped2 = 100;
        app->context().doppler.ped3 = 25;
        l.SetSelection(1, 3);
        int32_t first = 0, last = 0;
        ASSERT_TRUE(l.GetSelection(psd, &first, &last));
        ASSERT_EQ(first, 1);
        ASSERT_EQ(last, 3);
        doc->SetModifiedFlag(false);
        ASSERT_TRUE(frame->SendCommand(c.id));
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(rowOf(0), c.in);
        EXPECT_EQ(rowOf(1), c.row1);
        EXPECT_EQ(rowOf(2), c.row2);
        EXPECT_EQ(rowOf(3), c.in);
    }
    app->context().doppler = saved;
    doc->SetModifiedFlag(false);
}

TEST_F(ChartCalculationWindows, TheSmoothingAndFirFormsShowAndTakeTheirValues) {
    CSmoothingDlg smoothing;
    smoothing.choice = 1;
    smoothing.other = 2.5f;
    int code = runModalDialog(smoothing, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Apply Smoothing");
        auto* half = d.findChild<QRadioButton*>(QStringLiteral("choice1"));
        ASSERT_NE(half, nullptr);
        EXPECT_TRUE(half->isChecked());
        auto* other = d.findChild<QLineEdit*>(QStringLiteral("other"));
        EXPECT_EQ(other->text(), "2.5");
        d.findChild<QRadioButton*>(QStringLiteral("choice4"))->setChecked(true);
        other->setText("2000");
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "more than 1000 seconds is refused";
        other->setText("12");
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(smoothing.choice, 4);
    EXPECT_FLOAT_EQ(smoothing.other, 12.0f);

    CFirFilterDlgData fir;
    fir.fileName = "old.txt";
    script.openFileAnswers.push_back(std::string("/data/lowpass.txt"));
    code = runModalDialog(fir, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "FIR Filter");
        auto* file = d.findChild<QLineEdit*>(QStringLiteral("fileName"));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->text(), "old.txt");
        d.findChild<QAbstractButton*>(QStringLiteral("browse"))->click();
        EXPECT_EQ(file->text(), "/data/lowpass.txt");
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(fir.fileName, "/data/lowpass.txt");
    ASSERT_EQ(script.openFileSpecs.size(), 1u);
    EXPECT_EQ(script.openFileSpecs[0].initialPath, "old.txt");
    EXPECT_EQ(script.openFileSpecs[0].filter, "text files (*.txt)|*.txt|All files (*.*)|*.*||");
}

TEST_F(ChartCalculationWindows, ACancelledPreviewLeavesTheViewShowingWhatItShowed) {
    open();
    ChartViewLogic& l = view->logic();
    l.SetActiveTrace(line);
    l.Scroll(ChartViewLogic::kPageRight);
    const int32_t origin = l.scrollOrigin;
    CScreenTrace* st = l.screenTraces.Lookup(line);
    const double seconds = st->secondsPerPixel, units = st->unitsPerPixel;
    bool shown = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&shown, poll] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        poll->stop();
        poll->deleteLater();
        shown = true;
        dialog->reject();
    });
    poll->start(1);
    ASSERT_TRUE(frame->SendCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(shown);
    EXPECT_EQ(l.scrollOrigin, origin);
    EXPECT_DOUBLE_EQ(st->secondsPerPixel, seconds);
    EXPECT_DOUBLE_EQ(st->unitsPerPixel, units);
}

TEST_F(ChartCalculationWindows, TheProfileFollowsTheCursorOverTheActiveSpectrum) {
    open();
    TraceProfileDouble profile;
    app->context().traceProfile = &profile;
    ChartViewLogic& l = view->logic();
    l.SetActiveTrace(spectrum);
    view->setFocus();
    CScreenTrace* st = l.screenTraces.Lookup(spectrum);
    ASSERT_NE(st, nullptr);
    const QRect chart = view->chartArea();
    for (int x : {3, 9}) {
        const int row = int(st->PixelToSample(l.scrollOrigin + x));
        ASSERT_LT(row, 16);
        QMouseEvent move(QEvent::MouseMove, QPointF(chart.left() + x, chart.top() + 10), QPointF(),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        ASSERT_NE(profile.trace, nullptr) << "attached on the first move";
        EXPECT_EQ(profile.source_, static_cast<CView*>(view));
        EXPECT_EQ(profile.trace->name, "calc.zz1psd");
        // Row r holds r + k at bin k.
        EXPECT_EQ(profile.trace->data->getValue(5u), row + 5) << x;
    }
    app->context().traceProfile = nullptr;
}

// Window > PSD profile opens the profile of the row under the cursor in a window of its
// own; a chart that closes is forgotten, the profile keeps its row and the next chart's
// cursor fills it afresh.
TEST_F(ChartCalculationWindows, ThePsdProfileOpensItsWindowAndOutlivesTheChartThatFilledIt) {
    open();
    view->logic().SetActiveTrace(spectrum);
    ASSERT_NE(app->context().profileTemplate, nullptr);
    const size_t profiles = app->context().profileTemplate->documents().size();
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_PSD_PROFILE));
    processFor(0);
    ASSERT_NE(app->context().traceProfile, nullptr);
    ASSERT_EQ(app->context().profileTemplate->documents().size(), profiles + 1);
    auto* profileDoc = dynamic_cast<ZliveChartDoc*>(&app->context().traceProfile->ProfileDocument());
    ASSERT_NE(profileDoc, nullptr);
    EXPECT_EQ(profileDoc->GetTitle(), "2D trace profile");
    ASSERT_EQ(profileDoc->views().size(), 1u);
    auto* profileView = dynamic_cast<QWidget*>(profileDoc->views().front());
    ASSERT_NE(profileView, nullptr);
    EXPECT_TRUE(profileView->isVisible());
    ZZTrace* row = profileDoc->trace();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "calc.zz1psd");
    ASSERT_EQ(row->data->count, 32u) << "one row of the spectrum";
    EXPECT_EQ(app->context().traceProfile->SourceView(), static_cast<CView*>(view));
    // The row under the cursor at the chart's left edge: row 0 holds k at bin k.
    EXPECT_EQ(row->data->getValue(7u), 7.0);

    // Asked again, the same window comes forward.
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_PSD_PROFILE));
    EXPECT_EQ(app->context().profileTemplate->documents().size(), profiles + 1);

    // The chart closes: the profile stays, keeps its row and no longer names a filler.
    doc->OnCloseDocument();
    processFor(0);
    ASSERT_NE(app->context().traceProfile, nullptr);
    EXPECT_EQ(app->context().traceProfile->SourceView(), nullptr);
    profileDoc->UpdateAllViews(nullptr);
    processFor(0);
    EXPECT_EQ(profileDoc->trace(), row);
    EXPECT_EQ(row->data->getValue(7u), 7.0);

    // Another chart's cursor over its spectrum fills the same profile with its own row.
    open("other.zz1");
    view->logic().SetActiveTrace(spectrum);
    view->setFocus();
    CScreenTrace* st = view->logic().screenTraces.Lookup(spectrum);
    ASSERT_NE(st, nullptr);
    const QRect chart = view->chartArea();
    const int x = 9;
    const int r = int(st->PixelToSample(view->logic().scrollOrigin + x));
    ASSERT_GT(r, 0);
    ASSERT_LT(r, 16);
    QMouseEvent move(QEvent::MouseMove, QPointF(chart.left() + x, chart.top() + 10), QPointF(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(app->context().traceProfile->SourceView(), static_cast<CView*>(view));
    ASSERT_NE(profileDoc->trace(), nullptr);
    EXPECT_EQ(profileDoc->trace()->name, "other.zz1psd");
    EXPECT_EQ(profileDoc->trace()->data->getValue(7u), r + 7.0);
}
