#pragma once
// The main frame's tables: its menu bar, its keys, the toolbar button groups
// and the two command pop-up menus (Ctrl+A and Ctrl+W).

// Registers menu 10000, accelerator table 10000, the toolbar groups 10000,
// 10004, 10007, 10011, 10014, 10027, 10022 and 10012, and the pop-up menus
// 10017 and 10026. Safe to call more than once.
void RegisterMainFrameResources();
