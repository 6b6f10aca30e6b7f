// The live-video settings dialogs on Qt, run through QtUi as the document runs them: each
// shows its data in labelled controls, Cancel leaves the data alone, a value the data does
// not take is refused with its message and leaves the data alone, and OK hands back what
// the user set. The grab size converts typed values when the units change.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "imagedoc/FrameSkipDlg.h"
#include "imagedoc/GrabSizeDlg.h"
#include "imagedoc/SelectCameraDlg.h"
#include "imagedoc/TimedSavesDlg.h"
#include "imagedoc/ui/LiveVideoDlgsQt.h"
#include "platform/framework/qt/QtUi.h"
#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"

namespace {

// One thing the user does: types text into an edit, or (text null) clicks a button or box.
struct Step {
    const char* control;
    const char* text = nullptr;
};

void apply(QDialog& dialog, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(s.control));
        ASSERT_NE(w, nullptr) << s.control;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            ASSERT_NE(s.text, nullptr) << s.control;
            edit->setText(QString::fromLatin1(s.text));
        } else {
            auto* button = qobject_cast<QAbstractButton*>(w);
            ASSERT_NE(button, nullptr) << s.control;
            button->click();
        }
    }
}

// An edit's text, or "on" / "off" for a button or box.
std::string stateOf(QDialog& dialog, const char* control) {
    QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(control));
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked() ? "on" : "off";
    return "(no control)";
}

std::set<std::string> textsOf(QDialog& dialog) {
    std::set<std::string> texts;
    for (auto* l : dialog.findChildren<QLabel*>())
        texts.insert(l->text().toStdString());
    for (auto* b : dialog.findChildren<QAbstractButton*>())
        texts.insert(b->text().toStdString());
    for (auto* g : dialog.findChildren<QGroupBox*>())
        texts.insert(g->title().toStdString());
    return texts;
}

struct Refusal {
    std::vector<Step> steps;
    const char* message;
};

struct Case {
    const char* title;
    std::function<std::unique_ptr<DialogData>()> make;
    std::function<std::string(const DialogData&)> values;
    std::vector<const char*> texts;                         // shown exactly so
    std::vector<std::pair<const char*, const char*>> shown; // control, state when it opens
    std::vector<Refusal> refusals;
    std::vector<Step> edits; // the user's changes, then OK
    const char* before;      // values of the data as made
    const char* after;       // values after OK
};

template <class T> const T& as(const DialogData& d) {
    return dynamic_cast<const T&>(d);
}

std::string grabSizeValues(const DialogData& d) {
    const auto& g = as<CGrabSizeDlg>(d);
    char text[128];
    std::snprintf(text, sizeof text, "units=%i %gx%g full=%i", g.m_units, g.m_width, g.m_height,
                  g.m_fullImage);
    return text;
}

const Case kCases[] = {
    {"Timed saves",
     [] {
         auto d = std::make_unique<CTimedSavesDlg>();
         d->m_count = 3;
         d->m_interval = 5;
         d->m_baseName = "nail";
         return d;
     },
     [](const DialogData& d) {
         const auto& t = as<CTimedSavesDlg>(d);
         return std::to_string(t.m_count) + " " + std::to_string(t.m_interval) + " " + t.m_baseName;
     },
     {"No. of images:", "Interval between images (secs):", "Base filename:"},
     {{"count", "3"}, {"interval", "5"}, {"baseName", "nail"}},
     {{{{"count", "ten"}}, "Please enter an integer."},
      {{{"count", "1000"}}, "The number of images must be between 0 and 999."},
      {{{"count", "4"}, {"interval", "0"}}, "The interval must be between 1 and 86400 seconds."}},
     {{"count", "12"}, {"interval", " 30 "}},
     "3 5 nail",
     "12 30 nail"},
    {"Frame Skip",
     [] {
         auto d = std::make_unique<CFrameSkipDlg>();
         d->m_skip = 2;
         return d;
     },
     [](const DialogData& d) { return std::to_string(as<CFrameSkipDlg>(d).m_skip); },
     {"Number of frames to skip"},
     {{"skip", "2"}},
     {{{{"skip", "1.5"}}, "Please enter an integer."},
      {{{"skip", "-1"}}, "The number of frames to skip must be between 0 and 10000."}},
     {{"skip", "7"}},
     "2",
     "7"},
    {"Select Camera",
     [] {
         auto d = std::make_unique<CSelectCameraDlg>();
         d->m_type = 4;
         return d;
     },
     [](const DialogData& d) { return std::to_string(as<CSelectCameraDlg>(d).m_type); },
     {"RS-170  (640x480)", "RS-170 (512x480) (RS170n.dcf)", "PAL VCR (vcr_pal.dcf)", "NTSC YC (S video)",
      "USB Mono", "USB Colour",
      "Some frame grabbers may require Vantrel to be closed down, then restarted for this to work properly."},
     {{"type4", "on"}, {"type11", "off"}},
     {},
     {{"type11"}},
     "4",
     "11"},
    // A type the list does not hold shows no choice, and OK needs one.
    {"Select Camera",
     [] {
         auto d = std::make_unique<CSelectCameraDlg>();
         d->m_type = CSelectCameraDlg::kTypeCount;
         return d;
     },
     [](const DialogData& d) { return std::to_string(as<CSelectCameraDlg>(d).m_type); },
     {},
     {{"type0", "off"}, {"type12", "off"}},
     {{{}, "Choose one of the camera types."}},
     {{"type0"}},
     "13",
     "0"},
    // Pixels typed, then calibrated: the typed width converts by magx, the height by magy.
    {"Grab Image Size",
     [] { return std::make_unique<CGrabSizeDlg>(200, 100, 1, 0, 2.0, 0.5); },
     grabSizeValues,
     {"width", "Height", "Units", "pixels", "calibrated", "grab full image (ignore settings below)"},
     {{"width", "200"}, {"height", "100"}, {"pixels", "on"}, {"calibrated", "off"}, {"fullImage", "off"}},
     {{{{"width", "wide"}}, "Please enter a number."},
      {{{"width", "0"}}, "Width and height must come to 1 to 65535 pixels."}},
     {{"width", "300"}, {"calibrated"}, {"height", "60"}, {"fullImage"}},
     "units=0 200x100 full=0",
     "units=1 600x60 full=1"},
    // Opened in calibrated units when the pixel size is not fixed.
    {"Grab Image Size",
     [] { return std::make_unique<CGrabSizeDlg>(200, 100, 0, 1, 2.0, 0.5); },
     grabSizeValues,
     {},
     {{"width", "400"}, {"height", "50"}, {"calibrated", "on"}, {"fullImage", "on"}},
     {{{{"width", "1"}}, "Width and height must come to 1 to 65535 pixels."}}, // half a pixel
     {{"pixels"}, {"width", "210.5"}},
     "units=1 400x50 full=1",
     "units=0 210.5x100 full=1"},
};

} // namespace

