#pragma once
// The small pictures beside the sliders of the video input controls: what each slider
// changes (flash, contrast, brightness, look-up table, red, green, blue), drawn in code.

#include <QPixmap>

// Icon resources of the video input controls, one per slider.
enum : int {
    IDI_SLIDER_FLASH = 19000,
    IDI_SLIDER_WHITE = 19001,
    IDI_SLIDER_BLACK = 19002,
    IDI_SLIDER_LUT = 19004,
    IDI_SLIDER_RED = 19005,
    IDI_SLIDER_GREEN = 19006,
    IDI_SLIDER_BLUE = 19007,
};

// The icon resource beside the slider of control sliderId; 0 for a control without one.
int cameraSliderIconId(int sliderId);
// The icon of resource iconId, size x size pixels; a null pixmap for an unknown id.
QPixmap cameraSliderIcon(int iconId, int size = 16);
