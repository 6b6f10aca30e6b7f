#pragma once
// The line-scan block of a ".zzl" file, after the chart file: version, the slope segments
// and the calculation settings, all little-endian 32-bit integers (booleans as 0/1) and
// doubles. Older versions hold fewer fields; a field a file does not hold keeps what the
// block held before the read (the settings). kLineScanBlockVersion is written; a new field
// goes after the last and raises it by one. The fields by version:
// 5 lineWidth; 6 coeflimit, gap, noofpoints, cbvmethod, filter, hipass, use2D, smoothing,
// lineDistance; 7 sampleperiod, useinterlace; 8 zeropeak; 9 houghdifthreshold;
// 10 houghpeakwindow, correlpeakwindow, houghmin, houghthreshold, houghlowpass;
// 11 correlthreshold, houghtol, correltol.

#include <cstdint>
#include <vector>

#include "linescan/LineScanSettings.h"
#include "linescan/SlopeSegments.h"

class CArchive;

constexpr int32_t kLineScanBlockVersion = 11;

struct LineScanBlock {
    int32_t version = kLineScanBlockVersion;
    std::vector<SlopeSegment> segments;
    int32_t lineWidth = 1; // >= 5
    // From version 6 on (the order written is above); dohough, correl2velo and the two
    // chart switches are not in the file and pass through a read as they were.
    LineScanSettings settings;
    double lineDistance = 1.0; // >= 6
    int32_t sampleperiod = 1;  // >= 7

    bool operator==(const LineScanBlock&) const = default;
};

// Reads the block over `block` (its values stay where the file's version holds none). A
// segment count above 1000 whose segments are all in the file is skipped (no segments,
// logged); a negative count or one whose segments the file does not hold, and a file
// that ends inside the block, raise CArchiveException. Counts, widths and periods below 1
// are taken as 1, so that nothing later divides by them.
void readLineScanBlock(CArchive& ar, LineScanBlock& block);
// Writes kLineScanBlockVersion with the given segments.
void writeLineScanBlock(CArchive& ar, const LineScanBlock& block);
