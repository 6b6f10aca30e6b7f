/*
 * Instantiates CTypedVect for int8_t and registers Cbyte1Vect as serialisable, schema 1.
 */
#include "signal/Cbyte1Vect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<int8_t>;

IMPLEMENT_SERIAL(Cbyte1Vect, CdataVect, 1)
