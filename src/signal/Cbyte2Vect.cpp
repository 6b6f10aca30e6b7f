/*
 * Instantiates CTypedVect for int16_t and registers Cbyte2Vect as serialisable, schema 1.
 */
#include "signal/Cbyte2Vect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<int16_t>;

IMPLEMENT_SERIAL(Cbyte2Vect, CdataVect, 1)
