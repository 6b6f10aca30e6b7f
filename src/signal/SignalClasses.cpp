/*
 * Collects the signal model's stored classes into one fixed table that SignalClasses hands out and
 * RegisterSignalClasses checks. Each RUNTIME_CLASS reference ties this file to that class's
 * record.
 */
#include "signal/SignalClasses.h"

#include "platform/base/Log.h"
#include "platform/framework/Object.h"
#include "signal/ArrayVect.h"
#include "signal/ArrayVect1.h"
#include "signal/C2DTrace.h"
#include "signal/CDopTrace.h"
#include "signal/CTrace.h"
#include "signal/CTraceArray.h"
#include "signal/Cbyte1Vect.h"
#include "signal/Cbyte2Vect.h"
#include "signal/Cbyte4Vect.h"
#include "signal/Cdouble2DVect.h"
#include "signal/CdoubleVect.h"
#include "signal/CfloatVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/Cubyte4Vect.h"
#include "signal/ZZTrace.h"

namespace {

const CRuntimeClass* const kClasses[] = {
    RUNTIME_CLASS(Cbyte1Vect),  RUNTIME_CLASS(Cubyte1Vect),   RUNTIME_CLASS(Cbyte2Vect),
    RUNTIME_CLASS(Cubyte2Vect), RUNTIME_CLASS(Cbyte4Vect),    RUNTIME_CLASS(Cubyte4Vect),
    RUNTIME_CLASS(CfloatVect),  RUNTIME_CLASS(CdoubleVect),   RUNTIME_CLASS(ZZTrace),
    RUNTIME_CLASS(CTrace),      RUNTIME_CLASS(CTraceArray),   RUNTIME_CLASS(CArrayVect),
    RUNTIME_CLASS(CArrayVect1), RUNTIME_CLASS(Cdouble2DVect), RUNTIME_CLASS(C2DTrace),
    RUNTIME_CLASS(CDopTrace),
};

} // namespace

std::span<const CRuntimeClass* const> SignalClasses() {
    // The static array converts to a span over all 16 entries and stays valid for the program's
    // lifetime.
    return kClasses;
}

void RegisterSignalClasses() {
    for (const CRuntimeClass* cls : kClasses) {
        // A lookup by the class's own name that yields any other record is only logged; nothing is
        // re-registered or stopped.
        if (CRuntimeClass::find(cls->m_lpszClassName) != cls)
            LogPrintf("runtime class %s is registered by another class\n", cls->m_lpszClassName);
    }
}
