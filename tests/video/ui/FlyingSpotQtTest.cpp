// The flying spot through the video window: its toolbar button shows the one dialog at its
// place and hides it keeping where the user moved it; Esc destroys the dialog; each frame
// the view goes to refreshes the grey-level profile, keeps the dialog and the frame's value
// in step and moves the spot, which the view paints on the line; activating the view shows
// its frame's value again.

#include <gtest/gtest.h>

#include <QStringList>

#include <QDialog>

#include <QLabel>

#include <QAction>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>

#include "imagecore/Movie.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ImageReadouts.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/ImageWindowFixture.h"
#include "support/LiveChartDouble.h"
#include "support/QtEventLoop.h"
#include "support/SyntheticMovie.h"
#include "support/VideoSequenceFile.h"
#include "video/DynaCapDoc.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/DynamicViews.h"
#include "video/ui/FlyingSpotDlgQt.h"

namespace {

// Pixel x, y of frame i.
int grey(int i, int x, int y) {
    return (7 * i + 3 * x + y) % 200;
}

class FlyingSpotQt : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        tmpl = new CDocTemplate(IDR_VIDEO, kVideoDocString, RUNTIME_CLASS(CDynaCapDoc));
        app->AddDocTemplate(tmpl);
        tmpl->setContext(&app->context());
        registerDynamicViews();
        ASSERT_EQ(AttachViewFactories(*app, app->context(), *frame), 1);
        CZZMovie movie;
        recordMovie(movie, 10, 64, 48, grey);
        CDocument* doc = tmpl->OpenDocumentFile(writeVideoDocument(dir, movie, 25.0, 10), true);
        ASSERT_NE(doc, nullptr);
        processFor(0);
        view = dynamic_cast<CDynaCapView*>(doc->views().front());
        ASSERT_NE(view, nullptr);
        video = &view->GetDocument();
        // A line down the frame, 40 pixels long: the automatic maximum is 40 x 25 / 2.
        const int32_t i = video->AddDimension(CPoint(30, 4), CDimList::line);
        CPoint end(30, 44);
        video->AddDimensionPoint(i, &end);
        view->tools().currentDim = i;
    }
    void TearDown() override {
        delete spotDialog();
        app->context().greyLevelChart = nullptr;
        ImageWindowFixture::TearDown();
        unregisterViewFactory("CDynaCapDoc");
    }
    QAction* toolbarButton(unsigned id) {
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->data().isValid() && a->data().toUInt() == id) return a;
        return nullptr;
    }
    int checked() { return frame->QueryCommand(ID_FLYING_SPOT).m_nCheck; }
    // The program's one flying-spot dialog, as its context keeps it.
    CFlyingSpotDlgQt* spotDialog() { return flyingSpotDlgIn(&app->context().modeless); }

    CDocTemplate* tmpl = nullptr;
    CDynaCapView* view = nullptr;
    CDynaCapDoc* video = nullptr;
};

} // namespace

