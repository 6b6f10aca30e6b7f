/*
 * Defines the program-wide int useDustMask, which starts at zero.
 */
#include "shell/Neighbours.h"

int useDustMask = 0;