TEST(LiveVideoDlgsQt, FieldsRoundTripAndInvalidValuesAreRefused) {
    registerLiveVideoDialogs();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.title) + " from " + c.before);
        ScriptedUi user;
        ScopedUi installed{user};
        std::unique_ptr<DialogData> data = c.make();
        ASSERT_EQ(c.values(*data), c.before);

        const int cancelled = runModalDialog(*data, [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), c.title);
            const std::set<std::string> texts = textsOf(d);
            for (const char* text : c.texts)
                EXPECT_TRUE(texts.count(text)) << "no control reads \"" << text << "\"";
            for (auto [control, state] : c.shown)
                EXPECT_EQ(stateOf(d, control), state) << control;
            apply(d, c.edits);
            d.reject();
        });
        EXPECT_EQ(cancelled, IDCANCEL);
        EXPECT_EQ(c.values(*data), c.before) << "Cancel takes nothing";

        const int accepted = runModalDialog(*data, [&](QDialog& d) {
            for (const Refusal& r : c.refusals) {
                SCOPED_TRACE(r.message);
                const size_t shown = user.messages.size();
                apply(d, r.steps);
                d.accept();
                ASSERT_EQ(user.messages.size(), shown + 1);
                EXPECT_EQ(user.lastMessage(), r.message);
                EXPECT_TRUE(d.isVisible()) << "a refused value keeps the dialog open";
                EXPECT_EQ(c.values(*data), c.before) << "a refused value takes nothing";
            }
            apply(d, c.edits);
            d.accept();
        });
        EXPECT_EQ(accepted, IDOK);
        EXPECT_EQ(c.values(*data), c.after);
        EXPECT_EQ(user.messages.size(), c.refusals.size());
    }
}

TEST(LiveVideoDlgsQt, GrabSizeWithoutAScaleStaysInPixels) {
    registerLiveVideoDialogs();
    ScriptedUi user;
    ScopedUi installed{user};
    CGrabSizeDlg data(200, 100, 0, 0, 0.0, 1.0); // asks for calibrated units it cannot convert to
    ASSERT_EQ(data.m_units, CGrabSizeDlg::pixels);
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(stateOf(d, "pixels"), "on");
        apply(d, {{"width", "150"}, {"calibrated"}});
        EXPECT_EQ(user.lastMessage(), "The calibration has no usable scale: give the size in pixels.");
        EXPECT_EQ(stateOf(d, "pixels"), "on");
        EXPECT_EQ(stateOf(d, "width"), "150") << "the typed value stays";
        // A value that is no number keeps the units as they were, and the text for retyping.
        apply(d, {{"height", "tall"}, {"calibrated"}});
        EXPECT_EQ(user.lastMessage(), "Please enter a number.");
        EXPECT_EQ(stateOf(d, "pixels"), "on");
        EXPECT_EQ(stateOf(d, "height"), "tall");
        apply(d, {{"height", "80"}});
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(grabSizeValues(data), "units=0 150x80 full=0");
    EXPECT_EQ(data.PixelWidth(), 150);
}
