#pragma once
// The framework's standard command ids and string ids; programs number their
// own commands below them.

enum : unsigned {
    ID_FILE_NEW = 57600,                       // File/New (Ctrl+N)
    ID_FILE_OPEN = 57601,                      // File/Open... (Ctrl+O); toolbar "Open"
    ID_FILE_CLOSE = 57602,                     // File/Close
    ID_FILE_SAVE = 57603,                      // File/Save (Ctrl+S); toolbar "Save"
    ID_FILE_SAVE_AS = 57604,                   // File/Save As...
    ID_FILE_PRINT_SETUP = 57606,               // File/Print Setup...
    ID_FILE_PRINT = 57607,                     // File/Print... (Ctrl+P)
    ID_FILE_PRINT_DIRECT = 57608,              // print without the dialog
    ID_FILE_PRINT_PREVIEW = 57609,             // File/Print Preview
    ID_FILE_MRU_FILE1 = 57616,                 // File/Recent File
    ID_FILE_MRU_LAST = ID_FILE_MRU_FILE1 + 15, // the last of the sixteen recent-file ids
    ID_EDIT_COPY = 57634,                      // Edit/Copy (Ctrl+C); toolbar "Copy"
    ID_EDIT_CUT = 57635,                       // Edit/Cut (Ctrl+X); toolbar "Cut"
    ID_EDIT_PASTE = 57637,                     // Edit/Paste (Ctrl+V); toolbar "Paste"
    ID_EDIT_UNDO = 57643,                      // Edit/Undo (Ctrl+Z)
    ID_EDIT_REDO = 57644,                      // Edit/Redo (Ctrl+Y)
    ID_WINDOW_NEW = 57648,                     // Window/Duplicate Window
    ID_WINDOW_CASCADE = 57650,                 // Window/Cascade
    ID_WINDOW_TILE_HORZ = 57651,               // Window/Tile
    ID_WINDOW_TILE_VERT = 57652,               // Window/Tile Vertically
    ID_APP_ABOUT = 57664,                      // Help/About Vantrel...
    ID_APP_EXIT = 57665,                       // File/Exit
    ID_HELP = 57670,                           // no menu: help for the current task
    ID_VIEW_TOOLBAR = 59392,                   // View/Toolbar
    ID_VIEW_STATUS_BAR = 59393,                // View/Status Bar
};

// The framework's own prompts and titles. A program's string table may give them
// other texts; FrameworkString falls back to the ones shown.
enum : unsigned {
    IDS_FW_APP_TITLE = 57344,            // "Vantrel"
    IDS_FW_UNTITLED = 57345,             // "Untitled"
    IDS_FW_OPENFILE = 61440,             // "Open"
    IDS_FW_SAVEFILE = 61441,             // "Save As"
    IDS_FW_SAVEFILECOPY = 61442,         // "Save As"
    IDS_FW_ALLFILTER = 61443,            // "All Files (*.*)"
    IDP_FW_INVALID_FILENAME = 61696,     // "Invalid filename."
    IDP_FW_FAILED_TO_OPEN_DOC = 61697,   // "Failed to open document."
    IDP_FW_FAILED_TO_SAVE_DOC = 61698,   // "Failed to save document."
    IDP_FW_ASK_TO_SAVE = 61699,          // "Save changes to %1?"
    IDP_FW_FAILED_TO_CREATE_DOC = 61700, // "Failed to create empty document."
};
