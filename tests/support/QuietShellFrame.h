#pragma once
// The main frame as the subject and examination commands use it, doing nothing.

#include "shell/ShellFrame.h"

class QuietShellFrame : public IShellFrame {
public:
    void ApplyExpertMode() override {}
    void OnCloseAll() override {}
    void OpenAcquisitionWindows() override {}
    void SyncRecordBar(bool) override {}
    void ShowRecordBar(bool) override {}
    void PostCommand(unsigned) override {}
};
