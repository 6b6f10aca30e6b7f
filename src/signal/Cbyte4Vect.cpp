/*
 * Instantiates CTypedVect for int32_t and registers Cbyte4Vect as serialisable, schema 1.
 */
#include "signal/Cbyte4Vect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<int32_t>;

IMPLEMENT_SERIAL(Cbyte4Vect, CdataVect, 1)
