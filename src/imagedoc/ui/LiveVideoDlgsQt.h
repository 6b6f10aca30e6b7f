#pragma once
// The Qt dialogs of the live-video document's settings: "Timed saves", "Frame Skip",
// "Select Camera" and "Grab Image Size". Each takes its fields into a copy of its data
// on OK and hands them over only when the data's own validation passes.

// Registers the four dialogs with QtUi; call once at start-up.
void registerLiveVideoDialogs();
