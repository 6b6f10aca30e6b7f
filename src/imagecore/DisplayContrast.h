#pragma once
// How grey images show through the first palette. The display code takes it from its
// caller at every colour table it builds; the program's setting is held above it.

// The display levels the stretch puts the image's darkest and lightest grey at, written
// as whole numbers; a value with decimals reads truncated.
struct PaletteLimits {
    int adjustpaldark = 70;
    int adjustpallight = 230;

    bool operator==(const PaletteLimits&) const = default;
};

// Palette 0 of a grey image shows the contrast stretch between its own levels while
// autoContrast is set, else the plain grey ramp.
struct DisplayContrast {
    bool autoContrast = true;
    PaletteLimits limits;

    bool operator==(const DisplayContrast&) const = default;
};
