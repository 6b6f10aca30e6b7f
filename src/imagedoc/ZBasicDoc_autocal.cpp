// The calibration check on an image of a bar pattern: the dark bars along one row, the
// span from the first to the last, the contrast of the bars, logged to "autocal.csv".

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>

#include "imagecore/ZZimage.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "shell/Settings.h"

namespace {

constexpr int32_t kMaxBars = 256;
constexpr const char* kHeader =
    "file,device,y,av,min,threshold,length,nlefts,left,right,maxcontrast%,mincontrast%,"
    "captured,now";

// The log in the recording folder; in the working folder while none is set.
std::string calibrationLogPath() {
    std::string dir = theRecordSettings.recorddir;
    if (dir.empty()) return "autocal.csv";
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + "autocal.csv";
}

} // namespace

BarScan scanBars(const uint8_t* row, int32_t width) {
    BarScan s;
    if (row == nullptr || width <= 0) return s;
    int64_t sum = 0;
    for (int32_t x = 0; x < width; ++x) {
        sum += row[x];
        s.minimum = std::min<int32_t>(s.minimum, row[x]);
    }
    s.average = int32_t(sum / width);
    s.threshold = int32_t((s.average - s.minimum) * 0.5);

    int32_t x = 0;
    while (x < width && s.bars < kMaxBars) {
        // The bright run: its last pixel is the first at or below the threshold.
        int32_t peak = 0;
        bool dark = false;
        while (x < width) {
            const int32_t v = row[x++];
            if (v > s.threshold) {
                peak = std::max(peak, v);
            } else {
                dark = true;
                break;
            }
        }
        if (!dark) break;
        if (s.bars == 0) s.left = x;
        s.right = x;
        ++s.bars;
        // The dark run ends at the first pixel at or above the threshold.
        int32_t trough = 255;
        bool ended = false;
        while (x < width) {
            const int32_t v = row[x++];
            if (v < s.threshold) {
                trough = std::min(trough, v);
            } else {
                ended = true;
                break;
            }
        }
        // A bar still dark at the row's end, or one with no bright pixel before it, has no contrast.
        if (!ended || peak == 0) continue;
        const double percent = trough * 100.0 / peak;
        s.smallestPercent = std::min(s.smallestPercent, percent);
        s.largestPercent = std::max(s.largestPercent, percent);
    }
    return s;
}

bool ZBasicDoc::AutoCalibrationCheck(int32_t y) {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) return false;
    if (y < 0 || y >= image->height()) {
        LogPrintf("calibration check: row %i is outside the image (0-%i)\n", y, image->height() - 1);
        ui().MessageBox("The calibration check needs a row inside the image.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const BarScan s = scanBars(image->row(y), image->width());

    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << m_imagePath << ',' << m_captureSource << ',' << y << ',' << double(s.average) << ',' << s.minimum
         << ',' << s.threshold << ',' << (s.right - s.left) << ',' << s.bars << ',' << s.left << ','
         << s.right << ',' << s.smallestPercent << ',' << s.largestPercent << ',' << m_captureTime << ','
         << int64_t(std::time(nullptr));

    const std::string path = calibrationLogPath();
    struct stat st {};
    const bool isNew = ::stat(path.c_str(), &st) != 0;
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        if (isNew) std::fprintf(f, "%s\n", kHeader);
        std::fprintf(f, "%s\n", line.str().c_str());
        if (std::fclose(f) != 0) LogPrintf("calibration check: %s could not be written\n", path.c_str());
    } else {
        LogPrintf("calibration check: %s could not be opened\n", path.c_str());
    }

    const int32_t index = AddDimension(CPoint(s.left, y), 1);
    const CPoint end(s.right, y);
    AddDimensionPoint(index, &end);
    m_notes += line.str() + "\r\n";
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    OnEditNotes();
    return true;
}
