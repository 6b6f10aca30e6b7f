#pragma once
// The Qt dialogs "Calibrate", "Units", "Grid Settings" and "Properties" over the data of
// imagedoc/CalibrationDlgs.h. OK takes the controls into a copy of the data, which the
// data gets only when the copy passes its own validation.

// Registers the four dialogs with QtUi; call once at start-up.
void registerCalibrationDialogs();
