// Chart files opened for review through the "Chart" template: from a path (File Open and the
// command line end there) and from the recent list, each in a review window; the Doppler
// view's commands through the main window's routing, and the parameter dialog's form; the
// review's own commands where its menus put them, through the window, with the Threshold
// dialog, and the Doppler Contours form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "ChartWindowFixture.h"
#include "charts/CbvParametersDlg.h"
#include "charts/ReviewCalculations.h"
#include "charts/ReviewDoc.h"
#include "charts/ZchartDocDialogs.h"
#include "charts/ZcommonTAVDoc.h"
#include "charts/ui/ReView.h"
#include "charts/ui/ReviewDlgsQt.h"
#include "charts/ui/ScreenTraceQt.h"
#include "imagedoc/ui/ThresholdDlgQt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StandardIds.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "support/InContext.h"
#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"

namespace {

class SavedTavDoc : public ZcommonTAVDoc {
public:
    // Auto-delete is turned off for a document used only to build and save a file through
    // InContext.
    SavedTavDoc() { m_bAutoDelete = false; }
};

class ReviewWindows : public ChartWindowFixture {
protected:
    // Starts the imaging shell so that app, frame and the dialog script exist for every test.
    void SetUp() override { startImagingShell(); }

    // A chart file of a 40-row spectrum (bins rising to 1000 at bin 20, then 10) and a CBV trace.
    std::string writeRecording(const std::string& name) {
        InContext<SavedTavDoc> doc;
        // Forty rows of 64 unsigned 16-bit bins, beside a 40-sample CBV trace.
        auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, 40, 64, false));
        ZZTrace* cbv = doc.NewTrace(SAMPLE_U16, 40, false);
        EXPECT_TRUE(spectrum != nullptr && cbv != nullptr);
        for (uint32_t r = 0; r < 40; ++r) {
            auto* row = static_cast<uint16_t*>(spectrum->data->getAddress(r));
            for (uint32_t k = 0; k < 64; ++k)
                row[k] = uint16_t(k <= 20 ? 1000 : 10);
            // Each row's value of 6250 spreads over 64 bins, so bin k reads as k × 6250 / 64; the
            // velocity checks below use this.
            spectrum->rowValues->set(r, 6250.0);
            cbv->data->set(r, uint16_t(2000));
        }
        spectrum->setName("Doppler spectrum");
        // Full scale 1000 is what Reduce Full Scale halves and what the Threshold dialog takes as
        // its maximum.
        spectrum->intensityFullScale = 1000;
        spectrum->fullScaleMin = 16;
        spectrum->fullScaleMax = 65535;
        cbv->setName("CBV");
        cbv->setUnits("mm/s");
        cbv->setScale(kDopplerVelocityPerHz);
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    // An opened recording with its review window active.
    CReView* openReview(const char* name) {
        // Null when the chart template did not open the file as a review document.
        doc = dynamic_cast<CReviewDoc*>(app->OpenDocumentFile(writeRecording(name)));
        if (doc == nullptr) return nullptr;
        CReView* view = reviewOf(doc);
        // Lets the new window become active before the active view is checked.
        processFor(0);
        EXPECT_EQ(frame->GetActiveView(), view);
        return view;
    }
    // Returns the first trace whose name matches exactly, or null.
    ZZTrace* trace(const std::string& name) const {
        for (intptr_t i = 0; i < doc->content.traces.GetSize(); ++i)
            if (ZZTrace* t = doc->content.TraceAt(i); t != nullptr && t->name == name) return t;
        return nullptr;
    }
    // Counts traces by name suffix, such as the ten "% contour" traces.
    int tracesEndingWith(const std::string& tail) const {
        int n = 0;
        for (intptr_t i = 0; i < doc->content.traces.GetSize(); ++i)
            if (ZZTrace* t = doc->content.TraceAt(i);
                t != nullptr && t->name.size() >= tail.size() && t->name.ends_with(tail))
                ++n;
        return n;
    }
    // Scripts the next trace-selection dialog to choose t by its index in the document's trace
    // list.
    void pick(ZZTrace* t) {
        script.answerDialog<CSelectTraceDlg>(
            [this, t](CSelectTraceDlg& d) { d.m_selected = int(doc->content.traces.IndexOf(t)); });
    }

