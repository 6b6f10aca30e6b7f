#pragma once
// The small dialogs many commands share: Input and Result.

// Registers their Qt dialogs with QtUi; call once at start-up.
void registerSharedDialogs();
