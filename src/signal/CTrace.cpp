/*
 * Registers CTrace under ZZTrace with schema 1, so stored records load.
 */
#include "signal/CTrace.h"

IMPLEMENT_SERIAL(CTrace, ZZTrace, 1)