    CReviewDoc* doc = nullptr;

    // The first view of the document, if it is a review view; null with no views.
    static CReView* reviewOf(CDocument* doc) {
        if (doc == nullptr || doc->views().empty()) return nullptr;
        return dynamic_cast<CReView*>(doc->views().front());
    }
};

} // namespace

TEST_F(ReviewWindows, AChartFileOpensFromItsPathAndFromTheRecentListInAReviewWindow) {
    const std::string first = writeRecording("first.zz1");
    CDocument* doc = app->OpenDocumentFile(first);
    ASSERT_NE(doc, nullptr);
    auto* review = dynamic_cast<CReviewDoc*>(doc);
    ASSERT_NE(review, nullptr) << doc->GetRuntimeClass()->m_lpszClassName;
    EXPECT_EQ(doc->GetDocTemplate(), app->context().chartTemplate);
    EXPECT_EQ(review->content.traces.GetSize(), 2);
    EXPECT_DOUBLE_EQ(review->content.velocityPerHz, kDopplerVelocityPerHz);
    ASSERT_NE(reviewOf(doc), nullptr) << "the review view";

    const std::string second = writeRecording("second.zz1");
    // The newest recent entry takes the first MRU slot, so ID_FILE_MRU_FILE1 opens this file.
    app->AddToRecentFileList(second);
    app->OnOpenRecentFile(ID_FILE_MRU_FILE1);
    processFor(0);
    ASSERT_EQ(app->context().chartTemplate->documents().size(), 2u);
    // The recent document is the second and last one open.
    CDocument* recent = app->context().chartTemplate->documents().back();
    EXPECT_EQ(recent->GetPathName(), second);
    EXPECT_NE(reviewOf(recent), nullptr);
}

TEST_F(ReviewWindows, TheDopplerCommandsRunOnTheActiveReviewWindow) {
    auto* doc = dynamic_cast<CReviewDoc*>(app->OpenDocumentFile(writeRecording("r.zz1")));
    ASSERT_NE(doc, nullptr);
    CReView* view = reviewOf(doc);
    ASSERT_NE(view, nullptr);
    processFor(0);
    ASSERT_EQ(frame->GetActiveView(), view);
    auto* spectrum = static_cast<C2DTrace*>(doc->content.TraceAt(0));
    ZZTrace* cbv = doc->content.TraceAt(1);

    // The velocity methods: each checks its own item.
    const unsigned methods[] = {ID_VELOCITY_FIND_MAXIMUM, ID_VELOCITY_FIND_PEAK, ID_VELOCITY_FIND_TOTAL_POWER,
                                ID_VELOCITY_FIND_AVERAGE, ID_VELOCITY_AUTOMATIC};
    // The array runs in cbvMethod order, so command m sets method m, and exactly one item is
    // checked at a time.
    for (int m = 0; m < 5; ++m) {
        ASSERT_TRUE(frame->SendCommand(methods[m]));
        EXPECT_EQ(app->context().doppler.cbvMethod, m);
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(frame->QueryCommand(methods[other]).m_nCheck, other == m ? 1 : 0) << m << " " << other;
    }
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_TRIM_DOPPLER));
    EXPECT_EQ(app->context().doppler.cutDopTop, 1);
    EXPECT_EQ(frame->QueryCommand(ID_VIEW_TRIM_DOPPLER).m_nCheck, 1);

    // The full scale: only for a spectrum; the linked threshold follows it.
    view->logic().SetActiveTrace(cbv);
    EXPECT_FALSE(frame->QueryCommand(ID_REDUCE_FULL_SCALE).m_bEnabled);
    view->logic().SetActiveTrace(spectrum);
    // Full scale 1000 halves to 500, and the linked threshold follows at ratio 0.5: 250.
    // Increasing brings full scale back to 1000 and the threshold to 500.
    ASSERT_TRUE(frame->SendCommand(ID_REDUCE_FULL_SCALE));
    EXPECT_DOUBLE_EQ(spectrum->intensityFullScale, 500.0);
    EXPECT_EQ(doc->threshold, 250);
    ASSERT_TRUE(frame->SendCommand(ID_INCREASE_FULL_SCALE));
    EXPECT_EQ(doc->threshold, 500);

    // Swap units on the CBV trace, through every chart view of the document.
    view->logic().SetActiveTrace(cbv);
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_SWAP_UNITS));
    EXPECT_EQ(cbv->yUnits, "kHz");
    EXPECT_DOUBLE_EQ(cbv->yScale, 0.001);
    // A second swap puts the units back.
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_SWAP_UNITS));
    EXPECT_EQ(cbv->yUnits, "mm/s");

    // The parameter dialog: confirming it keeps the parameters and every program setting.
    app->context().record.basename = "review-subject";
    // The scripted answer changes one value; it reaches both the program's Doppler settings and
    // the TAVcalcs profile section.
    script.answerDialog<CCbvParametersDlg>([](CCbvParametersDlg& d) { d.m_settings.nOverThresh = 6; });
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_CBV_PARAMETERS));
    EXPECT_EQ(app->context().doppler.nOverThresh, 6);
    EXPECT_EQ(theProfile.GetInt("TAVcalcs", "nOverThresh", -1), 6);
    EXPECT_EQ(theProfile.GetStringStd("directories", "basename", ""), "review-subject");
}

