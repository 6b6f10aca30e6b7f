#pragma once
// The rows a line scan was given. A live run shorter than the ring leaves the ring's oldest
// rows unfilled; a scan is saved and opened as its filled rows, oldest first, so that its
// time axis, its image and its velocities span what was measured.

#include <cstdint>
#include <optional>
#include <vector>

#include "linescan/SlopeSegments.h"

class CdataVect;
class CdoubleVect;
class ZZTrace;
class ZlineScanBaseDoc;

// Rows at the oldest end of the scan's ring that nothing was put in, before the first row
// that holds something: no row value and no sample (two lines: both lines' samples 0). A row
// of zeros a run measured has its row value, so it is filled. 0 when no row holds anything:
// then nothing tells the run's rows.
uint32_t UnfilledScanRows(const ZlineScanBaseDoc& doc);

// The scan cut to the rows after its unfilled ones while this lives: its ring traces hold
// them oldest first from row 0, the markers and slope segments move back by the time cut, and
// the Hough trace spans the rows kept. Put back as it was when this goes, unless kept. Without
// the memory for the rows kept (the user is told) nothing is cut.
class FilledScanRows {
public:
    explicit FilledScanRows(ZlineScanBaseDoc& doc);
    ~FilledScanRows();
    FilledScanRows(const FilledScanRows&) = delete;
    FilledScanRows& operator=(const FilledScanRows&) = delete;

    // The rows cut; 0 when the scan is as it was.
    uint32_t cut() const { return m_cut; }
    // The cut stays; what it replaced goes.
    void keep();

private:
    struct Replaced {
        ZZTrace* trace = nullptr;
        CdataVect* data = nullptr;
        CdoubleVect* rowValues = nullptr;
        uint32_t head = 0;
    };
    bool cutTraces(const ZZTrace& reference);
    void moveTimes(double seconds, double keptShare);
    void putBack();

    ZlineScanBaseDoc& m_doc;
    uint32_t m_cut = 0;
    std::vector<Replaced> m_replaced;
    std::vector<double> m_markerTimes;
    std::vector<SlopeSegment> m_segments;
    std::optional<double> m_houghInterval;
    bool m_kept = false;
};
