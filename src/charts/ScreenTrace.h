#pragma once
// Screen traces: the drawing state of one trace in one chart view. A screen
// trace maps the trace's samples to absolute pixels of the view's time axis
// (pixel p shows time p x secondsPerPixel) and its values to chart heights
// (0 at the chart's bottom, negative upwards), and draws through a canvas that
// the ui library implements. Every change of scale or offset is written back
// into the trace's display fields, so the trace, and the chart file that
// stores it, remembers how it was last shown.
//
// The trace is not owned. Whoever removes a trace from its document removes
// its screen traces first (CScreenTraceMap::Remove), or calls DetachTrace:
// a detached screen trace is hidden and reads nothing.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"

class ZZTrace;
class C2DTrace;

// An 8-bit picture of a spectrum: one column per drawing step, one image row
// per element of a trace row. Rows are stored top-down (image row 0 holds the
// row's last element), `stride` bytes apart, stride a multiple of 4.
struct SpectrumImage {
    int32_t columns = 0; // columns filled
    int32_t stride = 0;  // bytes per image row
    int32_t rows = 0;    // elements per trace row
    std::vector<uint8_t> pixels;
    std::array<COLORREF, 256> colours{};

    uint8_t level(int32_t column, int32_t element) const {
        return pixels[size_t(rows - 1 - element) * size_t(stride) + size_t(column)];
    }
};

// What a screen trace needs of a device context, in chart coordinates: x is
// the absolute pixel minus the scroll origin, y is 0 at the chart's bottom
// edge and negative upwards.
class CScreenTraceCanvas {
public:
    virtual ~CScreenTraceCanvas() = default;
    // One connected line through the points, one pixel wide.
    virtual void Polyline(COLORREF colour, std::span<const CPoint> points) = 0;
    // Separate one-pixel lines from ends[0] to ends[1], ends[2] to ends[3], ...
    virtual void Segments(COLORREF colour, std::span<const CPoint> ends) = 0;
    // Image columns [firstColumn, firstColumn + columns), all rows, stretched
    // into dest through the image's colours, nearest pixel.
    virtual void StretchIndexed(const SpectrumImage& image, int32_t firstColumn, int32_t columns,
                                const CRect& dest) = 0;
};

class CScreenTrace : public CObject {
    DECLARE_DYNAMIC(CScreenTrace)
public:
    // Takes the scales from the trace's display fields; the view calls Recompute next.
    explicit CScreenTrace(ZZTrace* trace);
    ~CScreenTrace() override = default;
    CScreenTrace(const CScreenTrace&) = delete;
    CScreenTrace& operator=(const CScreenTrace&) = delete;

    // ---- virtual operations, in slot order
    // The polyline of the span [x0, x1) of absolute pixels (x1 exclusive).
    virtual void DrawLine(CScreenTraceCanvas& dc, int32_t scrollOrigin, int32_t x0, int32_t x1);
    // This trace's values against the values of xTrace (the XY chart): x = X value x
    // X's y scale / secondsPerPixel - xOrigin; indices as they lie, no ring.
    virtual void DrawXY(const ZZTrace* xTrace, CScreenTraceCanvas& dc, int32_t xOrigin);
    virtual void Draw(CScreenTraceCanvas& dc, int32_t scrollOrigin, int32_t x0, int32_t x1);
    // Chart height of the sample at ring index i.
    virtual int32_t ValueToPixelY(int32_t index) const;
    virtual void UpdatePen();

    // Derived fields from the scales and the trace's length; then UpdatePen.
    void Recompute();
    // Each stores the value, writes the three scales back into the trace and
    // recomputes. A scale that is zero, negative or not finite is refused
    // (false, nothing changed): the mapping divides by both.
    bool SetSecondsPerPixel(double s);
    bool SetUnitsPerPixel(double u);
    void SetOffsetPixels(int32_t n);
    // The same, only when the trace's Y group is group.
    bool SetUnitsPerPixelInGroup(double u, int32_t group);
    void SetOffsetPixelsInGroup(int32_t n, int32_t group);

    bool IsHidden() const;
    void SetHidden(bool flag);
    // The trace is leaving its document: nothing of it is read any more.
    void DetachTrace() { trace = nullptr; }

