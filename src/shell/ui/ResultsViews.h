#pragma once
// Gives the results template its windows (CMDIResultsChildWnd with CResultView)
// and links the results table into the program. Call once at start-up, before
// the templates are attached.
void registerResultsViews();
