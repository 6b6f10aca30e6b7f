/*
 * Emits CTypedVect<uint32_t>'s members here and Cubyte4Vect's serial registration.
 */
#include "signal/Cubyte4Vect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<uint32_t>;

IMPLEMENT_SERIAL(Cubyte4Vect, CdataVect, 1)
