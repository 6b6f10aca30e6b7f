/*
 * Instantiates C2DVect over CdoubleVect and registers Cdouble2DVect, derived from CdoubleVect,
 * schema 1.
 */
#include "signal/Cdouble2DVect.h"

#include "signal/ArrayVect2D_impl.h"

template class C2DVect<CdoubleVect>;

IMPLEMENT_SERIAL(Cdouble2DVect, CdoubleVect, 1)
