#pragma once
// The chart's File > Export and File > Import: the traces of a chart view go out
// as a binary ".bin" file or as delimited text with one row per pixel column of
// the chart, and data files come in as new traces through the import wizard of
// CDataFormat. Each works on the view's logic and its document, so it runs
// without a screen; the Qt view only routes the commands here.

#include <cstdint>
#include <string>

#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

class CArchiveStream;
class CDataFormat;
struct NeededDigits;
class ChartViewLogic;

// Dialog 8001 "Perform Action On...": each button ends the dialog with its choice.
class CPerformActionTracesDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_PERFORM_ACTION_TRACES;
    enum Choice : int { kActiveTrace = 4007, kAllTraces = 4013 };
    int choice = kActiveTrace;
};

// Dialog 8067 "Perform Action On...".
class CPerformActionAreaDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_PERFORM_ACTION_AREA;
    enum Choice : int { kSelectedArea = 4337, kAll = 4012 };
    int choice = kSelectedArea;
    // What "All" means, said in the dialog: the two kinds of file differ.
    static constexpr const char* kNote = "A text file holds one row per pixel column of the chart as shown "
                                         "(All: the whole chart in view); a binary file holds every sample.";
};

struct ChartExportChoice {
    bool activeOnly = true;    // the active trace, or every trace in slot order
    bool selectedArea = false; // the selection, or the whole (text: the visible columns)
};

// The text rows of the chart as Export writes them: an optional header row, then one
// row per pixel column of the selection or of the visible chart, an optional x cell
// and the cells of each trace. False when out refused a write.
bool writeChartText(const ChartViewLogic& logic, const CDataFormat& format, const ChartExportChoice& choice,
                    CArchiveStream& out);
// What the numbers of that text need to be written as they are (the x cells included).
NeededDigits chartTextDigits(const ChartViewLogic& logic, const CDataFormat& format,
                             const ChartExportChoice& choice);
// Each trace's binary export (its header when the format asks for headers, then its
// samples of the selection or the whole ring), one after the other. False when out
// refused a write.
bool writeChartBinary(const ChartViewLogic& logic, const CDataFormat& format, const ChartExportChoice& choice,
                      CArchiveStream& out);

// File > Export: the dialogs, the file (proposed in the chart's own folder, not in that of
// the last export, perhaps another subject's) and its writing; the "Export" settings are saved
// after a file was asked for. True when a file was written whole; a failed write leaves
// an existing file as it was.
bool exportChartTraces(ChartViewLogic& logic);
// File > Import: the file, the wizard and every trace it gives, added to the document.
// The number of traces added.
int importChartTraces(ChartViewLogic& logic);
// Export needs an active trace.
bool canExportTraces(const ChartViewLogic& logic);
