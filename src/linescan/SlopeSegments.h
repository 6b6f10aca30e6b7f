#pragma once
// The velocity "slope segments" of a line scan: straight lines over the scan whose slope
// is a red-cell velocity. Drawn by the user or found by the velocity methods, at most
// 1000 per document, kept sorted by their centre time.
//
// The table never holds an end that was not set: a segment being drawn enters with its
// first end (both ends there until the second is placed) and is dropped whole when the
// drawing is abandoned.

#include <cstdint>
#include <memory>
#include <string>

struct SlopeSegment {
    double x1 = 0.0; // seconds
    double y1 = 0.0; // value units along the line
    double x2 = 0.0;
    double y2 = 0.0;

    bool operator==(const SlopeSegment&) const = default;
};

// (y2 - y1) / (x2 - x1); no value (NaN) for a vertical or empty segment, whose slope is
// not a velocity.
double SlopeVelocity(const SlopeSegment& s);
// What a view writes beside a segment: its number from 1 and its velocity, "-" in place of
// a velocity that is no value.
std::string SlopeLabel(int index, const SlopeSegment& s);

class SlopeSegmentTable {
public:
    static constexpr int kCapacity = 1000;

    // Room for kCapacity segments, made once; false when it cannot be had.
    bool Ensure();
    bool exists() const { return m_segments != nullptr; }
    int count() const { return m_count; }
    const SlopeSegment& at(int i) const { return m_segments[i]; }
    SlopeSegment& at(int i) { return m_segments[i]; }

    // Appends a finished segment; false without a table or room.
    bool Append(const SlopeSegment& s);
    // A new segment whose first end is (x, y) and whose second end is not placed yet; its
    // index, or -1 without a table or room. One segment at most is unfinished.
    int BeginSegment(double x, double y);
    // Places the second end of the unfinished segment; false when there is none.
    bool FinishSegment(double x, double y);
    // Removes the unfinished segment, if any.
    void DropUnfinished();
    // -1 when every segment is finished.
    int unfinished() const { return m_unfinished; }

    // The first segment (table order) with an end strictly inside the box; when that is
    // its first end, the ends are swapped so that the grabbed end is the second. -1 when none.
    int FindSegmentEnd(double x0, double y0, double x1, double y1);
    // Bubble sort by x1 + x2, passes repeated while one swapped anything.
    void Sort();
    // Removes segment i, moving the later ones down, and sorts; false when i is out of range.
    bool Remove(int i);
    void Clear();
    // Replaces the segments with these n (a file's); the table is made when n > 0.
    bool Assign(const SlopeSegment* segments, int n);

private:
    std::unique_ptr<SlopeSegment[]> m_segments;
    int m_count = 0;
    int m_unfinished = -1;
};
