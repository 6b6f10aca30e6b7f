#pragma once
// The arithmetic of a printed chart: pages along the time axis, each one page
// width of printer pixels, and one value ruler per distinct scale.

#include <cstdint>
#include <vector>

class CScreenTrace;
class CScreenTraceMap;

namespace chartprint {

// One screen trace per distinct (unitsPerPixel, offsetPixels) among those not
// hidden, in the map's order.
std::vector<CScreenTrace*> distinctRulerTraces(const CScreenTraceMap& traces);
// 1 + the largest last pixel / pageWidth over the traces at the printer's time scale
// (each trace's scale is put back).
int32_t CountPrintPages(const CScreenTraceMap& traces, double printScaleX, int32_t pageWidth);
// The page that shows printer pixel scrollOrigin.
int32_t pageOf(int32_t scrollOrigin, int32_t pageWidth);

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
