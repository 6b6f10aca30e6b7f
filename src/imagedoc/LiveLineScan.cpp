/*
 * Holds the program's single pointer to the live line-scan document, null at start.
 */
#include "imagedoc/LiveLineScan.h"

ILiveLineScan* theLinescanDoc = nullptr;
