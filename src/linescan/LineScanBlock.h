#pragma once
// The line-scan block of a ".zzl" file, after the chart file: version, the slope segments
// and the calculation settings, all little-endian 32-bit integers (booleans as 0/1) and
// doubles. Older versions hold fewer fields; a field a file does not hold keeps what the
// block held before the read (the settings). Version 11 is written.

#include <cstdint>
#include <vector>

#include "linescan/SlopeSegments.h"

class CArchive;

struct LineScanBlock {
    int32_t version = 11;
    std::vector<SlopeSegment> segments;
    int32_t lineWidth = 1;          // >= 5
    double coeflimit = 0.2;         // >= 6, a fraction
    int32_t gap = 1;                // >= 6
    int32_t noofpoints = 10;        // >= 6
    int32_t cbvmethod = 0;          // >= 6
    int32_t filter = 4;             // >= 6
    bool hipass = true;             // >= 6
    bool use2D = false;             // >= 6
    double smoothing = 0.05;        // >= 6
    double lineDistance = 1.0;      // >= 6
    int32_t sampleperiod = 1;       // >= 7
    bool useinterlace = false;      // >= 7
    bool zeropeak = false;          // >= 8
    double houghdifthreshold = 0.7; // >= 9
    int32_t houghpeakwindow = 0;    // >= 10
    int32_t correlpeakwindow = 15;  // >= 10
    double houghmin = 50.0;         // >= 10
    int32_t houghthreshold = 60;    // >= 10
    int32_t houghlowpass = 3;       // >= 10
    int32_t correlthreshold = 15;   // >= 11
    int32_t houghtol = 15;          // >= 11
    int32_t correltol = 10;         // >= 11

    bool operator==(const LineScanBlock&) const = default;
};

// Reads the block over `block` (its values stay where the file's version holds none). A
// segment count above 1000 whose segments are all in the file is skipped (no segments,
// logged); a negative count or one whose segments the file does not hold, and a file
// that ends inside the block, raise CArchiveException. Counts, widths and periods below 1
// are taken as 1, so that nothing later divides by them.
void readLineScanBlock(CArchive& ar, LineScanBlock& block);
// Writes version 11 with the given segments.
void writeLineScanBlock(CArchive& ar, const LineScanBlock& block);
