#pragma once
// The screen traces of one chart view, one per trace of its document, in the
// order they were made (the order the view's next-trace command walks). The
// map owns them: a trace leaving the document is removed here first, so no
// screen trace reads a deleted trace.

#include <cstddef>
#include <memory>
#include <vector>

#include "charts/ScreenTrace.h"

class CScreenTraceMap {
public:
    CScreenTrace* Lookup(const ZZTrace* trace) const;
    // The trace's screen trace, made when it has none (C2DScreenTrace for a
    // two-dimensional trace). Null for a null trace.
    CScreenTrace* Add(ZZTrace* trace);
    // Deletes the trace's screen trace; false when it had none.
    bool Remove(const ZZTrace* trace);
    void RemoveAll() { m_items.clear(); }
    // Puts the trace's screen trace first, so it is drawn beneath the others; false when it
    // has none here.
    bool MoveToFront(const ZZTrace* trace);

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    CScreenTrace* at(size_t i) const { return m_items[i].get(); }
    // The trace after `trace` in the map's order, wrapping from the last to the
    // first; null when `trace` has no screen trace here.
    ZZTrace* Next(const ZZTrace* trace) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<CScreenTrace>>::const_iterator find(const ZZTrace* trace) const;
    std::vector<std::unique_ptr<CScreenTrace>> m_items;
};
