/*
 * Keeps one screen trace per trace in a vector of owning pointers and finds entries by comparing
 * trace pointers. The vector's order is the order that Next walks, and MoveToFront changes that
 * order.
 */
#include "charts/ScreenTraceMap.h"

#include <algorithm>

#include "signal/C2DTrace.h"

std::vector<std::unique_ptr<CScreenTrace>>::const_iterator CScreenTraceMap::find(const ZZTrace* trace) const {
    // A linear search by pointer identity. Add never stores a null trace, so a null key finds
    // nothing.
    return std::find_if(m_items.begin(), m_items.end(), [&](const auto& s) { return s->trace == trace; });
}

CScreenTrace* CScreenTraceMap::Lookup(const ZZTrace* trace) const {
    if (!trace) return nullptr;
    const auto it = find(trace);
    return it == m_items.end() ? nullptr : it->get();
}

CScreenTrace* CScreenTraceMap::Add(ZZTrace* trace) {
    if (!trace) return nullptr;
    // An existing entry is returned as it is, so a trace never gets a second screen trace.
    if (CScreenTrace* s = Lookup(trace)) return s;
    std::unique_ptr<CScreenTrace> made;
    if (auto* t2 = dynamic_cast<C2DTrace*>(trace))
        made = std::make_unique<C2DScreenTrace>(t2);
    else
        made = std::make_unique<CScreenTrace>(trace);
    m_items.push_back(std::move(made));
    return m_items.back().get();
}

bool CScreenTraceMap::Remove(const ZZTrace* trace) {
    if (!trace) return false;
    const auto it = find(trace);
    if (it == m_items.end()) return false;
    m_items.erase(it);
    return true;
}

bool CScreenTraceMap::MoveToFront(const ZZTrace* trace) {
    const auto it = find(trace);
    if (!trace || it == m_items.end()) return false;
    // Turns the const_iterator from find into a mutable iterator at the same offset, which
    // std::rotate needs.
    const auto at = m_items.begin() + (it - m_items.cbegin());
    // Rotating the range [begin, at+1) moves only that entry. For example, moving C in [A,B,C,D]
    // gives [C,A,B,D], and the others keep their order.
    std::rotate(m_items.begin(), at, at + 1);
    return true;
}

ZZTrace* CScreenTraceMap::Next(const ZZTrace* trace) const {
    const auto it = find(trace);
    if (!trace || it == m_items.end()) return nullptr;
    const auto next = std::next(it);
    // Past the last entry the walk goes back to the first. With a single entry, Next returns the
    // same trace.
    return (next == m_items.end() ? m_items.front() : *next)->trace;
}
