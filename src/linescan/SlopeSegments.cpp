/*
 * Holds a fixed-capacity array of slope segments, allocated on first need, together with a count
 * and the index of at most one unfinished segment. BeginSegment appends a segment whose two ends
 * coincide, FinishSegment sets its second end, and DropUnfinished removes it. Sort and Remove keep
 * that index pointing at the same segment as entries move. FindSegmentEnd reorders a hit segment's
 * ends, so callers always drag the second end. SlopeVelocity and SlopeLabel turn a segment into
 * the text shown beside it.
 */
#include "linescan/SlopeSegments.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

double SlopeVelocity(const SlopeSegment& s) {
    // When x2 == x1, a nonzero rise gives ±infinity and a zero rise gives 0/0 NaN; both become a
    // quiet NaN. For example, (0,0)-(2,5) gives 2.5.
    const double v = (s.y2 - s.y1) / (s.x2 - s.x1);
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

std::string SlopeLabel(int index, const SlopeSegment& s) {
    const double v = SlopeVelocity(s);
    // Number and velocity go on two lines, with the velocity right-aligned in seven columns. Index
    // 0 at 2.5 gives "1\n   2.50".
    char buf[64];
    if (std::isnan(v))
        std::snprintf(buf, sizeof buf, "%i\n%7s", index + 1, "-");
    else
        std::snprintf(buf, sizeof buf, "%i\n%7.2f", index + 1, v);
    return buf;
}

bool SlopeSegmentTable::Ensure() {
    // With nothrow, new returns null instead of throwing, and the false return reports that. A
    // table that already exists is kept.
    if (!m_segments) m_segments.reset(new (std::nothrow) SlopeSegment[kCapacity]);
    return m_segments != nullptr;
}

bool SlopeSegmentTable::Append(const SlopeSegment& s) {
    if (!m_segments || m_count >= kCapacity) return false;
    m_segments[m_count++] = s;
    return true;
}

int SlopeSegmentTable::BeginSegment(double x, double y) {
    // Dropping an earlier unfinished segment first keeps at most one of them.
    DropUnfinished();
    // Both ends start at (x, y), so the entry is a valid segment before its second end is placed.
    if (!Append({x, y, x, y})) return -1;
    m_unfinished = m_count - 1;
    return m_unfinished;
}

bool SlopeSegmentTable::FinishSegment(double x, double y) {
    if (m_unfinished < 0) return false;
    m_segments[m_unfinished].x2 = x;
    m_segments[m_unfinished].y2 = y;
    m_unfinished = -1;
    return true;
}

void SlopeSegmentTable::DropUnfinished() {
    if (m_unfinished < 0) return;
    const int i = m_unfinished;
    m_unfinished = -1;
    // Later entries shift down by one, so the order is otherwise kept.
    for (int k = i + 1; k < m_count; ++k)
        m_segments[k - 1] = m_segments[k];
    --m_count;
}

int SlopeSegmentTable::FindSegmentEnd(double x0, double y0, double x1, double y1) {
    if (!m_segments) return -1;
    // The bounds are strict, so an end lying exactly on the box's edge is not found.
    const auto inside = [&](double x, double y) { return x0 < x && x < x1 && y0 < y && y < y1; };
    for (int i = 0; i < m_count; ++i) {
        SlopeSegment& s = m_segments[i];
        if (inside(s.x1, s.y1)) {
            // The segment and its velocity are unchanged, since both differences change sign.
            s = {s.x2, s.y2, s.x1, s.y1};
            return i;
        }
        if (inside(s.x2, s.y2)) return i;
    }
    return -1;
}

void SlopeSegmentTable::Sort() {
    if (!m_segments || m_count < 2) return;
    // Runs at most m_count passes and stops after one with no swap. Comparing x1 + x2 orders by
    // centre time without dividing by two.
    for (int pass = 0; pass < m_count; ++pass) {
        bool swapped = false;
        for (int i = 0; i + 1 < m_count; ++i) {
            SlopeSegment& a = m_segments[i];
            SlopeSegment& b = m_segments[i + 1];
            if (a.x1 + a.x2 > b.x1 + b.x2) {
                std::swap(a, b);
                // The segment being drawn is followed wherever it moves.
                if (m_unfinished == i)
                    m_unfinished = i + 1;
                else if (m_unfinished == i + 1)
                    m_unfinished = i;
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

bool SlopeSegmentTable::Remove(int i) {
    if (!m_segments || i < 0 || i >= m_count) return false;
    for (int k = i + 1; k < m_count; ++k)
        m_segments[k - 1] = m_segments[k];
    --m_count;
    // Removing the unfinished segment clears the index; removing one before it shifts the index
    // down along with the entries.
    if (m_unfinished == i)
        m_unfinished = -1;
    else if (m_unfinished > i)
        --m_unfinished;
    Sort();
    return true;
}

void SlopeSegmentTable::Clear() {
    // Keeps the allocation; only the count and the unfinished index are reset.
    m_count = 0;
    m_unfinished = -1;
}

bool SlopeSegmentTable::Assign(const SlopeSegment* segments, int n) {
    Clear();
    // A zero or negative n leaves an empty table without allocating. An n above kCapacity fails
    // after the table has already been cleared.
    if (n <= 0) return true;
    if (n > kCapacity || !Ensure()) return false;
    for (int i = 0; i < n; ++i)
        m_segments[i] = segments[i];
    m_count = n;
    return true;
}
