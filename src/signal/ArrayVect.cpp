/*
 * Instantiates C2DVect over Cubyte2Vect and registers CArrayVect for serialization at schema 1.
 */
#include "signal/ArrayVect.h"

#include "signal/ArrayVect2D_impl.h"

template class C2DVect<Cubyte2Vect>;

IMPLEMENT_SERIAL(CArrayVect, Cubyte2Vect, 1)
