/*
 * Scans one row of a bar-pattern image and files the result as a CSV line. scanBars takes the
 * row's mean and minimum and sets the threshold at half their difference. It then walks
 * alternating bright and dark runs, counting bars and their contrast. CalibrationCheck checks the
 * row, formats the line in the classic locale and appends it to autocal.csv, writing the header
 * first for a new file.
 */
#include "imagedoc/CalibrationCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <locale>
#include <sstream>

#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

namespace {

constexpr int32_t kMaxBars = 256;
constexpr const char* kHeader =
    "file,device,y,av,min,threshold,length,nlefts,left,right,maxcontrast%,mincontrast%,"
    "captured,now";

} // namespace

BarScan scanBars(const uint8_t* row, int32_t width) {
    BarScan s;
    // A null or empty row returns the defaults: no bars and minimum 255.
    if (row == nullptr || width <= 0) return s;
    int64_t sum = 0;
    for (int32_t x = 0; x < width; ++x) {
        sum += row[x];
        s.minimum = std::min<int32_t>(s.minimum, row[x]);
    }
    // Example: the row 200,10,5,200 gives sum 415, average 103, minimum 5 and threshold int(98 x
    // 0.5) = 49.
    s.average = int32_t(sum / width);
    s.threshold = int32_t((s.average - s.minimum) * 0.5);

    int32_t x = 0;
    // In that example the bright run reads 200 and stops at 10, leaving x at 2, left and right at
    // 2 and one bar. The dark run reads 5, ends at 200 and gives 5 x 100 / 200 = 2.5 %. A pixel
    // equal to the threshold ends either kind of run.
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
        // A row that ends inside a bright run adds no bar.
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
        // Guarded by peak > 0 above, so there is no division by zero.
        const double percent = trough * 100.0 / peak;
        s.smallestPercent = std::min(s.smallestPercent, percent);
        s.largestPercent = std::max(s.largestPercent, percent);
    }
    return s;
}

std::string CalibrationCheck::logPath() const {
    std::string dir = m_parameters.logFolder;
    // With no folder set, the log goes to the working directory.
    if (dir.empty()) return "autocal.csv";
    // A separator is added unless the folder already ends in either slash.
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + "autocal.csv";
}

std::optional<BarScan> CalibrationCheck::scan(const CZZimage& image, int32_t y) const {
    // Checked before row(y) is read, so no row outside the image is touched.
    if (y < 0 || y >= image.height()) {
        LogPrintf("calibration check: row %i is outside the image (0-%i)\n", y, image.height() - 1);
        return std::nullopt;
    }
    return scanBars(image.row(y), image.width());
}

std::string CalibrationCheck::logLine(const BarScan& s, int32_t y, int64_t now) const {
    std::ostringstream line;
    // The classic locale keeps '.' as the decimal point and adds no digit grouping, either of
    // which would split or change the CSV fields.
    line.imbue(std::locale::classic());
    line << m_parameters.imagePath << ',' << m_parameters.source << ',' << y << ',' << double(s.average)
         << ',' << s.minimum << ',' << s.threshold << ',' << (s.right - s.left) << ',' << s.bars << ','
         << s.left << ',' << s.right << ',' << s.smallestPercent << ',' << s.largestPercent << ','
         << m_parameters.captureTime << ',' << now;
    return line.str();
}

bool CalibrationCheck::appendToLog(const std::string& line) const {
    const std::string path = logPath();
    struct stat st {};
    // A failing stat counts as a new file, so the header goes in before the first line.
    const bool isNew = ::stat(path.c_str(), &st) != 0;
    FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) {
        LogPrintf("calibration check: %s could not be opened\n", path.c_str());
        return false;
    }
    if (isNew) std::fprintf(f, "%s\n", kHeader);
    std::fprintf(f, "%s\n", line.c_str());
    // fclose flushes the buffered text, so its failure reports a write that did not complete.
    if (std::fclose(f) == 0) return true;
    LogPrintf("calibration check: %s could not be written\n", path.c_str());
    return false;
}
