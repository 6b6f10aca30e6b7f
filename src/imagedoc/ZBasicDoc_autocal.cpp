// The calibration check of the image document on an image of a bar pattern: CalibrationCheck
// scans the row and logs it to "autocal.csv"; the document marks the span, notes the line
// and shows the notes.

#include <ctime>
#include <optional>
#include <string>

#include "imagecore/ZZimage.h"
#include "imagedoc/CalibrationCheck.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"

bool ZBasicDoc::AutoCalibrationCheck(int32_t y) {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) return false;
    const CalibrationCheck check(
        {userSettingsOf(*this).record.recorddir, m_imagePath, m_captureSource, m_captureTime});
    const std::optional<BarScan> bars = check.scan(*image, y);
    if (!bars) {
        ui().MessageBox("The calibration check needs a row inside the image.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Without two bars there is no span: a row of zeros in the log or the notes would read
    // as a check that was made.
    if (bars->bars < 2) {
        LogPrintf("calibration check of %s, row %d: no graticule (%d dark bars)\n", m_imagePath.c_str(),
                  int(y), int(bars->bars));
        ui().MessageBox("No graticule was found along row " + std::to_string(y) +
                            ": the calibration check needs at least two dark bars on a bright ground "
                            "there. Nothing was logged or noted.",
                        MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string line = check.logLine(*bars, y, int64_t(std::time(nullptr)));
    check.appendToLog(line);

    const int32_t index = AddDimension(CPoint(bars->left, y), CDimList::line);
    const CPoint end(bars->right, y);
    AddDimensionPoint(index, &end);
    m_notes += line + "\r\n";
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    OnEditNotes();
    return true;
}
