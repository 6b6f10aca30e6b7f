// The camera control dialogs on Qt over the driver and a camera double: a slider moved by
// the user reaches the driver, the Auto box and the frame rate, the timer, the grey
// camera's narrow window, closing, and the live view's show, hide and toggle commands with
// the places kept in the settings.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include "imagedoc/ui/BrightnessDlgQt.h"
#include "support/CameraDriverFixture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"

namespace {

class CameraDialogsQt : public CameraDriverFixture {
protected:
    ScriptedUi user;
    ScopedUi installed{user};
};

} // namespace

TEST_F(CameraDialogsQt, BrightnessSliderSetsTheFlashAndFollowsIt) {
    grabber.fgSetFlash(1200, true);
    CBrightnessDlgQt d(grabber);
    EXPECT_EQ(d.windowTitle(), "Brightness");
    EXPECT_FALSE(d.isModal());
    QSlider* s = d.flashSlider();
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    EXPECT_TRUE(s->invertedAppearance()); // the top is the longest flash
    EXPECT_EQ(s->maximum(), 5000);
    EXPECT_EQ(s->value(), 3800);
    EXPECT_EQ(d.flashLabel()->text(), "1200");
    EXPECT_EQ(cam().flashSent.size(), 1u); // showing sends nothing

    s->setValue(0);
    EXPECT_EQ(grabber.fgGetFlashDuration(), 5000);
    EXPECT_EQ(d.flashLabel()->text(), "5000");
    EXPECT_EQ(theFlashControl.flash, 5000);

    // The Auto box switches the controller; the timer shows changes made elsewhere.
    const bool on = d.autoBox()->isChecked();
    d.autoBox()->click();
    EXPECT_EQ(theFlashControl.on != 0, !on);
    EXPECT_EQ(d.refreshTimer().interval(), 250);
    EXPECT_FALSE(d.refreshTimer().isActive());
    d.show();
    EXPECT_TRUE(d.refreshTimer().isActive());
    theFlashControl.on = on;
    grabber.fgSetFlash(2000, false);
    const size_t sent = cam().flashSent.size();
    d.refresh();
    EXPECT_EQ(s->value(), 3000);
    EXPECT_EQ(d.flashLabel()->text(), "2000");
    EXPECT_EQ(d.autoBox()->isChecked(), on);
    EXPECT_EQ(cam().flashSent.size(), sent); // following is not setting
    d.hide();
    EXPECT_FALSE(d.refreshTimer().isActive());
}

TEST_F(CameraDialogsQt, VideoControlsReachTheDriver) {
    CCameraVideoDlgQt d(grabber);
    EXPECT_EQ(d.windowTitle(), "Video");
    d.slider(CCameraVideoDlg::IDC_WHITE)->setValue(250);
    EXPECT_EQ(grabber.fgGetWhiteLevel(), 750);
    EXPECT_EQ(d.readout(CCameraVideoDlg::IDC_WHITE)->text(), "750");
    EXPECT_DOUBLE_EQ(cam().levelsSent.back(), 75.0);
    d.slider(CCameraVideoDlg::IDC_BLACK)->setValue(900);
    EXPECT_EQ(grabber.fgGetBlackLevel(), 100);
    d.slider(CCameraVideoDlg::IDC_FLASH)->setValue(4100);
    EXPECT_EQ(grabber.fgGetFlashDuration(), 900);
    EXPECT_EQ(d.readout(CCameraVideoDlg::IDC_FLASH)->text(), "900");

    emit d.boostList()->activated(1);
    EXPECT_EQ(grabber.fgGetGainBoost(), 1);
    EXPECT_EQ(d.boostList()->itemText(1), "x1.60");

    // The frame rate: refused outside 2..600 or when no number, else sent.
    const double before = cam().fps;
    for (const char* text : {"1.0", "fast"}) {
        d.fpsEdit()->setText(QString::fromLatin1(text));
        EXPECT_FALSE(d.applyFps()) << text;
        EXPECT_EQ(cam().fps, before);
    }
    EXPECT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0].text, "Please enter a number between 2 and 600.");
    d.fpsEdit()->setText("50");
    d.findChild<QPushButton*>("applyFps")->click();
    EXPECT_EQ(cam().fps, 50.0);
    EXPECT_EQ(d.fpsEdit()->text(), "50");

    // A grey camera: only the flash, white and black controls show.
    d.show();
    EXPECT_TRUE(d.slider(CCameraVideoDlg::IDC_WHITE)->isVisible());
    EXPECT_TRUE(d.slider(CCameraVideoDlg::IDC_BLACK)->isVisible());
    EXPECT_TRUE(d.flashSlider()->isVisible());
    EXPECT_TRUE(d.autoBox()->isVisible());
    EXPECT_FALSE(d.colourPanel()->isVisible());
    EXPECT_FALSE(d.lutColumn()->isVisible());
}