TEST_F(ReviewWindows, TheParameterFormShowsAndTakesEveryValueAndRefusesABadRatioOrNoisePercentage) {
    DopplerSettings s;
    s.cbvMethod = 3;
    s.FFTwindow = 1;
    // The second argument is the threshold shown in the form's threshold field.
    CCbvParametersDlg data(s, 200);
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "CBV calculation parameters");
        // Each widget is looked up by its object name.
        auto radio = [&](const char* name) { return d.findChild<QRadioButton*>(QString::fromLatin1(name)); };
        auto edit = [&](const char* name) { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        auto check = [&](const char* name) { return d.findChild<QCheckBox*>(QString::fromLatin1(name)); };
        ASSERT_NE(radio("method3"), nullptr);
        EXPECT_TRUE(radio("method3")->isChecked());
        EXPECT_TRUE(radio("window1")->isChecked());
        EXPECT_EQ(edit("threshold")->text(), "200");
        // Ratio 0.5 and the link come from a default DopplerSettings, since this test sets
        // neither.
        EXPECT_EQ(edit("FSthreshold")->text(), "0.5");
        EXPECT_TRUE(check("FSlinkthreshold")->isChecked());
        radio("method4")->setChecked(true);
        radio("window4")->setChecked(true);
        edit("threshold")->setText("120");
        edit("noisefloorRC")->setText("8");
        check("autonoise")->setChecked(true);
        check("keepDop")->setChecked(false);
        edit("FSthreshold")->setText("1.5");
        // A ratio of 1.5 is refused: a message is shown and the dialog stays open.
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "a ratio above 1 is refused";
        EXPECT_TRUE(script.shown("between 0 and 1"));
        edit("FSthreshold")->setText("0.75");
        // The ratio is fixed now, so only the noise percentage of 5000 can be refused.
        edit("threshOfAv2")->setText("5000");
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "a noise percentage above 1000 is refused";
        EXPECT_TRUE(script.shown("between 0 and 1000"));
        edit("threshOfAv2")->setText("300");
        // Everything is in range on the third try, so the dialog closes with IDOK.
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_threshold, 120);
    EXPECT_EQ(data.m_settings.cbvMethod, 4);
    EXPECT_EQ(data.m_settings.FFTwindow, 4);
    EXPECT_EQ(data.m_settings.noisefloorRC, 8);
    EXPECT_TRUE(data.m_settings.autonoise);
    // The unchecked keepDop box is stored as 0.
    EXPECT_EQ(data.m_settings.keepDop, 0);
    EXPECT_DOUBLE_EQ(data.m_settings.FSthreshold, 0.75);
    EXPECT_EQ(data.m_settings.threshOfAv2, 300);
}

