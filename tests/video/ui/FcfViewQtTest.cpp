// The flow computation from the video view's Calculate FCF and the FCF window it opens:
// the run steps on the view's timer to its end, the FCF document shows in its own view,
// its plane, threshold and Recalculate commands reach it from the main window, its pixel
// readout gives the gain; and the two "Functional Capillary Flow" dialogs on Qt.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "imagecore/Movie.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/InputDlg.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "support/FcfTestPlanes.h"
#include "support/ImageWindowFixture.h"
#include "support/InContext.h"
#include "support/ModalDialog.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDlgs.h"
#include "video/FcfDoc.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/DynamicViews.h"
#include "video/ui/FcfView.h"

namespace {

// Adds two document templates, one for the sequence document and one for the FCF document, to the
// application. It also stores them in the shared context, so the video document can open its FCF
// results through `fcfTemplate`.
class FcfViewQt : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        frame->resize(900, 700);
        video = new CDocTemplate(IDR_VIDEO, LoadStringText(10021), RUNTIME_CLASS(CDynaCapDoc));
        fcf = new CDocTemplate(IDR_FCF, LoadStringText(10013), RUNTIME_CLASS(fcfdoc));
        app->AddDocTemplate(video);
        app->AddDocTemplate(fcf);
        video->setContext(&app->context());
        fcf->setContext(&app->context());
        app->context().videoTemplate = video;
        app->context().fcfTemplate = fcf;
        registerDynamicViews();
        // The attached count must be 2, matching the two templates added above.
        ASSERT_EQ(AttachViewFactories(*app, app->context(), *frame), 2);
    }
    // The view factories are unregistered by document class name after the base fixture has torn
    // the windows down.
    void TearDown() override {
        ImageWindowFixture::TearDown();
        unregisterViewFactory("CDynaCapDoc");
        unregisterViewFactory("fcfdoc");
    }

    // A ".dvt" over a ".mve" of count 32 x 24 frames whose left half flickers.
    std::string writeSequence(int count) {
        // Records `count` 32 x 24 grey frames and saves them as seq.mve, then saves a sequence
        // document opened on that movie as seq.dvt. In the left half, x < 16, a pixel is 80 +
        // (i*29 + x*7 + y*3) % 53, so it changes from frame to frame: at (0,0) frame 0 gives 80
        // and frame 1 gives 109. The right half is 50 + x, the same in every frame.
        CZZMovie movie;
        EXPECT_TRUE(movie.Record(count, "", 0, 0, 0, 32, 24, nullptr, false));
        CZZimage image(32, 24, -1, 0, ZZ_GREY);
        for (int i = 0; i < count; ++i) {
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x)
                    image.row(y)[x] = uint8_t(x < 16 ? 80 + (i * 29 + x * 7 + y * 3) % 53 : 50 + x);
            image.setFieldNumber(2 * i);
            movie.appendFrame(&image, 0, true);
        }
        movie.stopRecording();
        const std::string mve = dir.file("seq.mve");
        EXPECT_TRUE(movie.save(mve.c_str(), 0, -1));
        InContext<CDynaCapDoc> doc;
        // The document lives on the stack and is closed explicitly below, so it must not delete
        // itself on close.
        doc.m_bAutoDelete = false;
        EXPECT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(doc.OpenMovie(mve), 1);
        const std::string dvt = dir.file("seq.dvt");
        EXPECT_TRUE(doc.OnSaveDocument(dvt));
        doc.OnCloseDocument();
        return dvt;
    }

    // Routes a `CCmdUI` for `id` through the frame's command handling and returns it filled in, so
    // tests can read `m_nCheck` the way a menu would.
    CCmdUI state(unsigned id) {
        CCmdUI cmd(id);
        frame->OnCmdMsg(id, &cmd);
        return cmd;
    }

    CDocTemplate* video = nullptr;
    CDocTemplate* fcf = nullptr;
};

