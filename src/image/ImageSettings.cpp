/*
 * Defines the shared colour weights and palette limits and restores their defaults.
 */
#include "image/ImageSettings.h"

ColourWeights theColourWeights;

int adjustpaldark = 70;
int adjustpallight = 230;

void ResetImageSettings() {
    theColourWeights = ColourWeights();
    adjustpaldark = 70;
    adjustpallight = 230;
}