// Every review command sits where its menu text says, in the review window's menu bar.
TEST(ReviewMenu, EveryReviewCommandIsAtItsMenuPath) {
    RegisterMainFrameResources();
    const std::optional<std::span<const MenuEntry>> table = menuTable(IDR_CHART);
    ASSERT_TRUE(table.has_value());
    std::map<std::string, unsigned> paths;
    std::vector<std::string> open;
    // Walks the flat menu table with a stack of open popup titles: a popup pushes, an end pops,
    // and each item is recorded under its joined path, such as "&Calculations/&Calculate CBV".
    for (const MenuEntry& e : *table) {
        if (e.kind == MenuEntry::Kind::popup) open.emplace_back(e.text);
        // An end with no open popup is ignored rather than popping an empty stack.
        if (e.kind == MenuEntry::Kind::end && !open.empty()) open.pop_back();
        if (e.kind != MenuEntry::Kind::item) continue;
        std::string path;
        for (const std::string& p : open)
            path += p + "/";
        paths[path + e.text] = e.id;
    }
    const std::pair<const char*, unsigned> items[] = {
        {"&Calculations/&Calculate CBV", ID_CALCULATE_CBV},
        {"&Calculations/A&dvanced analysis functions/&Signal Strength", ID_SIGNAL_STRENGTH},
        {"&Calculations/A&dvanced analysis functions/&Power contour", ID_POWER_CONTOUR},
        {"&Calculations/A&dvanced analysis functions/&Level contour...", ID_LEVEL_CONTOUR},
        {"&Calculations/&Pulsatility Index", ID_PULSATILITY_INDEX},
        {"&Calculations/&Resistance Index", ID_RESISTANCE_INDEX},
        {"&Edit/&Smooth Selection/&Remove Pulse", ID_REMOVE_PULSE},
        {"&Calculations/Recalculate Doppler Shift", ID_RECALCULATE_DOPPLER_SHIFT},
        {"&Calculations/&Velocity/Find &Maximum", ID_VELOCITY_FIND_MAXIMUM},
        {"&Edit/&Smooth Selection/&FIR filter...", ID_SMOOTH_FIR_FILTER},
    };
    for (const auto& [path, id] : items) {
        const auto at = paths.find(path);
        ASSERT_NE(at, paths.end()) << path;
        EXPECT_EQ(at->second, id) << path;
    }
}

TEST_F(ReviewWindows, CommandsAreEnabledByTheActiveTracesKind) {
    CReView* view = openReview("e.zz1");
    ASSERT_NE(view, nullptr);
    ZZTrace* spectrum = doc->content.TraceAt(0);
    ZZTrace* cbv = doc->content.TraceAt(1);
    const unsigned twoD[] = {ID_CALCULATE_CBV, ID_SIGNAL_STRENGTH, ID_POWER_CONTOUR, ID_LEVEL_CONTOUR};
    const unsigned oneD[] = {ID_PULSATILITY_INDEX, ID_RESISTANCE_INDEX, ID_REMOVE_PULSE};
    // For each kind of trace, the 2D commands are enabled only for the spectrum and the 1D ones
    // only for the CBV trace; Recalculate Doppler Shift is enabled for both.
    for (ZZTrace* active : {spectrum, cbv}) {
        view->logic().SetActiveTrace(active);
        const bool is2D = active == spectrum;
        for (unsigned id : twoD)
            EXPECT_EQ(frame->QueryCommand(id).m_bEnabled, is2D) << id;
        for (unsigned id : oneD)
            EXPECT_EQ(frame->QueryCommand(id).m_bEnabled, !is2D) << id;
        EXPECT_TRUE(frame->QueryCommand(ID_RECALCULATE_DOPPLER_SHIFT).m_bEnabled);
    }
}

