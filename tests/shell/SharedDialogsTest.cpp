// The Input and Result dialogs as callers use them: fields in, answer out.

#include <gtest/gtest.h>

#include "shell/InputDlg.h"
#include "shell/ResultPromptDlg.h"
#include "support/ScriptedUi.h"

namespace {

// ScopedUi installs the scripted user for this scope, so DoModal runs the answer queued with
// answerDialog instead of waiting for a person. The empty checks first pin that a fresh dialog
// starts with both fields blank.
TEST(InputDlg, PromptAndProposedValueGoInEditedValueComesBack) {
    ScriptedUi user;
    ScopedUi installed(user);
    CInputDlg dlg;
    EXPECT_EQ(dlg.m_prompt, "");
    EXPECT_EQ(dlg.m_value, "");
    dlg.m_prompt = "Number of frames";
    dlg.m_value = "25";
    user.answerDialog<CInputDlg>([](CInputDlg& d) {
        EXPECT_EQ(d.m_prompt, "Number of frames");
        EXPECT_EQ(d.m_value, "25");
        d.m_value = "40";
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_value, "40");
    EXPECT_EQ(user.dialogCount<CInputDlg>(), 1);
}

TEST(ResultPromptDlg, EachAnswerReachesTheCaller) {
    // Each answer gets a fresh ScriptedUi, so no queued answer carries over to the next round. The
    // handler pushed to dialogs returns the button code, and DoModal must hand that code back
    // unchanged, including the dialog's own IDREJECT.
    for (int answer : {int(IDOK), CResultPromptDlg::IDREJECT, int(IDCANCEL)}) {
        ScriptedUi user;
        ScopedUi installed(user);
        CResultPromptDlg dlg;
        EXPECT_EQ(dlg.m_result, "");
        dlg.m_result = "density 42.0 /mm";
        std::string shown;
        user.dialogs.push_back([&](DialogData& d) {
            shown = dynamic_cast<CResultPromptDlg&>(d).m_result;
            return answer;
        });
        EXPECT_EQ(dlg.DoModal(), answer);
        EXPECT_EQ(shown, "density 42.0 /mm");
    }
    EXPECT_EQ(CResultPromptDlg::IDREJECT, 4316);
}

} // namespace
