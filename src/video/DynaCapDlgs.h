#pragma once
// The small dialogs of the video document: "Video Sequence Properties" (8049),
// "Select Images" (8065), "Playback" (8055) and "Export as AVI" (8007).

#include <cstdint>
#include <optional>
#include <string>

#include "imagecore/AviRate.h"
#include "platform/framework/Ui.h"

// A frame rate every division by it survives: finite, above 0 and giving a frame
// interval in milliseconds that fits an int32.
bool usableFps(double fps);

class CVideoPropertiesDlg : public DialogData {
public:
    enum { IDD = 8049 };

    std::string m_moviePath; // "Video data filename"
    double m_fps = 30.0;     // "Frames per second"
    int32_t m_rate = 1;      // "avi rate"
    int32_t m_scale = 1;     // "avi scale"

    std::optional<std::string> validate() const override;
};

class CSelectImagesDlg : public DialogData {
public:
    enum { IDD = 8065 };
    static constexpr const char* kNote = "(use values of -1 to select the whole video sequence)";

    int32_t m_first = -1; // "select range of images from image number:"
    int32_t m_last = -1;  // "upto, but not including image number:"
};

class CPlaybackDlg : public DialogData {
public:
    enum { IDD = 8055 };

    int32_t m_interval = 20; // "wait between images" msecs
};

// "Export as AVI" (8007): the rate written into the file and the step between frames.
class CAviExportDlg : public DialogData {
public:
    enum { IDD = 8007 };
    static constexpr int32_t kLowest = 1, kHighest = 60;

    int32_t m_rate = 25; // "Playback rate" images/second
    int32_t m_step = 1;  // "Save every:" image

    std::optional<std::string> validate() const override;
    // "Recalculate rate" with the values now typed: a dialog still at step 1 makes its rate
    // the base rate first; then the rate becomes base rate / step. False, with nothing
    // taken, when the typed values do not pass validation.
    bool recalculateRate(int32_t typedRate, int32_t typedStep);
    // The rate "Recalculate rate" divides, kept for the program run by every export dialog.
    static int32_t baseRate;

    // The whole rate offered for a recording of fps exported every step-th frame: fps / step
    // rounded, within kLowest..kHighest.
    static int32_t offeredRate(double fps, int32_t step);
    // The stream rate written for a recording of fps: the recording's own rate per exported
    // frame (aviRateOf) when m_rate is that rounded, else m_rate frames a second.
    AviRate streamRate(double fps) const;
};

// What an AVI export did, for the user, from saveAVI's result and report: a plain
// sentence saying what was written (frames, of the export's range, is how many), and
// under a failure the report itself.
std::string aviExportMessage(bool written, const std::string& report, const std::string& path,
                             const AviRate& rate, int32_t step, int64_t frames);
// How many frames saveAVI writes for the selection first..last (exclusive) every step-th.
int64_t aviExportFrames(int32_t first, int32_t last, int32_t frameCount, int32_t step);
