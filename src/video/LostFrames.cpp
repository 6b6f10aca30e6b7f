/*
 * Writes and reads back the notes line that counts the frames a recording lost. The count is found
 * again only through the fixed kMark wording, so the writer and the reader must share it.
 */
#include "video/LostFrames.h"

#include <cstdlib>

namespace {

constexpr const char* kMark = " frames lost while recording: ";
constexpr const char* kWhy = "the disc did not keep up, so the frames are not evenly spaced in time";

} // namespace

std::string LostFramesNote(int64_t lost) {
    return std::to_string(lost) + kMark + kWhy + "\r\n";
}

int64_t LostFramesInNotes(const std::string& notes) {
    const size_t at = notes.rfind(kMark);
    if (at == std::string::npos) return 0;
    // The count runs back from the mark to the start of its line.
    size_t start = at;
    while (start > 0 && notes[start - 1] >= '0' && notes[start - 1] <= '9')
        --start;
    // A mark with no digits before it gives 0. So do digits that do not start a line, such as "x41
    // frames lost...", so only a count written at the start of a line is read.
    if (start == at || (start > 0 && notes[start - 1] != '\n')) return 0;
    return std::strtoll(notes.c_str() + start, nullptr, 10);
}

std::string LostFramesText(const std::string& notes) {
    const int64_t lost = LostFramesInNotes(notes);
    if (lost <= 0) return {};
    return std::to_string(lost) + kMark + kWhy;
}
