/*
 * Instantiates CTypedVect for float and registers CfloatVect as serialisable, schema 1.
 */
#include "signal/CfloatVect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<float>;

IMPLEMENT_SERIAL(CfloatVect, CdataVect, 1)
