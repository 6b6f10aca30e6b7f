#pragma once
// The video-sequence documents in the program: the video and AVI templates get their
// windows, and the document's dialogs (Properties, Select Images, Playback) their Qt forms.

// Call once at start-up, after the image views are registered.
void registerDynamicViews();
