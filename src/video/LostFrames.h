#pragma once
// Frames a recording lost because the disc did not keep up: said in the document's notes,
// which its file keeps, so that the recording says it whenever it is opened again and a
// velocity measured on it says it too (the frames it holds are not evenly spaced in time).

#include <cstdint>
#include <string>

// The line the notes get, "\r\n" ended: "41 frames lost while recording: ...".
std::string LostFramesNote(int64_t lost);
// The frames the notes say were lost (the last such line); 0 when none.
int64_t LostFramesInNotes(const std::string& notes);
// What the user is told of a recording whose notes say it lost frames; empty when none.
std::string LostFramesText(const std::string& notes);
