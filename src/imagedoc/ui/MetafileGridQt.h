#pragma once
// Plays a metafile grid picture with a QPainter.

#include "imagedoc/MetafileGrid.h"

class QPainter;

// Draws every shape of the grid mapped from its frame into target (painter coordinates).
void drawMetafileGrid(QPainter& painter, const MetafileGrid& grid, const CRect& target);
