#pragma once
// The main frame's tables: its menu bar, its keys, the toolbar button groups
// and the two command pop-up menus (Ctrl+A and Ctrl+W); and those of image
// windows: their menu bar, their keys and the dimension context menu.

// Registers menu 10000, accelerator table 10000, the toolbar groups 10000,
// 10004, 10007, 10011, 10014, 10027, 10022 and 10012, the pop-up menus
// 10017 and 10026, menu and accelerator table 10002 (image windows) and the
// pop-up menu 10010. Safe to call more than once.
void RegisterMainFrameResources();
