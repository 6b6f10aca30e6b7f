#pragma once
// Sample points of the movement-correction block match. The image only holds and
// releases the table; movement correction fills it.

#include <vector>

#include "platform/framework/Geometry.h"

class CRandomPointTable {
public:
    std::vector<CPoint> points;
};
