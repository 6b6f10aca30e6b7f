/*
 * Maps each line-scan setting to its section and key in the settings file, and narrows raw values
 * to the ranges the correlation and Hough passes can use. ReadSettings loads every row of the
 * table. WriteCbvParameterSettings writes only the rows tagged kCbvParameterRows. The two params
 * builders copy the relevant fields and add geometry supplied by the caller. The table is
 * registered by name as soon as the program starts, so the settings registry can find it.
 */
#include "linescan/LineScanSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/profile/SettingsRegistry.h"

namespace {

using R = SettingRule;
// Each row binds a member pointer to its section and key. The group tag lets saveSettingGroup pick
// out the dialog's rows. Rows without the tag are still read, but only an explicit save writes
// them back, as OnUseInterlace does with its single row.
constexpr SettingEntry<LineScanSettings> kRows[] = {
    {"correlation", "coeflimit", &LineScanSettings::coeflimit, R::thousandths, kCbvParameterRows},
    {"correlation", "gap", &LineScanSettings::gap, kCbvParameterRows},
    {"correlation", "noofpoints", &LineScanSettings::noofpoints, kCbvParameterRows},
    {"linescan", "cbvmethod", &LineScanSettings::cbvmethod, kCbvParameterRows},
    {"correlation", "filter", &LineScanSettings::filter, kCbvParameterRows},
    {"correlation", "hipass", &LineScanSettings::hipass, kCbvParameterRows},
    {"correlation", "smoothing", &LineScanSettings::smoothing, kCbvParameterRows},
    {"correlation", "2D", &LineScanSettings::use2D, kCbvParameterRows},
    {"linescan", "useinterlace", &LineScanSettings::useinterlace},
    {"correlation", "zeropeak", &LineScanSettings::zeropeak, kCbvParameterRows},
    {"linescan", "houghdifthreshold", &LineScanSettings::houghdifthreshold, kCbvParameterRows},
    {"linescan", "dohough", &LineScanSettings::dohough, kCbvParameterRows},
    {"correlation", "correl2velo", &LineScanSettings::correl2velo, kCbvParameterRows},
    {"linescan", "houghpeakwindow", &LineScanSettings::houghpeakwindow},
    {"correlation", "correlpeakwindow", &LineScanSettings::correlpeakwindow, kCbvParameterRows},
    {"linescan", "houghmin", &LineScanSettings::houghmin, kCbvParameterRows},
    {"linescan", "houghthreshold", &LineScanSettings::houghthreshold, R::readAsDouble, kCbvParameterRows},
    {"linescan", "houghlowpass", &LineScanSettings::houghlowpass, kCbvParameterRows},
    {"linescan", "showcbvcorrel", &LineScanSettings::showcbvcorrel},
    {"linescan", "showcbvvcoef", &LineScanSettings::showcbvvcoef},
    {"linescan", "correlthreshold", &LineScanSettings::correlthreshold, R::readAsDouble},
    {"linescan", "houghtol", &LineScanSettings::houghtol, R::readAsDouble, kCbvParameterRows},
    {"linescan", "correltol", &LineScanSettings::correltol, R::readAsDouble},
};

} // namespace

// NaN fails every comparison, so std::clamp would pass it through unchanged; it is replaced by the
// struct's default of 0.05 instead. Other values are clamped, so 1.7 gives 1.0 and -0.2 gives 0.0.
double usableSmoothing(double smoothing) {
    return std::isnan(smoothing) ? LineScanSettings{}.smoothing : std::clamp(smoothing, 0.0, 1.0);
}

// A count of 0 or a negative count becomes 1, and one above linescan::kMaxTwoLinePoints becomes
// that limit; ReadSettings logs such a change.
int32_t usableTwoLinePoints(int32_t points) {
    return std::clamp(points, 1, linescan::kMaxTwoLinePoints);
}

// A window of 0 becomes 1, and 20000 becomes kMaxPeakWindow (10000).
int32_t usablePeakWindow(int32_t rows) {
    return std::clamp(rows, 1, kMaxPeakWindow);
}

// Copies the correlation fields one by one. lineWidth and lineDistance come from the caller, not
// from the settings.
LineScanCorrelationParams lineScanCorrelationParams(const LineScanSettings& s, int32_t lineWidth,
                                                    double lineDistance) {
    LineScanCorrelationParams p;
    p.cbvmethod = s.cbvmethod;
    p.lineWidth = lineWidth;
    p.hipass = s.hipass;
    p.use2D = s.use2D;
    p.smoothing = s.smoothing;
    p.filter = s.filter;
    p.coeflimit = s.coeflimit;
    p.gap = s.gap;
    p.noofpoints = s.noofpoints;
    p.lineDistance = lineDistance;
    p.zeropeak = s.zeropeak;
    return p;
}

// Only four Hough values are carried over: houghmin and houghpeakwindow stay behind, and thetaMin
// comes from the caller.
HoughParams lineScanHoughParams(const LineScanSettings& s, double thetaMin) {
    HoughParams p;
    p.houghdifthreshold = s.houghdifthreshold;
    p.houghthreshold = s.houghthreshold;
    p.houghtol = s.houghtol;
    p.houghlowpass = s.houghlowpass;
    p.thetaMin = thetaMin;
    return p;
}

// The rows are static, so the returned table stays valid after the call.
SettingsTable<LineScanSettings> lineScanSettingsTable() {
    return kRows;
}

namespace {
// As a namespace-scope constant, its constructor runs during static initialisation and hands the
// registry the name together with the table function.
const SettingsRegistrar kRegistered("lineScanSettingsTable", lineScanSettingsTable);
} // namespace
