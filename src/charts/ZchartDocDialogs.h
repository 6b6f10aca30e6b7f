#pragma once
// Dialog 8037 "Select trace": one combo box of entries, OK and Cancel. The
// entries are an optional first text, then one per trace slot ("%2i:" and the
// trace's name; an empty slot gives the number alone).

#include <string>
#include <vector>

#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

class CTraceArray;
class ZZTrace;

class CSelectTraceDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_SELECT_TRACE;
    enum : int { IDC_TRACES = 4382 };

    // Entries for the traces; the entry of current is selected (none when it is not there).
    CSelectTraceDlg(const CTraceArray& traces, const char* firstEntry, const ZZTrace* current);

    // The trace of the selected entry: null for the first entry or no selection.
    ZZTrace* Chosen() const;

    std::vector<std::string> m_entries;
    int m_selected = -1; // the combo's index; -1: none

private:
    const CTraceArray& m_traces;
    bool m_hasFirstEntry;
};