// Each slider of the video controls has its own picture above it, shown with the slider;
// the big brightness slider stands alone.
TEST_F(CameraDialogsQt, VideoSlidersHaveTheirIcons) {
    CCameraVideoDlgQt d(grabber);
    const int sliders[] = {CCameraVideoDlg::IDC_FLASH, CCameraVideoDlg::IDC_WHITE, CCameraVideoDlg::IDC_BLACK,
                           CCameraVideoDlg::IDC_LUT,   CCameraVideoDlg::IDC_RED,   CCameraVideoDlg::IDC_GREEN,
                           CCameraVideoDlg::IDC_BLUE};
    std::vector<QImage> pictures;
    for (int id : sliders) {
        SCOPED_TRACE(id);
        QLabel* icon = d.icon(id);
        ASSERT_NE(icon, nullptr);
        const QPixmap pixmap = icon->pixmap();
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(16, 16));
        const QImage image = pixmap.toImage();
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 40) << "a picture, not an empty square";
        for (const QImage& other : pictures)
            EXPECT_NE(image, other) << "each slider its own";
        pictures.push_back(image);
        // The picture sits in the slider's column, so it shows and hides with it.
        EXPECT_EQ(icon->parentWidget(), d.slider(id)->parentWidget());
    }
    d.show();
    EXPECT_TRUE(d.icon(CCameraVideoDlg::IDC_WHITE)->isVisible());
    EXPECT_FALSE(d.icon(CCameraVideoDlg::IDC_RED)->isVisible()) << "a grey camera shows no colour controls";

    CBrightnessDlgQt big(grabber);
    EXPECT_TRUE(big.findChildren<QLabel*>(QStringLiteral("flashIcon")).isEmpty());
}

TEST_F(CameraDialogsQt, CloseBoxHidesAndEscapeDeletes) {
    QWidget view;
    view.setFocusPolicy(Qt::StrongFocus);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
    QPointer<CBrightnessDlgQt> d = new CBrightnessDlgQt(grabber, &view);
    d->show();
    d->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(d.isNull());
    EXPECT_FALSE(d->isVisible());

    d->show();
    d->activateWindow();
    d->flashSlider()->setFocus();
    ASSERT_TRUE(waitFor([&] { return !view.hasFocus(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &escape);
    EXPECT_TRUE(waitFor([&] { return d.isNull(); }));
    EXPECT_TRUE(waitFor([&] { return view.hasFocus(); }));
}

TEST_F(CameraDialogsQt, LiveViewShowsHidesAndTogglesAtTheKeptPlaces) {
    QWidget view;
    CameraDialogs dialogs(&view, grabber);
    dialogs.Create();
    ASSERT_NE(dialogs.video(), nullptr);
    ASSERT_NE(dialogs.brightness(), nullptr);
    EXPECT_EQ(dialogs.video()->parentWidget(), &view);

    dialogs.ShowDialogs(); // the video dialog shows by default, the slider does not
    EXPECT_TRUE(dialogs.VideoVisible());
    EXPECT_FALSE(dialogs.BrightnessVisible());
    EXPECT_EQ(dialogs.video()->pos(), QPoint(500, 100));

    dialogs.ToggleBrightness();
    EXPECT_TRUE(dialogs.BrightnessVisible());
    EXPECT_EQ(dialogs.brightness()->pos(), QPoint(400, 100));
    EXPECT_EQ(theProfile.GetInt("fgip1", "show", -1), 1);

    // The user moved the video dialog: stopping keeps its place for the next start.
    dialogs.video()->move(320, 240);
    dialogs.HideDialogs();
    EXPECT_FALSE(dialogs.VideoVisible());
    EXPECT_FALSE(dialogs.BrightnessVisible());
    EXPECT_EQ(theProfile.GetInt("fgip", "left", -1), 320);
    EXPECT_EQ(theProfile.GetInt("fgip", "top", -1), 240);
    dialogs.ShowDialogs();
    EXPECT_EQ(dialogs.video()->pos(), QPoint(320, 240));
    EXPECT_TRUE(dialogs.BrightnessVisible());

    // Closed with the close box, one toggle shows it again.
    dialogs.video()->close();
    EXPECT_FALSE(dialogs.VideoVisible());
    dialogs.ToggleVideo();
    EXPECT_TRUE(dialogs.VideoVisible());
    dialogs.ToggleVideo();
    EXPECT_FALSE(dialogs.VideoVisible());
    EXPECT_EQ(theProfile.GetInt("fgip", "show", -1), 0);

    // The refresh after camera changes reaches both.
    grabber.fgSetFlash(1500, true);
    grabber.fgSetFps(45.0);
    dialogs.RefreshDialogs();
    EXPECT_EQ(dialogs.brightness()->flashLabel()->text(), "1500");
    EXPECT_EQ(dialogs.video()->fpsEdit()->text(), "45");
    EXPECT_EQ(theFlashControl.lastGood, 1500);

    // Esc deletes a dialog: the view holds none until the live window opens again.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialogs.brightness(), &escape);
    EXPECT_TRUE(waitFor([&] { return dialogs.brightness() == nullptr; }));
    dialogs.ShowDialogs();
    dialogs.RefreshDialogs();
    EXPECT_FALSE(dialogs.BrightnessVisible());
}
