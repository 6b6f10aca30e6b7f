#pragma once
// Dialog 8076 "Timed saves": how many images a timed series takes and how far apart.
// The base name is shown for reference only; it is not taken back.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"

class CTimedSavesDlg : public DialogData {
public:
    enum { IDD = 8076 };
    // Series images are numbered with three digits; the timer counts milliseconds in an int.
    static constexpr int32_t kMaxCount = 999, kMaxInterval = 86400;

    int32_t m_count = 0;    // edit 4380 "No. of images:"
    int32_t m_interval = 1; // edit 4379 "Interval between images (secs):"
    std::string m_baseName; // edit 4156 "Base filename:"

    std::optional<std::string> validate() const override {
        if (m_count < 0 || m_count > kMaxCount)
            return "The number of images must be between 0 and " + std::to_string(kMaxCount) + ".";
        if (m_interval < 1 || m_interval > kMaxInterval)
            return "The interval must be between 1 and " + std::to_string(kMaxInterval) + " seconds.";
        return std::nullopt;
    }
};