// Calculate CBV: a new trace of the spectrum's velocities, the Threshold dialog opened on
// it; its Apply calculates again at the new threshold, the methods and the full scale
// refresh its scale, and closing the window leaves the dialog serving no view.
TEST_F(ReviewWindows, CalculateCbvRunsWithTheThresholdDialog) {
    CReView* view = openReview("c.zz1");
    ASSERT_NE(view, nullptr);
    auto* spectrum = static_cast<C2DTrace*>(doc->content.TraceAt(0));
    view->logic().SetActiveTrace(spectrum);
    app->context().doppler.cbvMethod = 0;
    doc->threshold = 200;
    // Choosing a new trace puts the result at index 2, after the two saved traces.
    script.answerDialog<review::COutputToDlg>([](review::COutputToDlg& d) { d.choice = d.kNewTrace; });
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_CBV));
    ASSERT_EQ(doc->content.traces.GetSize(), 3);
    ZZTrace* cbv = doc->content.TraceAt(2);
    EXPECT_EQ(cbv->name, "CBV");
    // Bins up to 20 hold 1000, the rest 10; 6250 Hz over 64 bins.
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_EQ(cbv->data->getValue(i), std::trunc(20 * 6250.0 / 64)) << i;
    CThresholdDlgQt* dlg = thresholdDlgIn(modeless());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->data().m_view, view);
    EXPECT_EQ(dlg->data().m_value, 200);
    // The dialog's maximum is the spectrum's full scale of 1000.
    EXPECT_DOUBLE_EQ(dlg->data().m_maximum, 1000.0);
    EXPECT_TRUE(doc->IsModified());

    dlg->valueBox()->setValue(5);
    dlg->applyButton()->click();
    EXPECT_EQ(doc->threshold, 5);
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_EQ(cbv->data->getValue(i), std::trunc(63 * 6250.0 / 64)) << "every bin is above 5";

    // Changing the method refreshes the dialog's maximum; total power gives 100.
    ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_FIND_TOTAL_POWER));
    EXPECT_DOUBLE_EQ(dlg->data().m_maximum, 100.0);
    ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_FIND_MAXIMUM));
    view->logic().SetActiveTrace(spectrum);
    // Back on Find Maximum, halving full scale from 1000 to 500 moves the dialog's maximum with
    // it.
    ASSERT_TRUE(frame->SendCommand(ID_REDUCE_FULL_SCALE));
    EXPECT_DOUBLE_EQ(dlg->data().m_maximum, 500.0);

    // The modeless dialog stays open after the documents close, but its view is cleared, so Apply
    // has nothing to send to.
    app->docManager().CloseAllDocuments(false);
    processFor(0);
    ASSERT_EQ(thresholdDlgIn(modeless()), dlg) << "the dialog outlives the window it served";
    EXPECT_EQ(dlg->data().m_view, nullptr);
    dlg->applyButton()->click(); // sends nothing
}

TEST_F(ReviewWindows, WithAutonoiseNoThresholdDialogOpens) {
    CReView* view = openReview("n.zz1");
    ASSERT_NE(view, nullptr);
    view->logic().SetActiveTrace(doc->content.TraceAt(0));
    // With autonoise on, the trace is still added, but no Threshold dialog opens.
    app->context().doppler.autonoise = true;
    script.answerDialog<review::COutputToDlg>([](review::COutputToDlg& d) { d.choice = d.kNewTrace; });
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_CBV));
    EXPECT_EQ(thresholdDlgIn(modeless()), nullptr);
    EXPECT_EQ(doc->content.traces.GetSize(), 3);
}

