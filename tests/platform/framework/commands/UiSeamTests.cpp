// The Ui seam: the installed implementation, string-table messages, and the
// scripted double every other test relies on.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "support/ScriptedUi.h"

namespace {

// Each ScopedUi installs its Ui on construction and puts back the previous one on destruction, so
// nested installers unwind in order. The message sent while inner is installed reaches only inner.
TEST(UiSeam, ScopedInstallersNestAndRestore) {
    Ui* before = &ui();
    ScriptedUi outer, inner;
    {
        ScopedUi a(outer);
        EXPECT_EQ(&ui(), &outer);
        {
            ScopedUi b(inner);
            EXPECT_EQ(&ui(), &inner);
            AfxMessageBox("to the inner one");
        }
        EXPECT_EQ(&ui(), &outer);
    }
    EXPECT_EQ(&ui(), before);
    EXPECT_TRUE(outer.messages.empty());
    EXPECT_EQ(inner.lastMessage(), "to the inner one");
}

TEST(UiSeam, WithNothingInstalledEveryQuestionIsCancelled) {
    // With nothing installed, ui() still answers. It cancels every question, saves no file, and
    // opens a progress that never reports stopped.
    setUi(nullptr);
    DialogData data;
    EXPECT_EQ(ui().MessageBox("nobody sees this (expected on stderr)", MB_YESNO), IDCANCEL);
    EXPECT_EQ(ui().DoModal(data), IDCANCEL);
    EXPECT_FALSE(ui().SaveFile(FileDialogSpec{}).has_value());
    ASSERT_NE(ui().OpenProgress("work"), nullptr);
    EXPECT_FALSE(ui().OpenProgress("work")->Stopped());
}

TEST(UiSeam, AStringIdShowsItsTableText) {
    ScriptedUi user;
    ScopedUi installed(user);
    // Id 9001 appears twice, and the later entry is the one shown, as the expectation below
    // requires.
    const StringEntry entries[] = {{9001, "First text"}, {9002, "Second text"}, {9001, "Replaced text"}};
    RegisterStringTable(entries);
    ASSERT_TRUE(HasString(9002));
    AfxMessageBox(9001u, MB_OKCANCEL);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "Replaced text");
    EXPECT_EQ(user.messages[0].flags, unsigned(MB_OKCANCEL));

    // A missing id still shows something that names it.
    AfxMessageBox(4u);
    // Only the digit is required, not any wording around it.
    EXPECT_NE(user.lastMessage().find('4'), std::string::npos);
}

TEST(UiSeam, FrameworkPromptsTakeTheirArgument) {
    EXPECT_EQ(FormatString1(FrameworkString(IDP_FW_ASK_TO_SAVE), "/data/a.vt1"),
              "Save changes to /data/a.vt1?");
    // Every %1 is replaced, and a % that is not followed by 1 is kept as written.
    EXPECT_EQ(FormatString1("%1 and %1, 100%", "x"), "x and x, 100%");
}

TEST(ScriptedUiDouble, AnswersMessageBoxesFromItsQueueThenWithTheFirstButton) {
    ScriptedUi user;
    user.answers = {IDNO};
    // The queued IDNO is used up here. After that each box gets the default from the table, and
    // the added icon flag does not change it.
    EXPECT_EQ(user.MessageBox("q1", MB_YESNOCANCEL), IDNO);
    struct Case {
        unsigned flags;
        int answer;
    };
    const Case defaults[] = {
        {MB_OK, IDOK},           {MB_OKCANCEL, IDOK},        {MB_YESNO, IDYES},
        {MB_YESNOCANCEL, IDYES}, {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const Case& c : defaults)
        EXPECT_EQ(user.MessageBox("q", c.flags | MB_ICONQUESTION), c.answer) << c.flags;
    // One queued question plus six defaults gives seven recorded messages.
    EXPECT_EQ(user.messages.size(), 7u);
}

TEST(ScriptedUiDouble, AnAnswerThatIsNoButtonOfTheBoxFailsTheTest) {
    // The block must record a non-fatal failure whose message contains the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUi user;
            user.answers = {IDYES};
            user.MessageBox("only OK here", MB_OK);
        },
        "not a button");
}

TEST(ScriptedUiDouble, UnusedAnswersAndUnexpectedDialogsFailTheTest) {
    // Nothing is asked in this block, so the failure comes when user is destroyed with its answer
    // still queued.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUi user;
            user.answers = {IDOK};
        },
        "never asked for");
    // With no answer queued, DoModal records a failure but still returns IDCANCEL.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUi user;
            DialogData data;
            EXPECT_EQ(user.DoModal(data), IDCANCEL);
        },
        "queued no answer");
}

TEST(ScriptedUiDouble, ProgressReportsStoppedAfterTheGivenChecks) {
    ScriptedUi user;
    // With 2, the first two calls to Stopped() return false and the third returns true.
    user.stopAfterChecks = 2;
    {
        std::unique_ptr<Progress> p = user.OpenProgress("Counting");
        p->SetRange(0, 10);
        p->SetPos(3);
        EXPECT_FALSE(p->Stopped());
        EXPECT_FALSE(p->Stopped());
        EXPECT_TRUE(p->Stopped());
    }
    // The record outlives the Progress. Only SetPos values appear in positions, and closed is set
    // once p is destroyed at the end of the scope above.
    ASSERT_EQ(user.progresses.size(), 1u);
    EXPECT_EQ(user.progresses[0]->caption, "Counting");
    EXPECT_EQ(user.progresses[0]->positions, std::vector<int>{3});
    EXPECT_TRUE(user.progresses[0]->closed);
}

TEST(ScriptedUiDouble, ClipboardTextIsPlainText) {
    ScriptedUi user;
    user.SetClipboardText("a\tb");
    EXPECT_EQ(user.clipboardText(), "a\tb");
    // Only text was put on the clipboard, so asking for another format gives nothing.
    EXPECT_FALSE(user.GetClipboard("image/bmp").has_value());
}

} // namespace
