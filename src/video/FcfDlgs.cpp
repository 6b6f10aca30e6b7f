/*
 * Checks the two FCF dialogs' fields, returning a message to show or nothing when all pass, and
 * lowers the spectrum dialog's high cut-off when the FFT points shrink below it.
 */
#include "video/FcfDlgs.h"

#include <cmath>

#include "signal/Fft.h"

namespace {

std::string intRange(int32_t lo, int32_t hi) {
    return "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".";
}

} // namespace

std::optional<std::string> CFcfParametersDlg::validate() const {
    if (!std::isfinite(m_threshold) || !std::isfinite(m_gain)) return "Please enter a number.";
    return std::nullopt;
}

std::optional<std::string> CFcfSpectrumDlg::validate() const {
    if (m_points < kMinPoints || m_points > kMaxPoints) return intRange(kMinPoints, kMaxPoints);
    // The label asks for a power of 4: the transform takes no other size.
    if (CFft::SizeToLog4(m_points) <= 0) return "Please enter a power of 4: 4, 16, 64 or 256.";
    if (!(m_threshold >= kMinThreshold && m_threshold <= kMaxThreshold))
        return "Please enter a number between 0 and 10.";
    // Each cut-off is checked on its own against 1 to 256.
    if (m_lowCutoff < kMinBin || m_lowCutoff > kMaxBin) return intRange(kMinBin, kMaxBin);
    if (m_highCutoff < kMinBin || m_highCutoff > kMaxBin) return intRange(kMinBin, kMaxBin);
    return std::nullopt;
}

bool CFcfSpectrumDlg::pointsChanged() {
    // For example, with points 16 and high cut-off 32, the cut-off becomes 16 and true comes back;
    // a cut-off of 16 or less stays as it is.
    if (m_highCutoff <= m_points) return false;
    m_highCutoff = m_points;
    return true;
}