// The other commands once each through the window's routing.
TEST_F(ReviewWindows, EachAnalysisCommandAddsItsTraces) {
    CReView* view = openReview("a.zz1");
    ASSERT_NE(view, nullptr);
    auto* spectrum = static_cast<C2DTrace*>(doc->content.TraceAt(0));
    ZZTrace* cbv = doc->content.TraceAt(1);

    view->logic().SetActiveTrace(spectrum);
    ASSERT_TRUE(frame->SendCommand(ID_SIGNAL_STRENGTH));
    ZZTrace* power = trace("Signal strength");
    ASSERT_NE(power, nullptr);
    // Row 3 sums bins 1 to 63: 20 bins of 1000 and 43 of 10, 20430 in all; bin 0 is left out.
    EXPECT_EQ(power->data->getValue(3u), 20 * 1000.0 + 43 * 10.0);

    view->logic().SetActiveTrace(spectrum);
    ASSERT_TRUE(frame->SendCommand(ID_POWER_CONTOUR));
    // The ten levels run from 95% down to 50% in steps of 5, as the drawing test below lists them.
    EXPECT_EQ(tracesEndingWith("% contour"), 10);
    ASSERT_NE(trace("95% contour"), nullptr);

    view->logic().SetActiveTrace(spectrum);
    script.answerDialog<review::CDopplerContoursDlg>([](review::CDopplerContoursDlg& d) {
        // Two levels from 100, 500 apart, give traces at 100 and 600.
        d.settings = {2, 100, 500};
    });
    ASSERT_TRUE(frame->SendCommand(ID_LEVEL_CONTOUR));
    ASSERT_NE(trace("100 contour"), nullptr);
    ASSERT_NE(trace("600 contour"), nullptr);
    // Both levels are under 1000 and over 10, so each meets the spectrum at bin 20: trunc(20 ×
    // 6250 / 64) = 1953.
    EXPECT_EQ(trace("100 contour")->data->getValue(0u), std::trunc(20 * 6250.0 / 64));
    EXPECT_EQ(trace("600 contour")->data->getValue(0u), std::trunc(20 * 6250.0 / 64));

    for (unsigned id : {ID_PULSATILITY_INDEX, ID_RESISTANCE_INDEX}) {
        view->logic().SetActiveTrace(cbv);
        // Each command asks for its window size again; the answer of 3 is kept as the program's
        // pulse window half width.
        script.answerDialog<review::CWindowSizeDlg>([](review::CWindowSizeDlg& d) { d.halfWidth = 3; });
        ASSERT_TRUE(frame->SendCommand(id));
    }
    ASSERT_NE(trace("Pulsatility Index"), nullptr);
    ASSERT_NE(trace("Resistance Index"), nullptr);
    // The trace made last, Resistance Index, becomes the active one.
    EXPECT_EQ(view->logic().activeTrace, trace("Resistance Index"));
    EXPECT_EQ(app->context().charts.pulseWindowHalfWidth, 3);

    // Remove pulse: a spike on a flat trace spreads out in place.
    cbv->data->set(20u, 9000.0);
    view->logic().SetActiveTrace(cbv);
    ASSERT_TRUE(frame->SendCommand(ID_REMOVE_PULSE));
    EXPECT_LT(cbv->data->getValue(20u), 9000.0);
    EXPECT_GT(cbv->data->getValue(22u), 2000.0);
    EXPECT_EQ(doc->content.traces.GetSize(), 22) << "2 + 1 + 10 + 2 + 4 + 3";
}