TEST_F(FlyingSpotQt, TheButtonShowsAndHidesTheOneDialogWhereTheUserLeftIt) {
    QAction* button = toolbarButton(ID_FLYING_SPOT);
    ASSERT_NE(button, nullptr) << "Flying Spot on the sequence toolbar";
    ASSERT_EQ(spotDialog(), nullptr);
    EXPECT_EQ(checked(), 0);

    button->trigger();
    processFor(0);
    QPointer<CFlyingSpotDlgQt> first = spotDialog();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), QPoint(500, 100)) << "the default place";
    EXPECT_EQ(checked(), 1);
    EXPECT_EQ(video->m_flyingSpot, std::vector<double>(10, 0.0)) << "one value per frame";
    EXPECT_EQ(first->data().m_maximum, 500);
    EXPECT_EQ(first->maximumBox()->value(), 500);
    EXPECT_EQ(first->slider()->maximum(), 500);
    EXPECT_EQ(first->slider()->tickInterval(), 50);
    EXPECT_EQ(first->slider()->value(), 500) << "no speed: the thumb at the bottom";

    // Moved by the user (on the screen), hidden with the spot: the place is kept.
    first->move(540, 220);
    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(checked(), 0);
    EXPECT_EQ(theProfile.GetInt("fspotdlg", "left", 0), 540);
    EXPECT_EQ(theProfile.GetInt("fspotdlg", "top", 0), 220);
    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
    EXPECT_EQ(spotDialog(), first.data()) << "still the one dialog";
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), QPoint(540, 220));

    // Esc destroys it; the spot stays on until the command switches it off.
    first->reject();
    EXPECT_EQ(spotDialog(), nullptr);
    processFor(0);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(checked(), 1);
    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
    EXPECT_EQ(checked(), 0);
    ASSERT_NE(spotDialog(), nullptr) << "made again";
    EXPECT_FALSE(spotDialog()->isVisible());
    EXPECT_EQ(theProfile.GetInt("fspotdlg", "left", 0), 540) << "a new dialog opens where the last was";
    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
    EXPECT_TRUE(spotDialog()->isVisible());
    EXPECT_EQ(spotDialog()->pos(), QPoint(540, 220));

    // The dialog's own controls.
    CFlyingSpotDlgQt& dlg = *spotDialog();
    dlg.slider()->setValue(380);
    EXPECT_EQ(dlg.data().m_value, 120.0);
    EXPECT_EQ(dlg.valueBox()->value(), 120.0);
    dlg.valueBox()->setValue(45.5);
    EXPECT_EQ(dlg.slider()->value(), 454);
    dlg.maximumBox()->setValue(100);
    EXPECT_EQ(dlg.data().m_autoMaximum, 0);
    EXPECT_EQ(dlg.slider()->maximum(), 100);
    EXPECT_EQ(dlg.slider()->value(), 54);
}

// The camera's Video dialog has the same default place: the flying spot opens beside it, not
// over it, and its two edits say what they hold.
TEST_F(FlyingSpotQt, TheDialogOpensBesideAToolWindowAtItsPlaceAndLabelsItsEdits) {
    QDialog videoDialog(frame->window());
    videoDialog.setWindowTitle(QStringLiteral("Video"));
    videoDialog.resize(200, 150);
    videoDialog.move(500, 100);
    videoDialog.show();
    processFor(0);
    ASSERT_EQ(videoDialog.frameGeometry().topLeft(), QPoint(500, 100));

    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
    ASSERT_NE(spotDialog(), nullptr);
    ASSERT_TRUE(spotDialog()->isVisible());
    EXPECT_FALSE(spotDialog()->frameGeometry().intersects(videoDialog.frameGeometry()))
        << "over the Video dialog";
    QStringList labels;
    for (const QLabel* label : spotDialog()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Maximum"))) << labels.join(",").toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("FS"))) << labels.join(",").toStdString();
    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
}

TEST_F(FlyingSpotQt, AStoredPlaceOffTheScreenShowsTheDialogOnIt) {
    const QRect area = frame->window()->screen()->availableGeometry();
    struct Case {
        int left, top;
    };
    for (const Case c : {Case{-100000, 2147483647}, Case{2147483647, -2147483647 - 1}, Case{5000, 5000}}) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        theProfile.WriteInt("fspotdlg", "left", c.left);
        theProfile.WriteInt("fspotdlg", "top", c.top);
        ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
        ASSERT_NE(spotDialog(), nullptr);
        ASSERT_TRUE(spotDialog()->isVisible());
        const QRect shown(spotDialog()->pos(), spotDialog()->frameGeometry().size());
        EXPECT_TRUE(area.contains(shown.topLeft())) << shown.x() << "," << shown.y();
        if (shown.width() <= area.width() && shown.height() <= area.height())
            EXPECT_TRUE(area.contains(shown)) << shown.width() << "x" << shown.height();
        ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT)); // hidden again
    }
}

