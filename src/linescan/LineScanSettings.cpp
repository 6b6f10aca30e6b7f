#include "linescan/LineScanSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/profile/SettingsRegistry.h"

namespace {

using R = SettingRule;
constexpr SettingEntry<LineScanSettings> kRows[] = {
    {"correlation", "coeflimit", &LineScanSettings::coeflimit, R::thousandths},
    {"correlation", "gap", &LineScanSettings::gap},
    {"correlation", "noofpoints", &LineScanSettings::noofpoints},
    {"linescan", "cbvmethod", &LineScanSettings::cbvmethod},
    {"correlation", "filter", &LineScanSettings::filter},
    {"correlation", "hipass", &LineScanSettings::hipass},
    {"correlation", "smoothing", &LineScanSettings::smoothing},
    {"correlation", "2D", &LineScanSettings::use2D},
    {"linescan", "useinterlace", &LineScanSettings::useinterlace},
    {"correlation", "zeropeak", &LineScanSettings::zeropeak},
    {"linescan", "houghdifthreshold", &LineScanSettings::houghdifthreshold},
    {"linescan", "dohough", &LineScanSettings::dohough},
    {"correlation", "correl2velo", &LineScanSettings::correl2velo},
    {"linescan", "houghpeakwindow", &LineScanSettings::houghpeakwindow},
    {"correlation", "correlpeakwindow", &LineScanSettings::correlpeakwindow},
    {"linescan", "houghmin", &LineScanSettings::houghmin},
    {"linescan", "houghthreshold", &LineScanSettings::houghthreshold, R::readAsDouble},
    {"linescan", "houghlowpass", &LineScanSettings::houghlowpass},
    {"linescan", "showcbvcorrel", &LineScanSettings::showcbvcorrel},
    {"linescan", "showcbvvcoef", &LineScanSettings::showcbvvcoef},
    {"linescan", "correlthreshold", &LineScanSettings::correlthreshold, R::readAsDouble},
    {"linescan", "houghtol", &LineScanSettings::houghtol, R::readAsDouble},
    {"linescan", "correltol", &LineScanSettings::correltol, R::readAsDouble},
};

} // namespace

double usableSmoothing(double smoothing) {
    return std::isnan(smoothing) ? LineScanSettings{}.smoothing : std::clamp(smoothing, 0.0, 1.0);
}

int32_t usableTwoLinePoints(int32_t points) {
    return std::clamp(points, 1, linescan::kMaxTwoLinePoints);
}

int32_t usablePeakWindow(int32_t rows) {
    return std::clamp(rows, 1, kMaxPeakWindow);
}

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

HoughParams lineScanHoughParams(const LineScanSettings& s, double thetaMin) {
    HoughParams p;
    p.houghdifthreshold = s.houghdifthreshold;
    p.houghthreshold = s.houghthreshold;
    p.houghtol = s.houghtol;
    p.houghlowpass = s.houghlowpass;
    p.thetaMin = thetaMin;
    return p;
}

SettingsTable<LineScanSettings> lineScanSettingsTable() {
    return kRows;
}

namespace {
const SettingsRegistrar kRegistered("lineScanSettingsTable", lineScanSettingsTable);
} // namespace
