#pragma once
// "Image Sequence Settings" (8069): how many frames a recording takes, how many camera
// frames it skips between two, whether it loops until stopped and where it goes. The
// duration and the information texts follow from the frames, the skip, the source
// rectangle and the camera's frame rate; the Qt dialog calls the rules as fields lose
// the focus.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Geometry.h"
#include "platform/framework/Ui.h"

class CImageSequenceDlg : public DialogData {
public:
    enum { IDD = 8069 };
    // More frames than any camera memory or disc holds; keeps every product below in range.
    static constexpr int32_t kMaxFrames = 10000000;
    static constexpr int32_t kMaxSkip = 100000;

    int32_t m_frames = 150;    // "Number of frames to acquire"
    int32_t m_skip = 0;        // "Frames to skip between each saved frame"
    int32_t m_duration = 0;    // "Duration of recording (secs.)"
    bool m_loop = true;        // "Loop (record until stopped)"
    bool m_direct2disc = true; // "save direct to disc"
    std::string m_folder;      // "folder"
    std::string m_baseName;    // "base filename"

    // Not shown: the rectangle a recording takes and the camera's whole frames a second.
    CRect m_source;
    int32_t m_frameRate = 25;

    // Camera frames a recording spans: (frames - 1) x (skip + 1) + 1.
    double usedFrames() const;
    // Seconds a recording takes.
    double exactDuration() const;
    // duration := exact duration rounded, halves up (the dialog opens with it, and frames
    // or skip losing the focus renew it).
    void computeDuration();
    // frames := what a duration of m_duration seconds records (duration losing the focus).
    void framesFromDuration();
    // "%1i x %1i pixels", "%4.1f kbytes", "%4.1f kb/s".
    std::string sizeText() const;
    std::string memoryText() const;
    std::string rateText() const;
    // The folder edit and its "..." button work only for recordings to disc.
    bool folderEnabled() const { return m_direct2disc; }
    // "...": the folder browser, preselecting the folder.
    void browseFolder();

    std::optional<std::string> validate() const override;

private:
    // The rate the arithmetic divides by: at least one frame a second.
    int32_t rate() const { return m_frameRate > 0 ? m_frameRate : 1; }
};