TEST_F(FlyingSpotQt, EachFrameShownRefreshesTheProfileTheDialogAndTheSpot) {
    LiveChartDouble profile;
    app->context().greyLevelChart = &profile;
    view->SetupLinescan();
    ASSERT_NE(profile.data, nullptr);
    ASSERT_EQ(profile.data->count, 40u);
    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
    ASSERT_NE(spotDialog(), nullptr);
    CFlyingSpotDlgQt& dlg = *spotDialog();
    // 5 units/s at 25 fps: 0.2 pixels a frame; 250 units/s: 10 pixels a frame.
    video->m_flyingSpot = {0.0, 5.0, 250.0, 250.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    video->SetModifiedFlag(false);

    ASSERT_TRUE(frame->SendCommand(ID_STEP_FORWARD));
    EXPECT_EQ(video->Movie()->currentFrame(), 1);
    for (uint32_t j = 0; j < 40; ++j)
        ASSERT_EQ(profile.data->getValue(j), grey(1, 30, 4 + int(j))) << j;
    EXPECT_EQ(dlg.data().m_value, 5.0) << "the dialog shows the frame's value";
    EXPECT_EQ(dlg.valueBox()->value(), 5.0);
    EXPECT_EQ(dlg.slider()->value(), 495);
    EXPECT_NEAR(view->flyingSpot().distance, 0.2, 1e-12);

    ASSERT_TRUE(frame->SendCommand(ID_STEP_FORWARD));
    EXPECT_NEAR(view->flyingSpot().distance, 10.2, 1e-12);
    for (uint32_t j = 0; j < 40; ++j)
        ASSERT_EQ(profile.data->getValue(j), grey(2, 30, 4 + int(j))) << j;
    // Repaints of the same frame leave the spot where it is; the paint shows it on the line,
    // 10 pixels down: a white ring of radius 5 about (30, 14).
    for (int k = 0; k < 3; ++k)
        view->repaint();
    EXPECT_NEAR(view->flyingSpot().distance, 10.2, 1e-12);
    const QImage shot = view->grab().toImage();
    CPoint ring(35, 14);
    view->ImageToClient(&ring);
    EXPECT_EQ(shot.pixel(ring.x, ring.y), qRgb(255, 255, 255));

    // The thumb held: the frames shown take the dialog's value and the document changes.
    dlg.slider()->setSliderDown(true);
    dlg.slider()->setValue(460);
    EXPECT_EQ(dlg.data().m_sliderDragging, 1);
    ASSERT_TRUE(frame->SendCommand(ID_STEP_FORWARD));
    EXPECT_EQ(video->m_flyingSpot[3], 40.0);
    EXPECT_TRUE(video->IsModified());
    dlg.slider()->setSliderDown(false);
    EXPECT_EQ(dlg.data().m_sliderDragging, 0);
    ASSERT_TRUE(frame->SendCommand(ID_STEP_BACK));
    EXPECT_EQ(dlg.data().m_value, 250.0);

    // Coming back to the view shows its frame's value again.
    video->m_flyingSpot[2] = 77.0;
    view->OnActivateView(true, view, nullptr);
    EXPECT_EQ(dlg.data().m_value, 77.0);
    EXPECT_EQ(dlg.valueBox()->value(), 77.0);
}

// Switched on before any line is drawn, the slider already spans a speed: half the frame's
// diagonal a frame (80 px x 25 fps / 2 for 64 x 48), so it moves the value at once; a line
// drawn later takes the maximum over.
TEST_F(FlyingSpotQt, WithoutALineTheSliderSpansTheFramesDiagonal) {
    view->tools().currentDim = -1;
    ASSERT_TRUE(frame->SendCommand(ID_FLYING_SPOT));
    ASSERT_NE(spotDialog(), nullptr);
    CFlyingSpotDlgQt& dlg = *spotDialog();
    EXPECT_EQ(dlg.data().m_maximum, 1000);
    EXPECT_EQ(dlg.maximumBox()->value(), 1000);
    EXPECT_EQ(dlg.slider()->maximum(), 1000);
    dlg.slider()->setValue(600);
    EXPECT_EQ(dlg.data().m_value, 400.0);
    EXPECT_EQ(dlg.valueBox()->value(), 400.0);

    view->tools().currentDim = 0;
    view->OnActivateView(true, view, nullptr);
    EXPECT_EQ(dlg.data().m_maximum, 500) << "the 40 px line's";
}