// Each contour is drawn with its own pen: the ten traces of a power contour must be told apart
// on screen, as drawn by the chart's trace canvas.
TEST_F(ReviewWindows, PowerContoursAreDrawnInColoursToldApart) {
    CReView* view = openReview("a.zz1");
    ASSERT_NE(view, nullptr);
    view->logic().SetActiveTrace(doc->content.TraceAt(0));
    ASSERT_TRUE(frame->SendCommand(ID_POWER_CONTOUR));
    std::vector<QColor> drawn;
    for (int p = 95; p >= 50; p -= 5) {
        ZZTrace* t = trace(std::to_string(p) + "% contour");
        ASSERT_NE(t, nullptr) << p;
        // One 3×3 white image per contour; the trace's colour is drawn as a one-point polyline at
        // the centre pixel, which is then read back.
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QtScreenTraceCanvas canvas(painter);
            const CPoint dot(1, 1);
            canvas.Polyline(t->colour, std::span<const CPoint>(&dot, 1));
        }
        drawn.push_back(image.pixelColor(1, 1));
    }
    for (size_t a = 0; a < drawn.size(); ++a)
        for (size_t b = a + 1; b < drawn.size(); ++b) {
            // Two colours count as apart when their largest channel difference is at least 24.
            const int apart = std::max({std::abs(drawn[a].red() - drawn[b].red()),
                                        std::abs(drawn[a].green() - drawn[b].green()),
                                        std::abs(drawn[a].blue() - drawn[b].blue())});
            EXPECT_GE(apart, 24) << "contours " << a << " and " << b << " look alike";
        }
}

// Recalculate Doppler shift: a raw trace of a tone in bin 8 gives every row its peak there.
TEST_F(ReviewWindows, RecalculateDopplerShiftFillsTheSpectrumFromRawSamples) {
    CReView* view = openReview("d.zz1");
    ASSERT_NE(view, nullptr);
    auto* spectrum = static_cast<C2DTrace*>(doc->content.TraceAt(0));
    // 128 raw samples per spectrum row, since its sample interval is the spectrum's divided by
    // 128.
    auto* raw = new ZZTrace(SAMPLE_S16, 40 * 128);
    raw->setName("raw");
    raw->sampleInterval = spectrum->sampleInterval / 128;
    for (uint32_t i = 0; i < raw->data->count; ++i)
        raw->data->set(i, std::round(2000 * std::sin(2 * M_PI * 8 * i / 128.0)));
    ASSERT_TRUE(doc->AddTrace(raw, true));
    view->logic().SetActiveTrace(raw);
    // The trace dialog is answered with the spectrum as the trace to fill.
    pick(spectrum);
    ASSERT_TRUE(frame->SendCommand(ID_RECALCULATE_DOPPLER_SHIFT));
    // Rows 0, 13, 26 and 39 are checked.
    for (uint32_t r = 0; r < 40; r += 13) {
        uint32_t peak = 0;
        for (uint32_t k = 1; k < 64; ++k)
            if (spectrum->data->getValue(r, k) > spectrum->data->getValue(r, peak)) peak = k;
        EXPECT_EQ(peak, 8u) << "row " << r;
        EXPECT_DOUBLE_EQ(spectrum->rowValues->getValue(r), 64.0);
    }
    EXPECT_TRUE(doc->IsModified());

    // A spectrum whose rows the FFT cannot take is told, and left alone.
    auto* odd = new C2DTrace(SAMPLE_2D_U16, 40, 48);
    odd->setName("odd");
    ASSERT_TRUE(doc->AddTrace(odd, true));
    view->logic().SetActiveTrace(raw);
    pick(odd);
    ASSERT_TRUE(frame->SendCommand(ID_RECALCULATE_DOPPLER_SHIFT));
    EXPECT_TRUE(script.shown("cannot be calculated"));
    EXPECT_EQ(odd->data->getValue(0u, 3u), 0.0);
}