TEST_F(FcfViewQt, CalculateFcfRunsOnTheViewsTimerIntoAnFcfWindowWhoseCommandsWork) {
    CDocument* opened = video->OpenDocumentFile(writeSequence(40), true);
    ASSERT_NE(opened, nullptr);
    // `processFor(0)` lets queued events run so the sequence's view exists before it is looked up.
    processFor(0);
    auto& doc = dynamic_cast<CDynaCapDoc&>(*opened);
    auto* videoView = dynamic_cast<CDynaCapView*>(doc.views().front());
    ASSERT_NE(videoView, nullptr);

    // Calculate FCF asks for a value through `CInputDlg`; the script answers 16.
    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "16"; });
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_FCF));
    ASSERT_TRUE(doc.FcfComputationRunning());
    // While the run is going, the view's step timer id equals the command id; it drops to 0 once
    // the run ends.
    EXPECT_EQ(videoView->logic().stepTimer(), unsigned(ID_CALCULATE_FCF));
    // Polls for up to 500 rounds of `processFor(5)`, so a run that never ends fails the
    // `ASSERT_FALSE` below instead of hanging the test.
    for (int i = 0; i < 500 && doc.FcfComputationRunning(); ++i)
        processFor(5);
    ASSERT_FALSE(doc.FcfComputationRunning());
    EXPECT_EQ(videoView->logic().stepTimer(), 0u);

    // The FCF document in its own view, the FCF movie in a video view.
    ASSERT_EQ(fcf->documents().size(), 1u);
    auto& flow = dynamic_cast<fcfdoc&>(*fcf->documents().front());
    ASSERT_EQ(flow.views().size(), 1u);
    auto* view = dynamic_cast<fcfview*>(flow.views().front());
    ASSERT_NE(view, nullptr);
    // The second video document is the FCF movie the run produced, with 2 frames, opened beside
    // the original sequence.
    ASSERT_EQ(video->documents().size(), 2u);
    auto& movieDoc = dynamic_cast<CDynaCapDoc&>(*video->documents().back());
    EXPECT_EQ(movieDoc.Movie()->frameCount(), 2);
    EXPECT_EQ(flow.GetPathName(), dir.file("seq-FCF"));
    EXPECT_EQ(flow.m_viewPlane, kPlaneFcf);

    // Its window, the last opened, is active: its commands come from the main window.
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_FLUX));
    EXPECT_EQ(flow.m_viewPlane, kPlaneFlux);
    EXPECT_EQ(state(ID_VIEW_FLUX).m_nCheck, 1);
    EXPECT_EQ(state(ID_VIEW_FCF).m_nCheck, 0);

    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_USE_CONC_THRESHOLD));
    EXPECT_EQ(flow.m_useConc, 1);
    EXPECT_EQ(state(ID_SETTINGS_USE_CONC_THRESHOLD).m_nCheck, 1);

    // With the automatic threshold off, Threshold Up raises the stored threshold by exactly 0.2.
    flow.m_autoThreshold = 0;
    const double before = flow.m_threshold;
    ASSERT_TRUE(frame->SendCommand(ID_THRESHOLD_UP));
    EXPECT_NEAR(flow.m_threshold, before + 0.2, 1e-12);

    // Recalculate shows the parameters dialog, answered with threshold 1.25, gain 7 and auto gain
    // off. Afterwards the view is back on the FCF plane even though flux was selected.
    script.answerDialog<CFcfParametersDlg>([](CFcfParametersDlg& d) {
        d.m_threshold = 1.25;
        d.m_gain = 7.0;
        d.m_autoGain = false;
    });
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_RECALCULATE));
    EXPECT_EQ(flow.m_threshold, 1.25);
    EXPECT_EQ(flow.m_gain, 7.0);
    EXPECT_EQ(flow.m_viewPlane, kPlaneFcf);

    // The pixel readout: the grey value under the pointer and the gain.
    ASSERT_NE(frame->statusBox(), nullptr);
    frame->statusBox()->SetOwner(view);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), view->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    const std::string line = frame->statusBox()->GetLine(1);
    EXPECT_EQ(line.rfind("pixel=", 0), 0u) << line;
    EXPECT_NE(line.find(" gain=7.000000"), std::string::npos) << line;

    // Both new documents are marked unmodified so closing them at teardown asks nothing.
    for (CDocument* d : {static_cast<CDocument*>(&flow), static_cast<CDocument*>(&movieDoc)})
        d->SetModifiedFlag(false);
}

