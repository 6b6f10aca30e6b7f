/*
 * Emits CTypedVect<uint8_t>'s members here and Cubyte1Vect's serial registration.
 */
#include "signal/Cubyte1Vect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<uint8_t>;

IMPLEMENT_SERIAL(Cubyte1Vect, CdataVect, 1)
