/*
 * Turns the frame count, the skip and the camera's frame rate into the recording's duration and
 * back again, and builds the size, memory and data-rate texts from the source rectangle. It also
 * checks the dialog's ranges.
 */
#include "video/ImageSequenceDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double CImageSequenceDlg::usedFrames() const {
    // The int64 casts keep frames - 1 and skip + 1 from overflowing int32 before the values become
    // doubles. For example, 150 frames with skip 0 span 149 x 1 + 1 = 150 camera frames; with skip
    // 1 they span 149 x 2 + 1 = 299.
    return double(int64_t(m_frames) - 1) * double(int64_t(m_skip) + 1) + 1.0;
}

double CImageSequenceDlg::exactDuration() const {
    return usedFrames() / double(rate());
}

void CImageSequenceDlg::computeDuration() {
    // floor(x + 0.5) rounds halves up: 150 / 25 = 6.0 gives 6, and 299 / 25 = 11.96 gives 12. The
    // clamp keeps the double within int32 before the cast.
    const double d = std::floor(exactDuration() + 0.5);
    m_duration = int32_t(std::clamp(d, -2147483648.0, 2147483647.0));
}

void CImageSequenceDlg::framesFromDuration() {
    if (m_skip < 0 || m_skip > kMaxSkip) return; // no division by a skip of -1; validate says why
    // Inverts usedFrames and truncates. For example, 6 s at 25 fps gives (150 - 1) / 1 + 1 = 150
    // with skip 0, and 149 / 2 + 1 = 75.5, truncated to 75, with skip 1.
    const double frames = std::trunc((double(m_duration) * rate() - 1.0) / (double(m_skip) + 1.0) + 1.0);
    m_frames = int32_t(std::clamp(frames, -2147483648.0, 2147483647.0));
}

std::string CImageSequenceDlg::sizeText() const {
    char text[64];
    std::snprintf(text, sizeof text, "%1i x %1i pixels", m_source.Width(), m_source.Height());
    return text;
}

std::string CImageSequenceDlg::memoryText() const {
    char text[64];
    std::snprintf(text, sizeof text, "%4.1f kbytes",
                  double(m_source.Width()) * double(m_source.Height()) * double(m_frames) / 1024.0);
    return text;
}

std::string CImageSequenceDlg::rateText() const {
    const double kbytes = double(m_source.Width()) * double(m_source.Height()) * double(m_frames) / 1024.0;
    const double seconds = exactDuration();
    char text[64];
    std::snprintf(text, sizeof text, "%4.1f kb/s", seconds > 0.0 ? kbytes / seconds : 0.0);
    return text;
}

void CImageSequenceDlg::browseFolder() {
    BrowseForFolder("Select Recording folder", &m_folder);
}

std::optional<std::string> CImageSequenceDlg::validate() const {
    if (m_frames < 1 || m_frames > kMaxFrames)
        return "The number of frames must be between 1 and " + std::to_string(kMaxFrames) + ".";
    if (m_skip < 0 || m_skip > kMaxSkip)
        return "The frames to skip must be between 0 and " + std::to_string(kMaxSkip) + ".";
    return std::nullopt;
}
