#pragma once
// How a colour pixel becomes grey. The image code takes the weights from its caller on
// every read; the program's setting is held above it.

// Weights of red, green and blue in the grey value of a colour pixel; a struct so that
// the names red, green and blue stay free for local variables.
struct ColourWeights {
    double red = 0.299;
    double green = 0.587;
    double blue = 0.114;

    bool operator==(const ColourWeights&) const = default;
};