    // Ring index of absolute pixel x, x held within [firstPixel, lastPixel - 1].
    double PixelToSample(double x) const;
    // The same without holding x; false outside [firstPixel, lastPixel).
    bool PixelToSampleChecked(double x, double* index) const;
    // Absolute pixel of a sample offset from the oldest sample.
    double SampleToPixel(double offset) const { return offset / samplesPerPixel + firstPixel; }
    // Value in trace units at chart height y.
    double PixelToValue(int32_t y) const { return -(double(y) + offsetPixels) * unitsPerPixel; }
    // Chart height of a raw value: truncated toward zero, 0 when it does not fit 32 bits.
    int32_t HeightOf(double raw) const;

    // True when the trace has samples and a usable time mapping (a sample
    // interval of 0 or a broken one maps to no pixels at all).
    bool HasPixels() const;

    // One pixel column of a line drawn at more than one sample per pixel: the
    // heights of its first and last sample and the extremes between them.
    struct Column {
        int32_t x = 0; // chart x
        int32_t first = 0, last = 0, top = 0, bottom = 0;
    };
    // The columns DrawLine draws for the span (above one sample per pixel), or
    // the sample points (at or below one), as chart points; empty when nothing shows.
    void LineColumns(int32_t scrollOrigin, int32_t x0, int32_t x1, std::vector<Column>& out) const;

    // ---- fields
    ZZTrace* trace = nullptr; // not owned
    int32_t samples = 0;
    double samplesPerPixel = 1.0;
    double stepSamples = 1.0;
    double unitsPerPixel = 1.0;
    double secondsPerPixel = 1.0;
    double pixelsPerSample = 1.0;
    int32_t offsetPixels = 0;
    double scaleFactor = 1.0;
    double offsetFactor = 0.0;
    int32_t lastPixel = 0;
    int32_t firstPixel = 0;
    COLORREF penColour = COLORREF(-1);

protected:
    void writeBack();
    // Raw values of `n` samples from offset `first` (oldest = 0) into out.
    void readOffsets(int32_t first, int32_t n, std::vector<double>& out) const;

    bool mappingValid = false;

private:
    // Points, buffers: kept between paints so a repaint allocates nothing.
    mutable std::vector<Column> m_columns;
    mutable std::vector<double> m_values;
    std::vector<CPoint> m_points;
};

// A two-dimensional trace (spectra, correlograms, line scans): one image
// column per sample, each row's elements spread over the height its row value
// gives, coloured through the trace's palette by intensity.
class C2DScreenTrace : public CScreenTrace {
    DECLARE_DYNAMIC(C2DScreenTrace)
public:
    explicit C2DScreenTrace(C2DTrace* trace);

    void Draw(CScreenTraceCanvas& dc, int32_t scrollOrigin, int32_t x0, int32_t x1) override;
    int32_t ValueToPixelY(int32_t) const override { return -offsetPixels; }
    void UpdatePen() override {}

    // The element of ring row `row` under chart height y; 0.0 for an empty row or off the row.
    double ValueAt(int32_t row, int32_t y) const;
    // Intensity steps: each returns the new value.
    double ZoomIntensityIn();
    double ZoomIntensityOut();
    double RaiseBaseline();
    double LowerBaseline();

    // A band of columns with one row value, drawn in one stretch.
    struct Band {
        int32_t firstColumn = 0, columns = 0;
        CRect dest;
    };
    // The picture and its bands for the span [x0, x1) (what Draw stretches).
    void BuildImage(int32_t scrollOrigin, int32_t x0, int32_t x1, SpectrumImage& image,
                    std::vector<Band>& bands) const;
    // Palette level of a value: (value + baseline) x 256 / full scale, truncated, within 0..255.
    uint8_t LevelOf(double value) const;
    // 256 / the intensity full scale; 0 when the full scale is unusable.
    double ColourScale() const;

    double intensityFullScale = 500;

private:
    C2DTrace* trace2D() const;
    double zoomIntensity(bool in);

    SpectrumImage m_image;
    std::vector<Band> m_bands;
    mutable std::vector<double> m_rowBuffer;
};
