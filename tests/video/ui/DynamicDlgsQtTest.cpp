// The video document's dialogs on Qt, run through QtUi as the document runs them: each
// shows its data under its labels, a rate the document would divide by is refused with
// its message, and OK hands back what the user typed.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "video/DynaCapDlgs.h"
#include "video/ui/DynamicViews.h"

namespace {

// Finds the line edit whose object name is `control` and replaces its text. A missing control
// fails the `ASSERT_NE`, which returns from this helper only, so the calling test goes on with a
// recorded failure.
void type(QDialog& d, const char* control, const char* text) {
    auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(control));
    ASSERT_NE(edit, nullptr) << control;
    edit->setText(QString::fromLatin1(text));
}

// A missing control yields "(no control)" instead of dereferencing null, so an `EXPECT_EQ` on it
// fails with a readable value.
std::string textOf(QDialog& d, const char* control) {
    auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(control));
    return edit != nullptr ? edit->text().toStdString() : "(no control)";
}

// Collects the text of every `QLabel` in the dialog into a set, so repeated captions collapse and
// callers can only test whether a caption is present.
std::set<std::string> labelsOf(QDialog& d) {
    std::set<std::string> out;
    for (auto* l : d.findChildren<QLabel*>())
        out.insert(l->text().toStdString());
    return out;
}

// `registerDynamicViews` runs before any test body, so `runModalDialog` can build the Qt dialogs.
// `user` is declared before `installed`, so it is constructed first and outlives the `ScopedUi`
// made from it, whose `lastMessage` the tests read.
class DynamicDlgsQt : public ::testing::Test {
protected:
    DynamicDlgsQt() { registerDynamicViews(); }
    ScriptedUi user;
    ScopedUi installed{user};
};

TEST_F(DynamicDlgsQt, PropertiesShowAndTakeTheRatesAndRefuseUnusableOnes) {
    CVideoPropertiesDlg data;
    data.m_moviePath = "/v/a.mve";
    data.m_fps = 25.0;
    data.m_rate = 25;
    data.m_scale = 1;
    // The callback drives the dialog while it is shown; the returned code and the copied fields
    // are checked after it closes.
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Video Sequence Properties");
        const std::set<std::string> labels = labelsOf(d);
        for (const char* text : {"Video data filename", "Frames per second", "avi rate", "/ avi scale"})
            EXPECT_TRUE(labels.count(text)) << text;
        EXPECT_EQ(textOf(d, "moviePath"), "/v/a.mve");
        EXPECT_EQ(textOf(d, "fps"), "25");
        // Both zero and a negative frame rate must be refused: `accept()` leaves the dialog
        // visible and sets the refusal message each time.
        for (const char* fps : {"0", "-3"}) {
            type(d, "fps", fps);
            d.accept();
            EXPECT_EQ(user.lastMessage(), "The frame rate must be a number above 0.");
            EXPECT_TRUE(d.isVisible());
        }
        // The frame rate 12.5 is now valid, but a scale of 0 still refuses OK. `m_fps` staying
        // 25.0 shows that a refused accept copies no field, not even the valid ones.
        type(d, "fps", "12.5");
        type(d, "scale", "0");
        d.accept();
        EXPECT_EQ(user.lastMessage(), "The avi rate and scale must both be above 0.");
        EXPECT_DOUBLE_EQ(data.m_fps, 25.0) << "a refused value takes nothing";
        type(d, "moviePath", "/w/b.mve");
        // A rate and scale of 30000 and 1001, both above 0, are accepted, and this `accept()`
        // closes the dialog.
        type(d, "rate", "30000");
        type(d, "scale", "1001");
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_moviePath, "/w/b.mve");
    EXPECT_DOUBLE_EQ(data.m_fps, 12.5);
    EXPECT_EQ(data.m_rate, 30000);
    EXPECT_EQ(data.m_scale, 1001);
}

TEST_F(DynamicDlgsQt, SelectImagesAndPlaybackTakeTheirNumbers) {
    CSelectImagesDlg range;
    EXPECT_EQ(runModalDialog(range,
                             [&](QDialog& d) {
                                 EXPECT_EQ(d.windowTitle().toStdString(), "Select Images");
                                 const std::set<std::string> labels = labelsOf(d);
                                 EXPECT_TRUE(labels.count(CSelectImagesDlg::kNote));
                                 EXPECT_TRUE(labels.count("upto, but not including image number:"));
                                 // The first-image field opens showing -1.
                                 EXPECT_EQ(textOf(d, "first"), "-1");
                                 type(d, "first", "5");
                                 type(d, "last", "40");
                                 d.accept();
                             }),
              IDOK);
    EXPECT_EQ(range.m_first, 5);
    EXPECT_EQ(range.m_last, 40);

    CPlaybackDlg playback;
    EXPECT_EQ(runModalDialog(playback,
                             [&](QDialog& d) {
                                 EXPECT_EQ(d.windowTitle().toStdString(), "Playback");
                                 EXPECT_TRUE(labelsOf(d).count("wait between images"));
                                 EXPECT_EQ(textOf(d, "interval"), "20");
                                 // "soon" is not an integer, so OK is refused with a message; "66"
                                 // then closes the dialog.
                                 type(d, "interval", "soon");
                                 d.accept();
                                 EXPECT_EQ(user.lastMessage(), "Please enter an integer.");
                                 type(d, "interval", "66");
                                 d.accept();
                             }),
              IDOK);
    EXPECT_EQ(playback.m_interval, 66);
}

} // namespace