// The flow run's FCF movie is written beside the sequence before anyone saves it: closed
// with No to saving, its windows leave no file behind; saved, it stays.
TEST_F(FcfViewQt, AnFcfMovieClosedWithoutSavingLeavesNoFile) {
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "not saved");
        CDocument* opened = video->OpenDocumentFile(writeSequence(40), true);
        ASSERT_NE(opened, nullptr);
        processFor(0);
        auto& doc = dynamic_cast<CDynaCapDoc&>(*opened);
        script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "16"; });
        ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_FCF));
        for (int i = 0; i < 500 && doc.FcfComputationRunning(); ++i)
            processFor(5);
        ASSERT_FALSE(doc.FcfComputationRunning());
        ASSERT_EQ(video->documents().size(), 2u);
        auto& movieDoc = dynamic_cast<CDynaCapDoc&>(*video->documents().back());
        // The FCF movie is named after the sequence's .mve with ".fcf.mve" appended, and it
        // already exists on disk before any save.
        const std::string fcfMovie = dir.file("seq.mve.fcf.mve");
        ASSERT_EQ(movieDoc.m_moviePath, fcfMovie);
        ASSERT_TRUE(dir.exists("seq.mve.fcf.mve"));
        if (save) {
            // Saving the FCF movie document takes its file name from the scripted answer flow.dvt.
            script.saveFileAnswers.push_back(dir.file("flow.dvt"));
            ASSERT_TRUE(movieDoc.DoFileSave());
        }
        // Every document except the FCF movie is marked unmodified, so `OnCloseAll` asks about
        // that one document only; the unsaved case answers No.
        for (auto* t : {fcf, video})
            for (CDocument* d : std::vector<CDocument*>(t->documents()))
                if (d != &movieDoc) d->SetModifiedFlag(false);
        if (!save) script.answers.push_back(IDNO); // Save changes?
        frame->OnCloseAll();
        processFor(0);
        EXPECT_TRUE(video->documents().empty());
        // After everything closes, the FCF movie file remains only when its document was saved;
        // the source .mve is untouched either way.
        EXPECT_EQ(dir.exists("seq.mve.fcf.mve"), save);
        EXPECT_TRUE(dir.exists("seq.mve"));
    }
}

// An FCF document opened from its file and only measured (=) or recalculated to what it
// already shows has nothing to save; a threshold or threshold plane it did not have has.
TEST_F(FcfViewQt, CommandsThatChangeNothingLeaveAnOpenedFcfDocumentUnmodified) {
    // The results template is a local, so the context's pointer to it is cleared at the end of the
    // test.
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    app->context().resultsTemplate = &results;
    app->context().resultsTemplate->setContext(&app->context());
    const std::string path = dir.file("flow.zzfcf");
    {
        // Builds a 16 x 8 FCF document with filled planes, an ROI, automatic threshold and gain
        // off, threshold 4 and gain 20, then saves it. It is closed when the block ends, before
        // the file is reopened below.
        InContext<fcfdoc> made;
        made.m_bAutoDelete = false;
        ASSERT_TRUE(made.OnNewDocument());
        made.m_image = std::make_unique<CZZimage>(16, 8, -1, 0, ZZ_GREY);
        ASSERT_TRUE(made.AllocPlanes());
        fillTestPlanes(made.Planes());
        made.m_roi = CRect(2, 1, 12, 6);
        made.m_autoThreshold = 0;
        made.m_autoGain = 0;
        made.m_threshold = 4.0;
        made.m_gain = 20.0;
        made.Recompute();
        ASSERT_TRUE(made.OnSaveDocument(path));
    }
    // The dialog as it opens, with the automatic switches off.
    auto sameValues = [this] {
        script.answerDialog<CFcfParametersDlg>([](CFcfParametersDlg& d) {
            d.m_autoThreshold = false;
            d.m_autoGain = false;
        });
    };
    struct Case {
        const char* what;
        std::vector<unsigned> commands;
        std::function<void()> answer;
        bool changes;
    };
    // Flux then FCF returns to the plane the document already showed, and the MASK threshold is
    // the one in use. So only the CONC threshold and Threshold Up may mark the document modified.
    const Case cases[] = {
        {"average of the selection (=)", {ID_AVERAGE_OF_SELECTION}, [] {}, false},
        {"Recalculate with the values it has", {ID_CONTROLS_RECALCULATE}, sameValues, false},
        {"the MASK threshold it already uses",
         {ID_CONTROLS_RECALCULATE, ID_SETTINGS_USE_MASK_THRESHOLD},
         sameValues,
         false},
        {"the plane looked at", {ID_VIEW_FLUX, ID_VIEW_FCF}, [] {}, false},
        {"the CONC threshold", {ID_CONTROLS_RECALCULATE, ID_SETTINGS_USE_CONC_THRESHOLD}, sameValues, true},
        {"++ threshold", {ID_THRESHOLD_UP}, [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reopens the saved file, so it starts active and unmodified regardless of the
        // previous case.
        CDocument* doc = fcf->OpenDocumentFile(path, true);
        ASSERT_NE(doc, nullptr);
        processFor(0);
        ASSERT_EQ(frame->GetActiveDocument(), doc);
        ASSERT_FALSE(doc->IsModified());
        c.answer();
        for (unsigned id : c.commands)
            EXPECT_TRUE(frame->SendCommand(id)) << id;
        processFor(0);
        EXPECT_EQ(doc->IsModified(), c.changes);
        // The flag is cleared before closing so closing raises no save question.
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
        processFor(0);
    }
    // After all six cases the FCF results document holds one row. It is cleared and closed here
    // because it outlives the per-case documents.
    ASSERT_NE(app->context().fcfResults, nullptr);
    EXPECT_EQ(app->context().fcfResults->RowCount(), 1);
    app->context().fcfResults->SetModifiedFlag(false);
    app->context().fcfResults->OnCloseDocument();
    processFor(0);
    app->context().resultsTemplate = nullptr;
}

// Collects every label's text into a set; the tests check captions only by membership.
std::set<std::string> fcfLabelsOf(QDialog& d) {
    std::set<std::string> out;
    for (auto* l : d.findChildren<QLabel*>())
        out.insert(l->text().toStdString());
    return out;
}

// Sets the named line edit's text; a missing control stops only this helper with a recorded
// failure.
void fcfType(QDialog& d, const char* control, const char* text) {
    auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(control));
    ASSERT_NE(edit, nullptr) << control;
    edit->setText(QString::fromLatin1(text));
}

class FcfDlgsQt : public ::testing::Test {
protected:
    FcfDlgsQt() { registerDynamicViews(); }
    ScriptedUi user;
    ScopedUi installed{user};
};

// A threshold of "x" is refused without closing. Auto Gain opens checked and is cleared here,
// while the automatic threshold, left alone, comes back true.
TEST_F(FcfDlgsQt, ParametersShowAndTakeThresholdGainAndSwitches) {
    CFcfParametersDlg data;
    data.m_threshold = 5.0;
    data.m_gain = 64.0;
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Functional Capillary Flow");
        const std::set<std::string> labels = fcfLabelsOf(d);
        EXPECT_TRUE(labels.count(CFcfParametersDlg::kThresholdLabel));
        EXPECT_TRUE(labels.count(CFcfParametersDlg::kGainLabel));
        fcfType(d, "threshold", "x");
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "no number, no OK";
        fcfType(d, "threshold", "2.5");
        fcfType(d, "gain", "12");
        auto* autoGain = d.findChild<QCheckBox*>(QStringLiteral("autoGain"));
        ASSERT_NE(autoGain, nullptr);
        EXPECT_EQ(autoGain->text().toStdString(), "Auto Gain");
        EXPECT_TRUE(autoGain->isChecked());
        autoGain->setChecked(false);
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_threshold, 2.5);
    EXPECT_EQ(data.m_gain, 12.0);
    EXPECT_FALSE(data.m_autoGain);
    EXPECT_TRUE(data.m_autoThreshold);
}

