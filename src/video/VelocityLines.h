#pragma once
// Velocity per line through the live line-scan document. Calculate CBV hands each line's
// band of recorded pixels to the scan as its image and lets the scan recalculate it; the
// video view plays the sequence into the scan line by line. Either way the scan's velocity
// record is what a line's row takes: these read it.

#include <string>

#include "video/VideoMeasure.h"
#include "video/VideoTools.h"

class CResultRecord;
class CView;
class ZlineScanDoc;

// The velocity a scan's record gives (mean of the accepted rows, share accepted, mean
// correlation): not measured when no row was accepted (no slope segment with Hough).
LineVelocity lineVelocityOf(const CResultRecord& record);
// The same record as the result prompt shows it: the range is the lowest to the highest
// accepted velocity.
VelocityReading velocityReadingOf(const CResultRecord& record);

// A band of recorded frames given to the scan: one row a frame.
struct RecordedScan {
    CView* view = nullptr;      // the video's view, the scan's owner
    double frameSeconds = 0.0;  // 1 / fps
    double unitsPerPoint = 1.0; // calibrated length of a point along the line
    std::string units;          // the calibration's unit name
    std::string name;           // the scan's name: "<title> line<k>"
};
// The band becomes the scan (its traces rebuilt to its rows and points), is recalculated and
// its velocity record read into record. False, record untouched, when the scan refuses it
// (another view owns it, the two-line method, a band it cannot hold).
bool scanRecordedBand(ZlineScanDoc& scan, const LineScanBand& band, const RecordedScan& p,
                      CResultRecord& record);
