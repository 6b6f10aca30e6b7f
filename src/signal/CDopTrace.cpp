/*
 * Registers CDopTrace under C2DTrace with schema 1, so stored records load.
 */
#include "signal/CDopTrace.h"

IMPLEMENT_SERIAL(CDopTrace, C2DTrace, 1)
