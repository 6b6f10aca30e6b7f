#pragma once
// The calculation settings of a line-scan document, held whole by the document: read from
// the sections "correlation" and "linescan" when it is made or opened, edited as a copy by
// the CBV calculation parameters dialog, stored in the ".zzl" block. The booleans are
// stored as 0/1; the correlation limit is a fraction, kept in the settings file x1000 as a
// whole number.

#include "imagecore/LineScanHough.h"
#include "platform/profile/SettingsTable.h"
#include "signal/LineScanCorrelation.h"

struct LineScanSettings {
    double coeflimit = 0.2;
    int gap = 1;
    int noofpoints = 10;
    int cbvmethod = 0;
    int filter = 4;
    bool hipass = true;
    double smoothing = 0.05;
    bool use2D = false;
    bool useinterlace = false;
    bool zeropeak = false;
    double houghdifthreshold = 0.7;
    bool dohough = false;
    bool correl2velo = false;
    int houghpeakwindow = 0;
    int correlpeakwindow = 15;
    double houghmin = 50.0;
    int houghthreshold = 60;
    int houghlowpass = 3;
    bool showcbvcorrel = false;
    bool showcbvvcoef = true;
    int correlthreshold = 15;
    int houghtol = 15;
    int correltol = 10;

    bool operator==(const LineScanSettings&) const = default;
};
SettingsTable<LineScanSettings> lineScanSettingsTable();
// The rows stored when the CBV calculation parameters are taken (a part of the table, see
// saveSettingGroup): the dialog's values, with the method, the two lines' points and the
// Hough low pass beside them; the interlace, the Hough peak window, the chart switches and
// the correlation threshold and tolerance stay out.
enum LineScanSettingGroup : SettingGroups { kCbvParameterRows = 1 };

// The part of the settings the correlation and Hough passes take, with the scan's
// geometry beside it: the band's samples per point and the two lines' distance, and the
// Hough accumulator's first angle.
LineScanCorrelationParams lineScanCorrelationParams(const LineScanSettings& s, int32_t lineWidth,
                                                    double lineDistance);
HoughParams lineScanHoughParams(const LineScanSettings& s, double thetaMin);

// What the passes can work with, whatever a settings file or a saved scan holds: the
// background's weight 0..1 (above 1 the running background doubles every row; not a
// number gives the default) and a peak window of 1..kMaxPeakWindow rows.
constexpr int32_t kMaxPeakWindow = 10000;
double usableSmoothing(double smoothing);
// The two lines' correlation window, 1..kMaxTwoLinePoints samples.
int32_t usableTwoLinePoints(int32_t points);
int32_t usablePeakWindow(int32_t rows);
