#pragma once
// Where the minima searches put their points: the dimension list implements it.

#include <cstdint>
#include <string>

#include "platform/framework/Geometry.h"

class CPointSink {
public:
    virtual ~CPointSink() = default;
    // A new item of the type (0: a counting point) at start; returns its index.
    virtual int32_t AddNew(CPoint start, int32_t type) = 0;
    virtual void SetLabel(int32_t index, const std::string& label) = 0;
};
