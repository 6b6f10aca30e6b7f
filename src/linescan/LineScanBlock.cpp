#include "linescan/LineScanBlock.h"

#include <algorithm>
#include <string>

#include "linescan/LineScanSettings.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"

namespace {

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
    if (v >= 5) in.lineWidth = readI32(ar);
    if (v >= 6) {
        in.coeflimit = readF64(ar);
        in.gap = readI32(ar);
        in.noofpoints = readI32(ar);
        in.cbvmethod = readI32(ar);
        in.filter = readI32(ar);
        in.hipass = readBool(ar);
        in.use2D = readBool(ar);
        in.smoothing = readF64(ar);
        in.lineDistance = readF64(ar);
    }
    if (v >= 7) {
        in.sampleperiod = readI32(ar);
        in.useinterlace = readBool(ar);
    }
    if (v >= 8) in.zeropeak = readBool(ar);
    if (v >= 9) in.houghdifthreshold = readF64(ar);
    if (v >= 10) {
        in.houghpeakwindow = readI32(ar);
        in.correlpeakwindow = readI32(ar);
        in.houghmin = readF64(ar);
        in.houghthreshold = readI32(ar);
        in.houghlowpass = readI32(ar);
    }
    if (v >= 11) {
        in.correlthreshold = readI32(ar);
        in.houghtol = readI32(ar);
        in.correltol = readI32(ar);
    }
    // Divisors and row counts: a damaged file must not make them zero or negative.
    in.lineWidth = std::clamp(in.lineWidth, 1, 65535);
    in.gap = std::max(in.gap, 1);
    in.filter = std::max(in.filter, 1);
    in.noofpoints = usableTwoLinePoints(in.noofpoints);
    in.smoothing = usableSmoothing(in.smoothing);
    in.correlpeakwindow = usablePeakWindow(in.correlpeakwindow);
    in.sampleperiod = std::max(in.sampleperiod, 1);
    b = std::move(in);
}

void writeLineScanBlock(CArchive& ar, const LineScanBlock& b) {
    ar << int32_t(11) << int32_t(b.segments.size());
    for (const SlopeSegment& s : b.segments)
        ar << s.x1 << s.y1 << s.x2 << s.y2;
    ar << b.lineWidth << b.coeflimit << b.gap << b.noofpoints << b.cbvmethod << b.filter;
    writeBool(ar, b.hipass);
    writeBool(ar, b.use2D);
    ar << b.smoothing << b.lineDistance << b.sampleperiod;
    writeBool(ar, b.useinterlace);
    writeBool(ar, b.zeropeak);
    ar << b.houghdifthreshold << b.houghpeakwindow << b.correlpeakwindow << b.houghmin << b.houghthreshold
       << b.houghlowpass << b.correlthreshold << b.houghtol << b.correltol;
}
