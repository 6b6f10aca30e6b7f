#pragma once
// File/Process Results: every file of the current examination opened and, for still
// images, searched for capillaries and saved; the main frame calls it from its handler.

class CVantrelApp;
class IShellFrame;

// Process Results (command 32956): opens every file of the current examination
// with the context's image template, and with "settings"/"postprocess" finds its capillaries
// and saves it; then tiles the windows and shows the Select Exam window. The searches run
// on workers threads (below 1: one per usable core; 1: one image after another on this
// thread), with the same results, files, rows, lines shown and logged and list of files left
// out whatever their number.
void OnProcessResults(CVantrelApp& app, IShellFrame& frame, int workers = 0);
