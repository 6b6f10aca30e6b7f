#pragma once
// What the user set for the image documents' measurements: plain values every image
// document shares through the user's settings (UserSettings); their tables are the image
// documents'.

// Section "tortuosity": thresholds of the line dimensions' tortuosity. Every image document
// loads them as it is made or opened; the measurements take them as an argument.
struct TortuositySettings {
    double minlength = 10.0;      // a step shorter than this (calibrated units) keeps growing
    double mincurvelength = 20.0; // an arc shorter than this is no bend
    double minangle = 5.0;        // degrees: a smaller turn does not end a step
    bool log = false;             // every step to the program log

    bool operator==(const TortuositySettings&) const = default;
};

// Section "focus": the focus-measurement switch.
struct FocusSwitch {
    int enable = 0;

    bool operator==(const FocusSwitch&) const = default;
};
