#pragma once
// The traces of a one-line and of a two-line line-scan document, laid out as the document keeps
// them, for the tests and benchmarks of the correlation velocities.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "support/SpaceTimeScan.h"

// A one-line document's traces: a scan of `points` per row (u16), its band
// (lineWidth samples a point, or the scan itself), the two-sided correllogram, the
// difference trace and the three velocity traces, all `rows` long.
struct OneLineScan {
    std::unique_ptr<C2DTrace> scan, band, cg, diff;
    std::unique_ptr<ZZTrace> correlation, cbv, cbvUncut;
    LineScanTraces t;
    LineScanCorrelationParams p;
    LineScanCorrelationState s;
    int32_t rows, points;
    double dt;

    OneLineScan(int32_t rows_, int32_t points_, double dt_, int32_t lineWidth = 1, bool withDifference = true)
        : rows(rows_), points(points_), dt(dt_) {
        scan = std::make_unique<C2DTrace>(12, rows, uint16_t(points));
        if (lineWidth > 1) band = std::make_unique<C2DTrace>(12, rows, uint16_t(points * lineWidth));
        cg = std::make_unique<C2DTrace>(12, rows, uint16_t(linescan::OneLineCorrellogramWidth(points)));
        correlation = std::make_unique<ZZTrace>(8, rows);
        cbv = std::make_unique<ZZTrace>(8, rows);
        cbvUncut = std::make_unique<ZZTrace>(8, rows);
        p.lineWidth = lineWidth;
        t.scanTrace = scan.get();
        t.scan2D = band ? band.get() : scan.get();
        t.correllogram = cg.get();
        t.correlation = correlation.get();
        t.cbv = cbv.get();
        t.cbvUncut = cbvUncut.get();
        for (ZZTrace* z : {static_cast<ZZTrace*>(scan.get()), static_cast<ZZTrace*>(cg.get()),
                           correlation.get(), cbv.get(), cbvUncut.get()})
            z->sampleInterval = dt, z->wrap = 1;
        if (band) band->sampleInterval = dt, band->wrap = 1;
        if (withDifference) makeDifference();
        s.reserve(size_t(points * lineWidth));
        s.firstLine = true;
    }

    void makeDifference() {
        C2DTrace* src = linescan::CorrelationSource(t, p);
        diff = std::make_unique<C2DTrace>(16, rows, uint16_t(src->data->width));
        diff->sampleInterval = dt;
        diff->wrap = 1;
        t.difference = diff.get();
    }

    // Row `row` of the band (or the scan) from values, as the live commit writes it.
    void put(int32_t row, const std::vector<double>& values) {
        C2DTrace& b = *t.scan2D;
        auto* dst = static_cast<uint16_t*>(b.data->getAddress(uint32_t(row)));
        for (size_t i = 0; i < values.size(); ++i)
            dst[i] = uint16_t(std::clamp(values[i], 0.0, 65535.0));
        b.rowValues->set(uint32_t(row), double(points));
    }

    void fill(const SpaceTimeScan& sc) {
        const int32_t w = p.lineWidth;
        std::vector<double> v(size_t(points * w));
        for (int32_t j = 0; j < rows; ++j) {
            for (int32_t x = 0; x < points; ++x)
                for (int32_t k = 0; k < w; ++k)
                    v[size_t(x * w + k)] = sc.at(j, x);
            put(j, v);
        }
    }

    // Rows 0 .. rows-1 as the live path does them: correlate the head row, then advance.
    void runLive() {
        for (int32_t j = 0; j < rows; ++j) {
            linescan::CorrelateLine(t, p, s, int32_t(t.scan2D->head));
            linescan::AdvanceHeads(t);
        }
    }

    double cbvAt(uint32_t i) const { return cbv->data->getValue(i); }
    double uncutAt(uint32_t i) const { return cbvUncut->data->getValue(i); }
    double correlationAt(uint32_t i) const { return correlation->data->getValue(i); }
    uint16_t cgAt(uint32_t row, uint32_t k) const {
        return static_cast<const uint16_t*>(cg->data->getAddress(row))[k];
    }
};

// A two-line document's traces, `rows` long.
struct TwoLineScan {
    ZZTrace line1, line2, correlation, cbv;
    C2DTrace cg;
    LineScanTraces t;
    LineScanCorrelationParams p;
    LineScanCorrelationState s;

    TwoLineScan(int32_t rows, double dt, double distance, int32_t points = 10)
        : line1(8, uint32_t(rows)), line2(8, uint32_t(rows)), correlation(8, uint32_t(rows)),
          cbv(8, uint32_t(rows)),
          cg(12, uint32_t(rows), uint16_t(linescan::TwoLineCorrellogramWidth(points))) {
        cg.sampleInterval = dt;
        for (ZZTrace* z : {&line1, &line2, &correlation, &cbv, static_cast<ZZTrace*>(&cg)})
            z->wrap = 1;
        t.line1 = &line1, t.line2 = &line2, t.correllogram = &cg, t.correlation = &correlation, t.cbv = &cbv;
        p.cbvmethod = 2;
        p.lineDistance = distance;
        p.noofpoints = points;
    }

    // The row r of both lines, with every head there.
    double correlateAt(int32_t r) {
        cg.head = correlation.head = cbv.head = uint32_t(r);
        linescan::TwoLineCorrelation(t, p, s, r, r);
        return cbv.data->getValue(uint32_t(r));
    }
};
