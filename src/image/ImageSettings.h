#pragma once
// Image settings loaded at start-up: colour weights on import and the display
// palette limits.

// Weights of red, green and blue in the grey value of a colour pixel; a struct so that
// the names red, green and blue stay free for local variables.
struct ColourWeights {
    double red = 0.299;
    double green = 0.587;
    double blue = 0.114;
};
extern ColourWeights theColourWeights;

// Display palette limits.
extern int adjustpaldark;
extern int adjustpallight;

// Puts every value above back to its compiled default.
void ResetImageSettings();
