// "Image Sequence Settings" on Qt as the recording document runs it: the duration follows
// frames and skip as they are left, the frames follow a typed duration, the folder works
// only for recordings to disc, "..." picks it, and OK hands back what was typed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "video/ImageSequenceDlg.h"
#include "video/ui/DynamicViews.h"

namespace {

// Looks up a line edit by object name anywhere under the dialog and returns null when none exists.
QLineEdit* edit(QDialog& d, const char* name) {
    return d.findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Typed into a field, which is then left.
void typeAndLeave(QDialog& d, const char* name, const char* text) {
    QLineEdit* e = edit(d, name);
    // ASSERT_NE in a void helper returns only from the helper, so the test goes on after a missing
    // field.
    ASSERT_NE(e, nullptr) << name;
    e->setText(QString::fromLatin1(text));
    // setText does not emit editingFinished, so it is emitted by hand to run the same handling as
    // leaving the field.
    emit e->editingFinished();
}

// Reads an edit or, failing that, a label; "(no control)" makes a missing control fail the
// comparison instead of crashing.
std::string text(QDialog& d, const char* name) {
    if (QLineEdit* e = edit(d, name)) return e->text().toStdString();
    if (auto* l = d.findChild<QLabel*>(QString::fromLatin1(name))) return l->text().toStdString();
    return "(no control)";
}

class ImageSequenceDlgQt : public ::testing::Test {
protected:
    ImageSequenceDlgQt() { registerDynamicViews(); }
    ScriptedUi user;
    // Members are built in declaration order, so user exists before installed is given it.
    ScopedUi installed{user};
};

// Duration is frames times (skip + 1) over the rate: 150 at 25 per second gives 6, skip 1 gives
// 12, and a typed 20 gives 20 × 25 / 2 = 250 frames.
TEST_F(ImageSequenceDlgQt, FieldsFollowEachOtherAsTheyAreLeft) {
    CImageSequenceDlg data;
    data.m_frames = 150;
    data.m_skip = 0;
    data.m_frameRate = 25;
    data.m_source = CRect(0, 0, 300, 200);
    data.m_folder = "/rec";
    data.m_baseName = "subj";
    data.computeDuration();
    // The queued answer is taken by the folder picker that browse->click opens.
    user.folderAnswers.push_back("/chosen");
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Image Sequence Settings");
        QStringList labels;
        for (const QLabel* label : d.findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains("Number of frames to acquire")) << labels.join('|').toStdString();
        EXPECT_EQ(text(d, "duration"), "6");
        EXPECT_EQ(text(d, "size"), "300 x 200 pixels");
        typeAndLeave(d, "skip", "1");
        EXPECT_EQ(text(d, "duration"), "12");
        // The expected memory equals 150 × 300 × 200 / 1024.
        EXPECT_EQ(text(d, "memory"), "8789.1 kbytes");
        EXPECT_EQ(text(d, "rate"), "734.9 kb/s");
        typeAndLeave(d, "duration", "20");
        EXPECT_EQ(text(d, "frames"), "250");
        typeAndLeave(d, "skip", "-1");
        EXPECT_EQ(user.lastMessage(), "The frames to skip must be between 0 and 100000.");
        // Skip goes back to 1 after the rejected -1, so m_skip is 1 once OK is pressed.
        typeAndLeave(d, "skip", "1");

        auto* direct = d.findChild<QCheckBox*>("direct2disc");
        auto* browse = d.findChild<QPushButton*>("browse");
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(browse, nullptr);
        EXPECT_TRUE(edit(d, "folder")->isEnabled());
        browse->click();
        EXPECT_EQ(user.folderTitles.back(), "Select Recording folder\ncurrently /rec");
        EXPECT_EQ(text(d, "folder"), "/chosen");
        direct->setChecked(false);
        EXPECT_FALSE(edit(d, "folder")->isEnabled());
        EXPECT_FALSE(browse->isEnabled());
        d.findChild<QCheckBox*>("loop")->setChecked(false);
        edit(d, "basename")->setText("nail");
        // Accepting ends the modal run with IDOK, and the typed values land in data, checked
        // below.
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_frames, 250);
    EXPECT_EQ(data.m_skip, 1);
    EXPECT_FALSE(data.m_loop);
    EXPECT_FALSE(data.m_direct2disc);
    EXPECT_EQ(data.m_folder, "/chosen");
    EXPECT_EQ(data.m_baseName, "nail");
}

} // namespace
