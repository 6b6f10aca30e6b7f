#pragma once
// Every member definition of CTypedVect, for the files that instantiate it
// (one element class each).

#include "signal/CTypedVect_access.h"
#include "signal/CTypedVect_correlogram.h"
#include "signal/CTypedVect_peaks.h"
#include "signal/CTypedVect_stats.h"
#include "signal/CTypedVect_views.h"
