#pragma once
// The arithmetic of a printed chart: pages along the time axis, each one page
// width of printer pixels, and one value ruler per distinct scale.

#include <cstdint>
#include <vector>

class CMarkerList;
class CScreenTrace;
class CScreenTraceMap;

namespace chartprint {

// One screen trace per distinct (unitsPerPixel, offsetPixels) among those not
// hidden, in the map's order.
std::vector<CScreenTrace*> distinctRulerTraces(const CScreenTraceMap& traces);
// The printer pixels [first, end) that hold data, at the printer's time scale: from the
// earliest first pixel of the traces shown to the latest last pixel. A trace that carries a
// run-start marker holds data from the earliest one on (a monitor's ring it did not fill).
// Each trace's scale is put back. Empty without a trace shown.
struct PrintStretch {
    int32_t first = 0;
    int32_t end = 0;
};
PrintStretch printStretch(const CScreenTraceMap& traces, const CMarkerList& markers, double printScaleX);
// Pages of pageWidth printer pixels that cover the stretch; at least one.
int32_t CountPrintPages(const PrintStretch& stretch, int32_t pageWidth);
// The printer pixel at the left edge of a page.
int32_t pageOrigin(int32_t page, const PrintStretch& stretch, int32_t pageWidth);
// The page that shows printer pixel x, within the pages there are.
int32_t pageOf(int32_t x, const PrintStretch& stretch, int32_t pageWidth);

// A screen trace at the printer's scales for as long as it lives.
class PrintScaledTrace {
public:
    PrintScaledTrace(CScreenTrace& trace, double printScaleX, double printScaleY);
    ~PrintScaledTrace();
    PrintScaledTrace(const PrintScaledTrace&) = delete;
    PrintScaledTrace& operator=(const PrintScaledTrace&) = delete;

private:
    CScreenTrace& m_trace;
    double m_seconds, m_units, m_displayX, m_displayY;
    int32_t m_offset, m_displayOffset;
};

} // namespace chartprint
