/*
 * Instantiates C2DVect over Cubyte1Vect and registers CArrayVect1 for serialization at schema 1.
 */
#include "signal/ArrayVect1.h"

#include "signal/ArrayVect2D_impl.h"

template class C2DVect<Cubyte1Vect>;

IMPLEMENT_SERIAL(CArrayVect1, Cubyte1Vect, 1)
