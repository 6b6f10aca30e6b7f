/*
 * Reads and writes the line-scan block through CArchive. The read fills a copy of the block and
 * assigns it only at the end, so a thrown CArchiveException leaves the caller's block as it was.
 * Fields are read as far as the file's version holds them, and then clamped to usable ranges. The
 * write always puts out every field of kLineScanBlockVersion, in the order the read takes them.
 */
#include "linescan/LineScanBlock.h"

#include <algorithm>
#include <string>

#include "linescan/LineScanSettings.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"

namespace {

// Four doubles of 8 bytes each per segment; a count is checked against the bytes left with it.
constexpr uint64_t kSegmentBytes = 32;

int32_t readI32(CArchive& ar) {
    int32_t v;
    ar >> v;
    return v;
}
double readF64(CArchive& ar) {
    double v;
    ar >> v;
    return v;
}
bool readBool(CArchive& ar) {
    // Any non-zero 32-bit value reads as true.
    return readI32(ar) != 0;
}
void writeBool(CArchive& ar, bool b) {
    ar << int32_t(b ? 1 : 0);
}

} // namespace

void readLineScanBlock(CArchive& ar, LineScanBlock& b) {
    LineScanBlock in = b;
    in.version = readI32(ar);
    const int32_t n = readI32(ar);
    // The byte count is worked out in 64 bits so a large count cannot overflow: 2147483647
    // segments need about 68.7 billion bytes.
    const uint64_t bytes = n > 0 ? uint64_t(n) * kSegmentBytes : 0;
    if (n < 0 || bytes > ar.remaining()) {
        LogPrintf("linescan: %i slope segments cannot be read, %llu bytes left\n", n,
                  static_cast<unsigned long long>(ar.remaining()));
        // Reported as the damage it is: the file does not hold what it announces.
        throw CArchiveException(CArchiveException::endOfFile,
                                "a slope segment count of " + std::to_string(n) + " does not fit the file");
    }
    in.segments.clear();
    if (n > SlopeSegmentTable::kCapacity) {
        // More than this program ever writes: the segments are passed over, so that the
        // fields after them are read from their own bytes.
        LogPrintf("linescan: %i slope segments are more than %i, none kept\n", n,
                  SlopeSegmentTable::kCapacity);
        // Each skipped segment still consumes its 32 bytes as four doubles.
        for (int32_t i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k)
                (void)readF64(ar);
    } else {
        in.segments.resize(size_t(n));
        for (SlopeSegment& s : in.segments) {
            s.x1 = readF64(ar);
            s.y1 = readF64(ar);
            s.x2 = readF64(ar);
            s.y2 = readF64(ar);
        }
    }
    const int32_t v = in.version;
    // Each version adds fields after those of the one before; below version 5 nothing more is read
    // and the block's values stay.
    if (v >= 5) in.lineWidth = readI32(ar);
    if (v >= 6) {
        in.settings.coeflimit = readF64(ar);
        in.settings.gap = readI32(ar);
        in.settings.noofpoints = readI32(ar);
        in.settings.cbvmethod = readI32(ar);
        in.settings.filter = readI32(ar);
        in.settings.hipass = readBool(ar);
        in.settings.use2D = readBool(ar);
        in.settings.smoothing = readF64(ar);
        in.lineDistance = readF64(ar);
    }
    if (v >= 7) {
        in.sampleperiod = readI32(ar);
        in.settings.useinterlace = readBool(ar);
    }
    if (v >= 8) in.settings.zeropeak = readBool(ar);
    if (v >= 9) in.settings.houghdifthreshold = readF64(ar);
    if (v >= 10) {
        in.settings.houghpeakwindow = readI32(ar);
        in.settings.correlpeakwindow = readI32(ar);
        in.settings.houghmin = readF64(ar);
        in.settings.houghthreshold = readI32(ar);
        in.settings.houghlowpass = readI32(ar);
    }
    if (v >= 11) {
        in.settings.correlthreshold = readI32(ar);
        in.settings.houghtol = readI32(ar);
        in.settings.correltol = readI32(ar);
    }
    // Divisors and row counts: a damaged file must not make them zero or negative.
    in.lineWidth = std::clamp(in.lineWidth, 1, 65535);
    in.settings.gap = std::max(in.settings.gap, 1);
    in.settings.filter = std::max(in.settings.filter, 1);
    in.settings.noofpoints = usableTwoLinePoints(in.settings.noofpoints);
    in.settings.smoothing = usableSmoothing(in.settings.smoothing);
    in.settings.correlpeakwindow = usablePeakWindow(in.settings.correlpeakwindow);
    in.sampleperiod = std::max(in.sampleperiod, 1);
    // Only a complete read reaches this line, and the block is replaced in one step.
    b = std::move(in);
}

void writeLineScanBlock(CArchive& ar, const LineScanBlock& b) {
    // The current version is written whatever b.version holds, so a block read from an older file
    // is saved in the current layout.
    ar << kLineScanBlockVersion << int32_t(b.segments.size());
    for (const SlopeSegment& s : b.segments)
        ar << s.x1 << s.y1 << s.x2 << s.y2;
    ar << b.lineWidth << b.settings.coeflimit << b.settings.gap << b.settings.noofpoints
       << b.settings.cbvmethod << b.settings.filter;
    writeBool(ar, b.settings.hipass);
    writeBool(ar, b.settings.use2D);
    // This order must match the read's, version 5 through 11.
    ar << b.settings.smoothing << b.lineDistance << b.sampleperiod;
    writeBool(ar, b.settings.useinterlace);
    writeBool(ar, b.settings.zeropeak);
    ar << b.settings.houghdifthreshold << b.settings.houghpeakwindow << b.settings.correlpeakwindow
       << b.settings.houghmin << b.settings.houghthreshold << b.settings.houghlowpass
       << b.settings.correlthreshold << b.settings.houghtol << b.settings.correltol;
}