// `setText` does not emit `editingFinished`, so it is emitted by hand to run the dialog's
// reaction.
TEST_F(FcfDlgsQt, SpectrumBringsTheHighCutoffDownToThePointsAndRefusesRanges) {
    CFcfSpectrumDlg data;
    const int code = runModalDialog(data, [&](QDialog& d) {
        const std::set<std::string> labels = fcfLabelsOf(d);
        for (const char* l : {CFcfSpectrumDlg::kPointsLabel, CFcfSpectrumDlg::kThresholdLabel,
                              CFcfSpectrumDlg::kLowLabel, CFcfSpectrumDlg::kHighLabel})
            EXPECT_TRUE(labels.count(l)) << l;
        auto* points = d.findChild<QLineEdit*>(QStringLiteral("points"));
        auto* high = d.findChild<QLineEdit*>(QStringLiteral("highCutoff"));
        ASSERT_NE(points, nullptr);
        ASSERT_NE(high, nullptr);
        points->setText(QStringLiteral("8"));
        emit points->editingFinished();
        // Entering 8 points brings the high cutoff down to 8. Raising points to 16 later leaves it
        // at 8, so the cutoff only follows the points downward.
        EXPECT_EQ(high->text().toStdString(), "8");
        // 8 is no power of 4: the transform could not take it.
        d.accept();
        // Each accept below is refused with its own message until every field is in range: points
        // a power of 4, threshold 0 to 10, low cutoff 1 to 256.
        EXPECT_EQ(user.lastMessage(), "Please enter a power of 4: 4, 16, 64 or 256.");
        points->setText(QStringLiteral("16"));
        emit points->editingFinished();
        EXPECT_EQ(high->text().toStdString(), "8");
        fcfType(d, "threshold", "11");
        d.accept();
        EXPECT_EQ(user.lastMessage(), "Please enter a number between 0 and 10.");
        fcfType(d, "threshold", "0.5");
        fcfType(d, "lowCutoff", "0");
        d.accept();
        EXPECT_EQ(user.lastMessage(), "Please enter an integer between 1 and 256.");
        fcfType(d, "lowCutoff", "2");
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_points, 16);
    EXPECT_EQ(data.m_highCutoff, 8);
    EXPECT_EQ(data.m_threshold, 0.5);
    EXPECT_EQ(data.m_lowCutoff, 2);
}

} // namespace
