#pragma once
// The older class name of C2DTrace, still found in stored documents. Only
// loading creates one.

#include "signal/C2DTrace.h"

class CDopTrace : public C2DTrace {
    DECLARE_SERIAL(CDopTrace)
};
