/*
 * Instantiates CTypedVect for double and registers CdoubleVect as serialisable, schema 1.
 */
#include "signal/CdoubleVect.h"

#include "signal/CTypedVect_impl.h"

template class CTypedVect<double>;

IMPLEMENT_SERIAL(CdoubleVect, CdataVect, 1)
