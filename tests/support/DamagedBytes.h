#pragma once
// Damaged copies of a saved file, for the readers' damage tests: every cut short of the
// whole, and every byte flipped with each of the given masks. Each comes with what was
// done to it, for the test's trace.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, std::vector<uint8_t>>>
damagedCopies(const std::vector<uint8_t>& whole, std::initializer_list<uint8_t> flips,
              std::size_t keptCut = 0) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    // A cut at 0 (an empty file) and at keptCut (a form that may end there) are no damage.
    for (std::size_t n = 1; n < whole.size(); ++n)
        if (n != keptCut)
            out.emplace_back("cut at " + std::to_string(n),
                             std::vector<uint8_t>(whole.begin(), whole.begin() + n));
    for (std::size_t at = 0; at < whole.size(); ++at)
        for (uint8_t flip : flips) {
            std::vector<uint8_t> bytes = whole;
            bytes[at] ^= flip;
            out.emplace_back("byte " + std::to_string(at) + " ^ " + std::to_string(flip), std::move(bytes));
        }
    return out;
}
