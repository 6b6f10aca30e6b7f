#pragma once
// The Qt dialog of the image display settings: "RGB weighting" (the colour weights of
// imports). OK takes the three numbers as typed; a text that is no number is refused.

// Registers the dialog with QtUi; call once at start-up.
void registerDisplayDialogs();
