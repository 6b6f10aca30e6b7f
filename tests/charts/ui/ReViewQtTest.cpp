// Chart files opened for review through the "Chart" template: from a path (File Open and the
// command line end there) and from the recent list, each in a review window; the Doppler
// view's commands through the main window's routing, and the parameter dialog's form.

#include <gtest/gtest.h>

#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include "ChartWindowFixture.h"
#include "charts/CbvParametersDlg.h"
#include "charts/ReviewDoc.h"
#include "charts/ZcommonTAVDoc.h"
#include "charts/ui/ReView.h"
#include "platform/framework/StandardIds.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"

namespace {

class SavedTavDoc : public ZcommonTAVDoc {
public:
    SavedTavDoc() { m_bAutoDelete = false; }
};

class ReviewWindows : public ChartWindowFixture {
protected:
    void SetUp() override { startImagingShell(); }

    // A chart file of a 40-row spectrum (bins rising to 1000 at bin 20, then 10) and a CBV trace.
    std::string writeRecording(const std::string& name) {
        SavedTavDoc doc;
        auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, 40, 64, false));
        ZZTrace* cbv = doc.NewTrace(SAMPLE_U16, 40, false);
        EXPECT_TRUE(spectrum != nullptr && cbv != nullptr);
        for (uint32_t r = 0; r < 40; ++r) {
            auto* row = static_cast<uint16_t*>(spectrum->data->getAddress(r));
            for (uint32_t k = 0; k < 64; ++k)
                row[k] = uint16_t(k <= 20 ? 1000 : 10);
            spectrum->rowValues->set(r, 6250.0);
            cbv->data->set(r, uint16_t(2000));
        }
        spectrum->setName("Doppler spectrum");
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
    EXPECT_EQ(doc->GetDocTemplate(), theChartTemplate);
    EXPECT_EQ(review->content.traces.GetSize(), 2);
    EXPECT_DOUBLE_EQ(review->content.velocityPerHz, kDopplerVelocityPerHz);
    ASSERT_NE(reviewOf(doc), nullptr) << "the review view";

    const std::string second = writeRecording("second.zz1");
    app->AddToRecentFileList(second);
    app->OnOpenRecentFile(ID_FILE_MRU_FILE1);
    processFor(0);
    ASSERT_EQ(theChartTemplate->documents().size(), 2u);
    CDocument* recent = theChartTemplate->documents().back();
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
    for (int m = 0; m < 5; ++m) {
        ASSERT_TRUE(frame->SendCommand(methods[m]));
        EXPECT_EQ(theDopplerSettings.cbvMethod, m);
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(frame->QueryCommand(methods[other]).m_nCheck, other == m ? 1 : 0) << m << " " << other;
    }
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_TRIM_DOPPLER));
    EXPECT_EQ(theDopplerSettings.cutDopTop, 1);
    EXPECT_EQ(frame->QueryCommand(ID_VIEW_TRIM_DOPPLER).m_nCheck, 1);

    // The full scale: only for a spectrum; the linked threshold follows it.
    view->logic().SetActiveTrace(cbv);
    EXPECT_FALSE(frame->QueryCommand(ID_REDUCE_FULL_SCALE).m_bEnabled);
    view->logic().SetActiveTrace(spectrum);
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
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_SWAP_UNITS));
    EXPECT_EQ(cbv->yUnits, "mm/s");

    // The parameter dialog.
    script.answerDialog<CCbvParametersDlg>([](CCbvParametersDlg& d) { d.m_settings.nOverThresh = 6; });
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_CBV_PARAMETERS));
    EXPECT_EQ(theDopplerSettings.nOverThresh, 6);
}

TEST_F(ReviewWindows, TheParameterFormShowsAndTakesEveryValueAndRefusesABadRatio) {
    DopplerSettings s;
    s.cbvMethod = 3;
    s.FFTwindow = 1;
    CCbvParametersDlg data(s, 200);
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "CBV calculation parameters");
        auto radio = [&](const char* name) { return d.findChild<QRadioButton*>(QString::fromLatin1(name)); };
        auto edit = [&](const char* name) { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        auto check = [&](const char* name) { return d.findChild<QCheckBox*>(QString::fromLatin1(name)); };
        ASSERT_NE(radio("method3"), nullptr);
        EXPECT_TRUE(radio("method3")->isChecked());
        EXPECT_TRUE(radio("window1")->isChecked());
        EXPECT_EQ(edit("threshold")->text(), "200");
        EXPECT_EQ(edit("FSthreshold")->text(), "0.5");
        EXPECT_TRUE(check("FSlinkthreshold")->isChecked());
        radio("method4")->setChecked(true);
        radio("window4")->setChecked(true);
        edit("threshold")->setText("120");
        edit("noisefloorRC")->setText("8");
        check("autonoise")->setChecked(true);
        check("keepDop")->setChecked(false);
        edit("FSthreshold")->setText("1.5");
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "a ratio above 1 is refused";
        EXPECT_TRUE(script.shown("between 0 and 1"));
        edit("FSthreshold")->setText("0.75");
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_threshold, 120);
    EXPECT_EQ(data.m_settings.cbvMethod, 4);
    EXPECT_EQ(data.m_settings.FFTwindow, 4);
    EXPECT_EQ(data.m_settings.noisefloorRC, 8);
    EXPECT_TRUE(data.m_settings.autonoise);
    EXPECT_EQ(data.m_settings.keepDop, 0);
    EXPECT_DOUBLE_EQ(data.m_settings.FSthreshold, 0.75);
}
