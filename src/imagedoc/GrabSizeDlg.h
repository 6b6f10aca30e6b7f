#pragma once
// Dialog 8039 "Grab Image Size": the user grab size in image pixels or in calibrated
// units. Choosing the other units converts both values at once with the document's
// calibration; OK hands the size in pixels to the driver.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"

class CGrabSizeDlg : public DialogData {
public:
    enum { IDD = 8039 };
    enum Units : int { pixels = 0, calibrated = 1 };
    static constexpr int32_t kMaxPixels = 65535;

    // The driver's user grab size; calibrated units unless the pixel size is fixed.
    CGrabSizeDlg(int32_t width, int32_t height, int32_t fixedPixelSize, int32_t fullSize, double magx,
                 double magy);

    double m_width = 0.0;  // edit 4198 "width"
    double m_height = 0.0; // edit 4197 "Height"
    int m_units = pixels;  // radio 4291 "pixels" / 4292 "calibrated"
    int m_fullImage = 0;   // check 4196 "grab full image (ignore settings below)"

    // A units button: the two values in the new units.
    void SetUnits(int units);
    // The size in whole pixels (valid values only).
    int32_t PixelWidth() const;
    int32_t PixelHeight() const;

    std::optional<std::string> validate() const override;

private:
    double m_magx;
    double m_magy;
};
