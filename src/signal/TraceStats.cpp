#include "signal/TraceStats.h"

#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "signal/C2DTrace.h"
#include "signal/TraceSpectra.h"

namespace {

bool hasData(const ZZTrace* t) {
    return t && t->data && t->data->count > 0;
}

bool is2D(const ZZTrace& t) {
    return dynamic_cast<const C2DTrace*>(&t) != nullptr;
}

} // namespace

SelectionStats TraceSelectionStatsOf(const ArtifactFilterSettings* s, const ZZTrace& trace, int start,
                                     int end) {
    if (is2D(trace)) return TraceSelectionStats2DOf(trace, start, end);
    SelectionStats out;
    if (!hasData(&trace)) return out;
    const uint32_t count = trace.data->count;
    if (start < 0 || uint32_t(start) >= count) return out;
    double sum = 0, max = -std::numeric_limits<double>::max(), min = std::numeric_limits<double>::max();
    double last = 0.0;
    uint32_t used = 0, visited = 0;
    uint32_t i = uint32_t(start);
    do {
        double value = trace.data->getValue(i);
        if (visited == 0) last = value;
        if (ArtifactFilterSample(s, &last, &value) == 1) {
            sum += value;
            if (value > max) max = value;
            if (value < min) min = value;
            ++used;
        }
        ++visited;
        if (++i >= count) i = 0;
    } while (int64_t(i) != end && visited < count);
    if (used == 0) return out;
    const double a = trace.yScale, b = trace.yOffset;
    out.average = a * sum / used + b;
    out.max = a * max + b;
    out.min = a * min + b;
    out.percentUsed = used * 100.0 / visited;
    out.sum = a * sum + b;
    return out;
}

SelectionStats TraceSelectionStats2DOf(const ZZTrace& trace, int start, int end) {
    SelectionStats out;
    if (!hasData(&trace) || start < 0) return out;
    const uint32_t rows = trace.data->count;
    double sum = 0, max = 0.0, min = std::numeric_limits<double>::max();
    uint64_t n = 0;
    int64_t r = start;
    for (uint32_t walked = 0; r != end && walked < rows; ++walked) {
        if (r >= int64_t(rows)) r = 0;
        const std::vector<double> row = ReadVectRow(*trace.data, uint32_t(r));
        for (size_t c = 1; c < row.size(); ++c) {
            sum += row[c];
            if (row[c] > max) max = row[c];
            if (row[c] < min) min = row[c];
            ++n;
        }
        ++r;
    }
    out.average = n ? sum / double(n) : 0.0;
    out.max = max;
    out.min = min;
    out.percentUsed = n ? 100.0 : 0.0;
    out.sum = sum;
    return out;
}

double RcAlpha(double sampleInterval, float timeConstant) {
    return timeConstant > 0 ? 1.0 - std::exp(-sampleInterval / double(timeConstant)) : 1.0;
}

void TraceRcSmooth(const ArtifactFilterSettings* s, ZZTrace* trace, int start, int end, float timeConstant) {
    if (!hasData(trace)) return;
    const double alpha = RcAlpha(trace->sampleInterval, timeConstant);
    if (is2D(*trace))
        TraceRcSmooth2D(trace->data, start, end, alpha);
    else
        TraceRcSmooth1D(s, trace->data, start, end, alpha);
}

void TraceRcSmooth1D(const ArtifactFilterSettings* s, CdataVect* data, int start, int end, double alpha) {
    if (!data || data->count == 0 || start < 0 || uint32_t(start) >= data->count) return;
    const uint32_t count = data->count;
    double y = data->getValue(uint32_t(start));
    data->set(uint32_t(start), y);
    double last = 0.0;
    int64_t i = int64_t(start) + 1;
    for (uint32_t step = 1; step < count; ++step) {
        if (i == end) break;
        if (i >= int64_t(count)) i = 0;
        double value = data->getValue(uint32_t(i));
        if (step == 1) last = value;
        if (ArtifactFilterSample(s, &last, &value) == 1) {
            y += (value - y) * alpha;
            data->set(uint32_t(i), y);
        } else {
            data->set(uint32_t(i), value);
        }
        ++i;
    }
}

void TraceRcSmooth2D(CdataVect* data, int start, int end, double alpha) {
    if (!data || data->count == 0 || start < 0 || !(alpha > 0)) return;
    const uint32_t rows = data->count;
    const double factor = 1.0 / alpha;
    int64_t r = int64_t(start) % rows;
    for (uint32_t walked = 0; walked < rows; ++walked) {
        data->smoothElement(int32_t(r), factor);
        if (r == end) break;
        if (++r >= int64_t(rows)) r = 0;
    }
}

void TraceRowSums(ZZTrace* dst, C2DTrace* src) {
    if (!hasData(dst) || !hasData(src) || dst->data->count != src->data->count) return;
    for (uint32_t r = 0; r < src->data->count; ++r) {
        double sum = 0.0;
        for (uint32_t c = 1; c < src->data->width; ++c)
            sum += src->data->getValue(r, c);
        dst->data->set(r, sum);
    }
    dst->setHead(src->head);
}
