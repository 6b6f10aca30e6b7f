// Movement correction from the video window: Automatic Movement Correction and Panoramic
// reach the view through the main frame, stepped runs go on the real 1 ms timer until the
// jittered sequence stands still, and the parameters dialog shows and takes the settings.
// Where the commands sit in the menus is checked with the video window's command table.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/JitteredSequence.h"
#include "support/ModalDialog.h"
#include "support/QtEventLoop.h"
#include "support/VideoWindowFixture.h"
#include "video/AmcCommands.h"
#include "video/DynaCapDoc.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/DynamicViews.h"

namespace {

class AmcCommandsQt : public VideoWindowFixture {
protected:
    // A ".dvt" over a ".mve" of jittered camera frames, opened in its window.
    CDynaCapView* openJittered(int count) {
        InContext<CDynaCapDoc> doc;
        // Auto-delete is off so that OnCloseDocument at the end of this block leaves the object to
        // the InContext that still holds it.
        doc.m_bAutoDelete = false;
        EXPECT_TRUE(doc.OnNewDocument());
        // truth keeps the offsets that fillJitteredMovie reports for count frames of 1024 x 768
        // pixels, and every test compares the corrected offsets against it to within one pixel.
        truth = fillJitteredMovie(*doc.Movie(), count, 1024, 768, 8.0);
        doc.UpdateCurrentImage();
        const std::string dvt = dir.file("seq.dvt");
        EXPECT_TRUE(doc.OnSaveDocument(dvt));
        doc.OnCloseDocument();
        // The saved file is reopened through the template because that is what gives it a window
        // and a view. The scratch document had none, so a failed open or anything other than one
        // view yields nullptr, which the tests stop on.
        CDocument* opened = tmpl->OpenDocumentFile(dvt, true);
        if (opened == nullptr || opened->views().size() != 1) return nullptr;
        // processFor(0) runs the pending events so the new window has settled before its view is
        // used.
        processFor(0);
        return dynamic_cast<CDynaCapView*>(opened->views().front());
    }
    // Lets the step timer run until the document is idle again.
    bool waitUntilIdle(CDynaCapDoc& doc) {
        // The loop is bounded at 2000 rounds of processFor(5), so at least ten seconds of event
        // processing, and it stops early once m_amc.ready drops. The return tells whether the run
        // really went idle.
        for (int k = 0; k < 2000 && doc.m_amc.ready; ++k)
            processFor(5);
        return !doc.m_amc.ready;
    }

