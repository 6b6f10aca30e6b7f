#pragma once
// The Qt dialog of CCapWidthMethodDlg ("Capillary Width Method"): the three methods as
// radio buttons and the level of the threshold method.

// Registers the dialog with QtUi; call once at start-up.
void registerCapWidthMethodDialog();
