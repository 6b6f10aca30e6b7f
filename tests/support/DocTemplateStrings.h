#pragma once
// The document strings the program gives its image and video templates.

inline constexpr const char* kImageDocString =
    "\nImage\nImage\nImages (*.vt1)\n.vt1\nVantrel.Image\nVantrel Document";
inline constexpr const char* kVideoDocString =
    "\nVideo\nVideo\nVideos (*.dvt)\n.dvt\nVantrel.Video\nVantrel Video Document";
