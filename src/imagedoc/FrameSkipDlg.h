#pragma once
// Dialog 8034 "Frame Skip": frames left out between two recorded frames.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"

class CFrameSkipDlg : public DialogData {
public:
    enum { IDD = 8034 };
    static constexpr int32_t kMaxSkip = 10000;

    int32_t m_skip = 0; // edit 4185 "Number of frames to skip"

    std::optional<std::string> validate() const override {
        if (m_skip < 0 || m_skip > kMaxSkip)
            return "The number of frames to skip must be between 0 and " + std::to_string(kMaxSkip) + ".";
        return std::nullopt;
    }
};
