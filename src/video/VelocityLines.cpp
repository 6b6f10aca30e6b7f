#include "video/VelocityLines.h"

#include <optional>

#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanDoc.h"
#include "shell/ResultDoc.h"
#include "signal/ArrayVect.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"

namespace {

double valueOf(const CResultRecord& r, size_t i) {
    return i < r.m_values.size() ? r.m_values[i] : 0.0;
}

// Values of the scan's record: highest, lowest, share accepted (or segments), and after
// the seven of the statistics the mean correlation.
enum : size_t { kHighest = 3, kLowest = 4, kAccepted = 5, kCorrelation = 7 };

} // namespace

LineVelocity lineVelocityOf(const CResultRecord& record) {
    LineVelocity v;
    v.percentGood = valueOf(record, kAccepted);
    v.correlation = valueOf(record, kCorrelation);
    // A velocity the method does not resolve, or too few rows to be one, is none.
    v.note = velocityNote(resolutionOf(record), record.m_text3);
    if (const std::optional<double> velocity = recordVelocity(record)) v.velocity = *velocity;
    return v;
}

VelocityReading velocityReadingOf(const CResultRecord& record) {
    const LineVelocity v = lineVelocityOf(record);
    VelocityReading r;
    r.velocity = v.velocity;
    r.from = valueOf(record, kHighest);
    r.to = valueOf(record, kLowest);
    r.percentGood = v.percentGood;
    r.correlation = v.correlation;
    // A Hough record's count of streaks, as a whole number however the record came.
    const double streaks = valueOf(record, kAccepted);
    if (valueOf(record, kVelocityMethodValue) == kHoughMethod && streaks >= 0.0 && streaks <= 1e9)
        r.houghStreaks = int32_t(streaks);
    r.units = record.m_text3;
    r.note = v.note;
    return r;
}

bool scanRecordedBand(ZlineScanDoc& scan, const LineScanBand& band, const RecordedScan& p,
                      CResultRecord& record) {
    const int64_t width = int64_t(band.points) * band.lineWidth;
    if (band.points < 1 || band.rows < 1 || width > kMaxScanRowWidth || scan.settings.cbvmethod == 2)
        return false;
    if (scan.ownerView != nullptr && scan.ownerView != p.view) return false;
    CArrayVect rows(uint32_t(band.rows), uint16_t(width));
    if (rows.count != uint32_t(band.rows)) return false;
    for (int32_t j = 0; j < band.rows; ++j)
        std::copy_n(band.values.begin() + std::ptrdiff_t(size_t(j) * size_t(width)), size_t(width),
                    static_cast<uint16_t*>(rows.getAddress(uint32_t(j))));
    scan.SetNoPtsToSample(band.rows);
    auto* trace = dynamic_cast<C2DTrace*>(scan.Add2DTrace(rows));
    if (trace == nullptr) return false;
    scan.SetTraceAsLinescan(trace, band.lineWidth);
    if (scan.SetupLineScan(p.view, band.points, band.lineWidth, scan.fieldIntervalForRows(p.frameSeconds),
                           p.unitsPerPoint, p.units, p.name) == nullptr)
        return false;
    scan.NameScan2D();
    scan.RecalculateAll();
    // The recording's rows across the window, not a corner of an axis at one row a pixel.
    scan.ShowScanWhole();
    scan.ShowVelocityResult(&record);
    // Rows from a recording, in no file yet: not to be replaced or closed unasked.
    scan.SetModifiedFlag(true);
    return true;
}
