#pragma once
// The ordered traces of a chart. Holds ZZTrace pointers (of any trace class)
// and owns none of them: the chart document deletes its traces. Stored as a
// CObArray is.

#include <string>

#include "platform/framework/Collections.h"

class ZZTrace;

class CTraceArray : public CObArray {
    DECLARE_SERIAL(CTraceArray)
public:
    CTraceArray() = default;
    ~CTraceArray() override = default; // leaves the traces alone

    // Slot of the first element equal to the pointer; -1 when absent.
    int32_t IndexOf(const ZZTrace* trace) const;
    // The first trace with exactly this name (case-sensitive); null when none.
    // Null slots, and objects that are not traces (a damaged file may hold any
    // class), are skipped.
    ZZTrace* FindByName(const std::string& name) const;
};
