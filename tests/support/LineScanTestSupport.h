#pragma once
// What the line-scan tests share: a document the test deletes itself, the bytes of an
// empty chart that a ".zzl" block follows, and a scan filled by hand.

#include <cstdint>
#include <vector>

#include "linescan/ZlineScanBaseDoc.h"
#include "signal/C2DTrace.h"
#include "support/Bytes.h"
#include "support/ZchartDocTestSupport.h"

class TestScanDoc : public ZlineScanBaseDoc {
public:
    TestScanDoc() { m_bAutoDelete = false; }
};

// A chart file without traces or markers.
inline Bytes emptyChartBytes() {
    Bytes b;
    b.u32(0x5A5A).u16(32).u16(0).i32(2).f64(0.0).u16(0);
    return b;
}

// A band of rows x width u16 samples, sample (r, i) = (r * 7 + i) % 251, every row filled.
inline C2DTrace* handMadeBand(uint32_t rows, uint16_t width) {
    auto* t = new C2DTrace(12, rows, width);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint16_t i = 0; i < width; ++i)
            static_cast<uint16_t*>(t->data->data)[size_t(r) * width + i] = uint16_t((r * 7 + i) % 251);
        t->rowValues->set(r, double(width));
    }
    t->setName("band");
    return t;
}

// A new document whose scan source is a hand-made band, lineWidth samples across; the band,
// or null when the document could not be made.
inline C2DTrace* startScan(TestScanDoc& doc, uint32_t rows, uint16_t width, int lineWidth) {
    if (!doc.OnNewDocument()) return nullptr;
    C2DTrace* band = handMadeBand(rows, width);
    if (!doc.AddTrace(band, false)) {
        delete band;
        return nullptr;
    }
    doc.SetTraceAsLinescan(band, lineWidth);
    return band;
}

inline uint16_t bandSample(const C2DTrace& t, uint32_t row, uint32_t i) {
    return static_cast<const uint16_t*>(t.data->data)[size_t(row) * t.data->width + i];
}