// The Doppler Contours form: the maximum follows the other three, and editing it sets the
// interval, except with no traces, where there is none to set.
TEST(ReviewForms, ContoursFormKeepsMaximumAndIntervalInStep) {
    registerReviewDialogs();
    // Count 4, minimum 100 and interval 50 show a maximum of 100 + 4 × 50 = 300.
    review::CDopplerContoursDlg data({4, 100, 50});
    const int code = runModalDialog(data, [](QDialog& d) {
        auto edit = [&](const char* name) { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        EXPECT_EQ(edit("maximum")->text(), "300");
        edit("maximum")->setText("500");
        // editingFinished is emitted by hand, since setText alone does not send it; a maximum of
        // 500 sets the interval to (500 − 100) / 4 = 100.
        emit edit("maximum")->editingFinished();
        EXPECT_EQ(edit("interval")->text(), "100");
        edit("tracenumber")->setText("0");
        // With zero traces, the maximum falls back to the minimum of 100.
        emit edit("tracenumber")->editingFinished();
        EXPECT_EQ(edit("maximum")->text(), "100");
        edit("maximum")->setText("900");
        emit edit("maximum")->editingFinished();
        EXPECT_EQ(edit("interval")->text(), "100") << "no traces: the interval stays";
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.settings, (review::ContoursSettings{0, 100, 100}));
}

// A maximum that is no finite number, or whose levels leave the int range, is refused with
// its message as typed and again at OK; levels that wrap are refused at OK.
TEST(ReviewForms, ContoursFormRefusesMaximaAndLevelsOutsideTheIntRange) {
    registerReviewDialogs();
    ScriptedUi user;
    const ScopedUi installed(user);
    review::CDopplerContoursDlg data({4, 100, 50});
    const int code = runModalDialog(data, [&](QDialog& d) {
        auto edit = [&](const char* name) { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        // Each of these is refused as soon as editing finishes: the message is shown, the interval
        // stays 50, and OK is refused as well.
        for (const char* typed : {"1e300", "inf", "nan", "-1e19", "3000000000"}) {
            user.messages.clear();
            edit("maximum")->setText(QString::fromLatin1(typed));
            emit edit("maximum")->editingFinished();
            EXPECT_TRUE(user.shown("keeps every level")) << typed;
            EXPECT_EQ(edit("interval")->text(), "50") << typed;
            d.accept();
            EXPECT_TRUE(d.isVisible()) << typed << " is refused at OK too";
        }
        user.messages.clear();
        edit("maximum")->setText("2000000000");
        emit edit("maximum")->editingFinished();
        EXPECT_TRUE(user.messages.empty());
        // (2000000000 − 100) / 4 gives an interval of 499999975, in range.
        EXPECT_EQ(edit("interval")->text(), "499999975");
        // 100 levels 30000000 apart: the last would wrap.
        edit("tracenumber")->setText("100");
        edit("min")->setText("0");
        edit("interval")->setText("30000000");
        emit edit("interval")->editingFinished();
        EXPECT_EQ(edit("maximum")->text(), "3000000000");
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "levels that wrap are refused";
        EXPECT_TRUE(user.shown("minimum and interval that keep every level"));
        // With 72 levels, the last is 71 × 30000000 = 2130000000, under the int limit of
        // 2147483647; with 100, the last would be 99 × 30000000.
        edit("tracenumber")->setText("72");
        emit edit("tracenumber")->editingFinished();
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.settings, (review::ContoursSettings{72, 0, 30000000}));
}

// "Output to...": each of its first two buttons closes it with its choice, the third cancels.
TEST(ReviewForms, OutputToFormClosesWithTheButtonsChoice) {
    registerReviewDialogs();
    struct Case {
        const char* button;
        // -1 marks no choice made; Cancel leaves it untouched.
        int code, choice;
    } cases[] = {{"updateTrace", IDOK, review::COutputToDlg::kUpdateExisting},
                 {"newTrace", IDOK, review::COutputToDlg::kNewTrace},
                 {"cancel", IDCANCEL, -1}};
    for (const Case& c : cases) {
        review::COutputToDlg data;
        data.choice = -1;
        const int code = runModalDialog(data, [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Output to...");
            auto* b = d.findChild<QPushButton*>(QString::fromLatin1(c.button));
            ASSERT_NE(b, nullptr) << c.button;
            b->click();
        });
        EXPECT_EQ(code, c.code) << c.button;
        EXPECT_EQ(data.choice, c.choice) << c.button;
    }
}
