#pragma once
// The rows of a velocity trace as the verdicts of LineScanResults*.cpp read them.

#include <cstdint>
#include <span>
#include <vector>

class ZZTrace;

namespace scanrows {

// The accepted velocities of [first, last) of cbv in ring order (first = last: the whole
// ring), and how many rows that range holds; rows set aside (non-zero) are left out.
std::vector<double> acceptedRows(const ZZTrace& cbv, int first, int last, uint32_t* visited,
                                 std::span<const uint8_t> setAside = {});
// The value a fraction q of v lies below (v is reordered).
double quantile(std::vector<double>& v, double q);
// Rows that agree on a velocity (kRowsAgree).
bool rowsAgree(std::vector<double> v);

} // namespace scanrows
