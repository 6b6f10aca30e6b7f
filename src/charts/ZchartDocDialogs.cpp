/*
 * Builds the entry list of the "Select trace" dialog and maps the combo's index back to a trace.
 * When a first entry is present, every trace entry sits one index further down, and both the
 * constructor and Chosen allow for that offset.
 */
#include "charts/ZchartDocDialogs.h"

#include <cstdio>

#include "signal/CTraceArray.h"
#include "signal/ZZTrace.h"

CSelectTraceDlg::CSelectTraceDlg(const CTraceArray& traces, const char* firstEntry, const ZZTrace* current)
    : m_traces(traces), m_hasFirstEntry(firstEntry != nullptr) {
    if (firstEntry) m_entries.emplace_back(firstEntry);
    for (intptr_t i = 0; i < traces.GetSize(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%2i:", int(i));
        std::string entry = number;
        if (const auto* trace = static_cast<const ZZTrace*>(traces[i])) entry += trace->name;
        m_entries.push_back(std::move(entry));
    }
    // No trace, or one not in the chart: the first entry when there is one.
    const int32_t slot = current ? traces.IndexOf(current) : -1;
    // With a first entry and current in slot 2, the selection is 3. With current absent, the
    // selection is 0, or -1 when there is no first entry.
    m_selected = slot >= 0 ? slot + (m_hasFirstEntry ? 1 : 0) : (m_hasFirstEntry ? 0 : -1);
}

ZZTrace* CSelectTraceDlg::Chosen() const {
    const intptr_t slot = m_selected - (m_hasFirstEntry ? 1 : 0);
    if (m_selected < 0 || slot < 0 || slot >= m_traces.GetSize()) return nullptr;
    return static_cast<ZZTrace*>(m_traces[slot]);
}