    // These are the true per-frame offsets of the last jittered sequence made by openJittered.
    std::vector<CPoint> truth;
};

// With the default settings the command only starts the run, and the step timer carries it on.
// That timer's id is nonzero while the run lasts and reads 0 once it is over.
TEST_F(AmcCommandsQt, AutomaticMovementCorrectionStepsOnTheTimer) {
    CDynaCapView* view = openJittered(10);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    ASSERT_TRUE(frame->SendCommand(ID_AUTO_MOVEMENT_CORRECTION));
    EXPECT_TRUE(doc.m_amc.ready) << "a stepped run goes on after the command";
    EXPECT_EQ(view->logic().stepTimer(), 32777u);
    ASSERT_TRUE(waitUntilIdle(doc));
    EXPECT_EQ(view->logic().stepTimer(), 0u);
    EXPECT_LE(largestOffsetError(storedOffsets(*doc.Movie()), truth), 1);
    // The correction writes offsets into the movie's frame records, so the document must be marked
    // modified.
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AmcCommandsQt, WithoutProgressTheCorrectionRunsInOneGo) {
    CDynaCapView* view = openJittered(6);
    ASSERT_NE(view, nullptr);
    // The profile is written before the command because the command reads showProgress when it
    // starts. With "0" it runs to the end inside SendCommand, so neither the ready flag nor a
    // timer is left afterwards.
    theProfile.WriteString("movement", "showProgress", "0");
    ASSERT_TRUE(frame->SendCommand(ID_AUTO_MOVEMENT_CORRECTION));
    CDynaCapDoc& doc = view->GetDocument();
    EXPECT_FALSE(doc.m_amc.ready);
    EXPECT_EQ(view->logic().stepTimer(), 0u);
    EXPECT_LE(largestOffsetError(storedOffsets(*doc.Movie()), truth), 1);
}

TEST_F(AmcCommandsQt, PanoramicRunsInBatchModeAndGivesTheSwitchBack) {
    CDynaCapView* view = openJittered(6);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    const size_t imagesBefore = app->context().imageTemplate->documents().size();
    // theBatchMode is cleared first so that the 1 seen after the command can only come from the
    // command itself.
    theBatchMode = 0;
    ASSERT_TRUE(frame->SendCommand(ID_PANORAMIC));
    EXPECT_EQ(theBatchMode, 1) << "no dialogs while it runs";
    EXPECT_EQ(doc.m_averageAfterCorrection, 1);
    ASSERT_TRUE(waitUntilIdle(doc));
    // Once idle, both switches are back to 0, and the two averages have opened two new image
    // documents.
    EXPECT_EQ(theBatchMode, 0);
    EXPECT_EQ(doc.m_averageAfterCorrection, 0);
    EXPECT_LE(largestOffsetError(storedOffsets(*doc.Movie()), truth), 1);
    EXPECT_EQ(app->context().imageTemplate->documents().size(), imagesBefore + 2)
        << "the in-focus average and the whole-sequence average of the corrected frames";

    // A run that cannot start gives the switch back at once.
    view->GetParentFrame()->ActivateFrame();
    processFor(0);
    // With dynacapEN at 0 the run cannot start, and both switches must already be back to 0 when
    // SendCommand returns.
    app->context().modules.dynacapEN = 0;
    ASSERT_TRUE(frame->SendCommand(ID_PANORAMIC));
    EXPECT_EQ(theBatchMode, 0);
    EXPECT_EQ(doc.m_averageAfterCorrection, 0);
    EXPECT_FALSE(doc.m_amc.ready);
}

TEST_F(AmcCommandsQt, ParametersDialogShowsAndTakesTheSettings) {
    CAmcParametersDlg data;
    data.m_method = 2;
    data.m_regionMode = 1;
    data.m_basemethod = 2;
    data.m_ref = 37.5;
    data.m_showProgress = false;
    // The lambda runs while the dialog is shown. What the test sets before the first accept is
    // checked for refusal, and only the values present at the second accept are handed back to
    // data.
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Movement correction Parameters");
        auto edit = [&](const char* name) { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        auto radio = [&](const char* name) { return d.findChild<QRadioButton*>(QString::fromLatin1(name)); };
        ASSERT_NE(edit("ref"), nullptr);
        EXPECT_EQ(edit("ref")->text().toStdString(), "37.5");
        // Nothing in data set step, so this 8 is the dialog's own starting value.
        EXPECT_EQ(edit("step")->text().toStdString(), "8");
        EXPECT_TRUE(radio("method2")->isChecked());
        EXPECT_TRUE(radio("regionMode1")->isChecked());
        EXPECT_TRUE(radio("basemethod2")->isChecked());
        EXPECT_FALSE(d.findChild<QCheckBox*>("showProgress")->isChecked());
        edit("lowpass")->setText("52");
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "a low pass window of 52 is refused";
        edit("lowpass")->setText("3");
        edit("window")->setText("70");
        radio("method0")->setChecked(true);
        radio("regionMode2")->setChecked(true);
        d.findChild<QCheckBox*>("restart")->setChecked(false);
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_lowpass, 3);
    EXPECT_EQ(data.m_window, 70);
    EXPECT_EQ(data.m_method, 0);
    EXPECT_EQ(data.m_regionMode, 2);
    EXPECT_FALSE(data.m_restart);
    // m_ref was shown but never edited, so it comes back as it went in.
    EXPECT_EQ(data.m_ref, 37.5);
}

} // namespace
