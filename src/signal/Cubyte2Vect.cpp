/*
 * Emits CTypedVect<uint16_t>'s members here and Cubyte2Vect's serial registration.
 */
#include "signal/Cubyte2Vect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<uint16_t>;

IMPLEMENT_SERIAL(Cubyte2Vect, CdataVect, 1)
