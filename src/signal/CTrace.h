#pragma once
// The older class name of ZZTrace, still found in stored documents: the same
// record under the runtime class "CTrace". Only loading creates one.

#include "signal/ZZTrace.h"

class CTrace : public ZZTrace {
    DECLARE_SERIAL(CTrace)
};
