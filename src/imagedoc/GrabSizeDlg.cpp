/*
 * Holds the grab size dialog's width and height in pixels or in calibrated units, where calibrated
 * is pixels times magx or magy. It converts when the units change and goes back to whole pixels
 * when the size is read or checked. It starts in calibrated units when pixel size isn't fixed, but
 * only if both scales are finite and positive.
 */
#include "imagedoc/GrabSizeDlg.h"

#include <cmath>

namespace {

// A calibration that cannot convert leaves the values in pixels.
bool usableScale(double mag) {
    return std::isfinite(mag) && mag > 0.0;
}

int32_t wholePixels(double value, double mag, int units) {
    const double px = units == CGrabSizeDlg::calibrated ? value / mag : value;
    // Cut toward zero, so 99.9 gives 99.
    return int32_t(std::trunc(px));
}

} // namespace

CGrabSizeDlg::CGrabSizeDlg(int32_t width, int32_t height, int32_t fixedPixelSize, int32_t fullSize,
                           double magx, double magy)
    : m_width(width), m_height(height), m_fullImage(fullSize != 0 ? 1 : 0), m_magx(magx), m_magy(magy) {
    if (fixedPixelSize == 0) SetUnits(calibrated);
}

void CGrabSizeDlg::SetUnits(int units) {
    if (units == m_units || (units != pixels && units != calibrated)) return;
    // An unusable scale leaves the values and the units as they were.
    if (!usableScale(m_magx) || !usableScale(m_magy)) return;
    if (units == calibrated) {
        m_width *= m_magx;
        m_height *= m_magy;
    } else {
        m_width /= m_magx;
        m_height /= m_magy;
    }
    m_units = units;
}

int32_t CGrabSizeDlg::PixelWidth() const {
    return wholePixels(m_width, m_magx, m_units);
}

int32_t CGrabSizeDlg::PixelHeight() const {
    return wholePixels(m_height, m_magy, m_units);
}

std::optional<std::string> CGrabSizeDlg::validate() const {
    if (m_units == calibrated && (!usableScale(m_magx) || !usableScale(m_magy)))
        return "The calibration has no usable scale: give the size in pixels.";
    for (double v : {m_width, m_height}) {
        if (!std::isfinite(v)) return "Width and height must be numbers.";
    }
    const double w = m_units == calibrated ? m_width / m_magx : m_width;
    const double h = m_units == calibrated ? m_height / m_magy : m_height;
    // Checked before truncation: 0.5 fails, while kMaxPixels plus 0.5 passes and becomes
    // kMaxPixels.
    if (w < 1.0 || h < 1.0 || w >= kMaxPixels + 1.0 || h >= kMaxPixels + 1.0)
        return "Width and height must come to 1 to " + std::to_string(kMaxPixels) + " pixels.";
    return std::nullopt;
}
