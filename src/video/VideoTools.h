#pragma once
// The video view's measuring tools without a screen: the tools the velocity-line and FCD
// commands select (section "auto"), the calculation mode they leave the view in, the FCD
// result, the perpendicular a line's diameter is measured across, and the velocity prompt
// that decides what a line's row keeps.

#include <cstdint>
#include <string>

#include "platform/profile/SettingsTable.h"
#include "shell/MouseTool.h"

class CDim;
class CDimLine;
class CResultRecord;
class ZBasicDoc;

// Section "auto": the image tools of the velocity-line and FCD commands.
struct VideoToolSettings {
    int32_t linetype = int32_t(MouseTool::lines);
    int32_t FCDtype = int32_t(MouseTool::freehandLines);

    bool operator==(const VideoToolSettings&) const = default;
};
SettingsTable<VideoToolSettings> videoToolSettingsTable();
// The settings; one that names no line tool (9 to 11) is logged and its default used.
VideoToolSettings loadVideoToolSettings();

// What Calculate all widths and velocities does next.
enum class VideoCalcMode : int32_t {
    none = 0,
    velocityLines = 1, // velocity lines chosen
    running = 2,       // the lines are being measured, or were
    fcd = 3,           // the FCD lines are drawn
    marked = 4,        // waiting for a marked part of the line scan
};
// The dimension lists the two tools draw into.
inline constexpr int32_t kVelocityLineList = 0;
inline constexpr int32_t kFcdList = 2;

// FCD of the document's current list over its ROI (the whole image without one), with the
// result prompt; OK appends the text to the notes as a line and marks the document
// modified. False when there is no image.
bool reportCapillaryDensity(ZBasicDoc& doc);

// The perpendicular a line's diameter is measured across: three times the line's width
// long (a width of 1 or less counts as 20), as wide as that width. Owned by the caller.
CDimLine* diameterPerpendicular(const CDim& line);

// The velocity the live line scan gives for a line, as the user is asked about it.
struct VelocityReading {
    double velocity = 0.0;
    double from = 0.0, to = 0.0; // the range of the trace it was taken from
    double percentGood = 0.0;
    double correlation = 0.0; // average
    std::string units;
    // Said instead of a velocity the method cannot resolve or of one a reversing flow has
    // not; beside the velocity, how the flow went (it stopped).
    std::string note;
    // Hough: the streaks the velocity stands on, where the correlation methods have their
    // share of rows and correlation; -1 for those.
    int32_t houghStreaks = -1;
};
// "%.1f " and the units, then ", " and the note when there is one; without a velocity the
// note, else "no velocity".
std::string velocityText(const VelocityReading& r);
std::string velocityMessage(int32_t lineIndex, const VelocityReading& r);
enum class VelocityAnswer { accepted, markAgain, skipped };
// The result prompt for line lineIndex: Accept stores the velocity, the flow, the
// correlation and the share accepted into row and appends the velocity text to label;
// Reject Value asks whether to mark another part (Yes: the user is told how, and the
// line is to be measured again); any other answer leaves the row's values missing.
VelocityAnswer askVelocity(int32_t lineIndex, const VelocityReading& r, CResultRecord& row,
                           std::string& label);
