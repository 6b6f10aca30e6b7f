#pragma once
// The scales of the chart rulers: a time axis under the chart and a value axis
// at its left. A scale chooses a "nice" major step (1, 2 or 5 times a power of
// ten; for time also 10, 15 and 30 of seconds or minutes, and minutes or hours
// for long spans) between a smallest and a largest wanted spacing, a number of
// minor ticks per step, and draws ticks, labels and the unit name through a
// canvas. The ruler windows (charts/ui) own one each and talk to their chart
// view through IAxisRulerView.

#include <cstdint>
#include <string>

#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"

class CScreenTrace;

// A factor of the step tables and the minor subdivisions tried with it, in order.
struct AxisFactor {
    double factor;
    int32_t subdivisions[4];
    int32_t count;
};
extern const AxisFactor kDecimalFactors[3];
extern const AxisFactor kTimeFactors[6];

// What a ruler needs of its font.
struct AxisTextMetrics {
    int32_t avgCharWidth = 0;
    int32_t height = 0;
    int32_t externalLeading = 0;
    bool variablePitch = false;
};

// What an axis draws on, in ruler pixels (the vertical ruler's y is 0 at its
// bottom and negative upwards).
class CAxisCanvas {
public:
    enum Align { LeftTop, LeftBottom, RightBottom };
    virtual ~CAxisCanvas() = default;
    virtual void Line(CPoint from, CPoint to) = 0;
    virtual int32_t TextWidth(const std::string& text) = 0;
    // The text's reference corner, as Align names it, at p.
    virtual void Text(CPoint p, Align align, const std::string& text) = 0;
};

// A chart view as its rulers see it: WM_USER + 10 from the time ruler (wParam '+'
// or '-': zoom in or out), WM_USER + 9 from the value ruler (2 zoom in, 3 zoom
// out, 5 shift by lParam pixels).
class IAxisRulerView {
public:
    enum : int32_t {
        kTimeZoomIn = '+',
        kTimeZoomOut = '-',
        kValueZoomIn = 2,
        kValueZoomOut = 3,
        kValueShift = 5
    };
    virtual ~IAxisRulerView() = default;
    virtual intptr_t OnRulerMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};

// A trace whose x units are empty or "s" is shown against time.
bool IsTimeUnits(const std::string& xUnits);

// Decimals a label of this step needs: 0 for 1 or more, else the smallest n with step x 10^n >= 1.
int32_t AxisDecimals(double step);

class CAxis : public CObject {
    DECLARE_DYNAMIC(CAxis)
public:
    ~CAxis() override = default;

    // Chooses the step for s display units per pixel. Zero, negative and
    // infinite scales are refused (logged; the previous step stays; false).
    bool setScale(double s);
    // The entry of the table that gives a step between minSpacing and maxSpacing
    // pixels, or -1 (step 1.0, one subdivision) when none does.
    int32_t findfactor(double s, const AxisFactor* table, int32_t entries);
    // Seconds per pixel: the unit (hours, minutes, seconds), its table and step.
    int32_t findTimeFactor(double s);

    // ---- virtual operations, in slot order
    virtual void SetTextMetrics(const AxisTextMetrics& tm);
    // Nothing while no scale is set. `printing` places the labels for a printer.
    virtual void Draw(CAxisCanvas& dc, bool printing = false) = 0;
    virtual void SetFromScreenTrace(const CScreenTrace* trace) { (void)trace; }

    // ---- fields, in order
    double unitScale = 0.0;
    int32_t unitsMargin = 0;
    int32_t avgCharWidth = 0;
    int32_t capsCharWidth = 0;
    int32_t lineHeight = 0;
    double step = 0.0;
    bool timeAxis = false;
    int32_t majorTickLength = 0;
    int32_t minSubSpacing = 0;
    int32_t minorTickLength = 0;
    int32_t subdivisions = 1;
    int32_t maxSpacing = 0;
    int32_t minSpacing = 0;
    int32_t origin = 0;
    int32_t thickness = 0;
    double scale = 0.0;
    int32_t length = 0;
    std::string name;
    std::string units;

protected:
    // Ticks are whole multiples of the step (so labels carry no rounding drift)
    // from first up to last: how many to draw, none when that would be more
    // than one a pixel (a scale no step fits).
    int64_t tickCount(double first, double last) const;
};

// The horizontal time ruler.
class CXAxis : public CAxis {
    DECLARE_DYNAMIC(CXAxis)
public:
    CXAxis() { timeAxis = true; }
    // The first trace's x units: a time ruler shows hours, minutes or seconds as its
    // span asks, any other shows the units themselves.
    void SetXUnits(const std::string& xUnits, bool time);
    void SetTextMetrics(const AxisTextMetrics& tm) override;
    void Draw(CAxisCanvas& dc, bool printing = false) override;
    void SetFromScreenTrace(const CScreenTrace* trace) override;
};

// The vertical value ruler of the active trace.
class CYAxis : public CAxis {
    DECLARE_DYNAMIC(CYAxis)
public:
    void SetTextMetrics(const AxisTextMetrics& tm) override;
    void Draw(CAxisCanvas& dc, bool printing = false) override;
    void SetFromScreenTrace(const CScreenTrace* trace) override;
};
