// What each class draws, recorded through a canvas and compared with the calls
// written out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimSettings.h"
#include "support/DimTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Builds the item through makeDim, then fixes colour 0x0000FF and label "L". That is why every
// expected pen below reads "0000ff" and every text call ends in "L 0000ff".
template <class T> std::unique_ptr<T> make(const std::vector<CPoint>& pts, int32_t width = 1) {
    auto d = makeDim<T>(pts, width);
    d->colour = 0x0000FF;
    d->label = "L";
    return d;
}

// The cross of a point marker; the pen ends at the point.
Calls marker(int x, int y) {
    // Formats one call in the same text form as the expected lists, such as "move 7,10".
    auto at = [](const char* op, int px, int py) {
        return std::string(op) + " " + std::to_string(px) + "," + std::to_string(py);
    };
    return {at("move", x - 3, y), at("line", x + 3, y), at("move", x, y - 3), at("line", x, y + 3),
            at("move", x, y)};
}

// Concatenates the pieces in order, so each expected sequence can be written as pen and text, then
// markers, then strokes.
Calls join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// Each case draws one item on a fresh RecordingCanvas and compares the whole call list. A null
// text argument gives no text call; a number gives one at the first point, followed by the label.
TEST(DimDraw, EveryClassThroughTheCanvas) {
    struct Case {
        const char* what;
        std::unique_ptr<CDim> dim;
        bool highlight;
        const char* text;
        Calls expected;
    };
    // The polygon comes from closedPolygon rather than make. Its expected strokes reach (0,0)
    // twice after the last corner.
    auto polygon = closedPolygon({{0, 0}, {10, 0}, {0, 10}});
    // Set by hand because closedPolygon does not pass through make.
    polygon->colour = 0x0000FF;
    Case cases[] = {
        {"polyline with its number and label", make<CDim>({{10, 10}, {20, 10}, {20, 30}}), false, "1",
         join({{"pen 0000ff solid", "text 10,10 1|L 0000ff"}, marker(10, 10), {"line 20,10", "line 20,30"}})},
        {"highlighted: dotted, markers at every point", make<CDimLine>({{10, 10}, {20, 10}}), true, nullptr,
         join({{"pen 0000ff dotted"}, marker(10, 10), {"line 20,10"}, marker(20, 10)})},
        {"wide line: its outline as a closed ring", make<CDimLine>({{10, 10}, {20, 10}}, 4), false, "2",
         join({{"pen 0000ff solid", "text 10,10 2|L 0000ff"},
               marker(10, 10),
               {"move 10,12", "line 10,8", "line 20,8", "line 20,12", "line 10,12"}})},
        {"wide line highlighted: markers after the ring", make<CDimLine>({{10, 10}, {20, 10}}, 4), true,
         nullptr,
         join({{"pen 0000ff dotted"},
               marker(10, 10),
               {"move 10,12", "line 10,8", "line 20,8", "line 20,12", "line 10,12"},
               marker(20, 10)})},
        {"counting point", make<CDimLine>({{5, 6}}), false, nullptr,
         join({{"pen 0000ff solid"}, marker(5, 6)})},
        {"circle: the ellipse of its box", make<CDimCircle>({{0, 0}, {10, 0}}), true, nullptr,
         join({{"pen 0000ff dotted"}, marker(0, 0), {"ellipse 0,-5,10,5"}})},
        {"rectangle drawn up and left: the box as given", make<CDimRect>({{10, 5}, {0, 0}}), false, "3",
         join({{"pen 0000ff solid", "text 10,5 3|L 0000ff"}, marker(10, 5), {"rect 10,5,0,0"}})},
        {"polygon: back to the start", std::move(polygon), false, nullptr,
         join({{"pen 0000ff solid"}, marker(0, 0), {"line 10,0", "line 0,10", "line 0,0", "line 0,0"}})},
    };
    // By reference, since each Case owns its item through a unique_ptr.
    for (Case& c : cases) {
        RecordingCanvas dc;
        c.dim->Draw(dc, c.highlight, c.text);
        EXPECT_EQ(dc.calls, c.expected) << c.what;
    }
}

// With highlight false, the selected flag alone still makes the first call a dotted pen.
TEST(DimDraw, SelectionDotsThePen) {
    auto dim = make<CDim>({{1, 1}});
    dim->selected = true;
    RecordingCanvas dc;
    dim->Draw(dc, false, nullptr);
    ASSERT_FALSE(dc.calls.empty());
    EXPECT_EQ(dc.calls[0], "pen 0000ff dotted");
}

TEST(DimDraw, BendsAsDiamondsInTheShiftedColour) {
    auto line = make<CDimLine>({{0, 0}, {20, 20}, {40, 0}, {60, 20}, {80, 0}});
    // The normal pen prints the low 24 bits, "ab12ff". The bend pen is the value shifted right by
    // 8: 0x00AB12FF >> 8 = 0x00AB12, printed "00ab12".
    line->colour = 0x00AB12FF;
    line->Tortuosity(TortuositySettings{}, 1.0, 1.0, nullptr); // bends at (0,0), (40,0), (60,20)
    RecordingCanvas dc;
    line->Draw(dc, false, nullptr);
    // A diamond with corners 3 pixels from the point, traced from the left corner through the
    // bottom (y + 3), right and top back to the left.
    auto diamond = [](int x, int y) {
        auto at = [](const char* op, int px, int py) {
            return std::string(op) + " " + std::to_string(px) + "," + std::to_string(py);
        };
        return Calls{at("move", x - 3, y), at("line", x, y + 3), at("line", x + 3, y), at("line", x, y - 3),
                     at("line", x - 3, y)};
    };
    // The path is drawn first, then one pen change, then a diamond at each bend that Tortuosity
    // recorded, in that order.
    const Calls expected = join({{"pen ab12ff solid"},
                                 marker(0, 0),
                                 {"line 20,20", "line 40,0", "line 60,20", "line 80,0", "pen 00ab12 solid"},
                                 diamond(0, 0),
                                 diamond(40, 0),
                                 diamond(60, 20)});
    EXPECT_EQ(dc.calls, expected);
}

// Items with no points make no calls, even when highlighted and given a number.
TEST(DimDraw, NothingWithoutPoints) {
    RecordingCanvas dc;
    CDimLine().Draw(dc, true, "1");
    CDimCircle().Draw(dc, false, nullptr);
    EXPECT_TRUE(dc.calls.empty());
}

namespace {

// Every coordinate a drawing reaches: the ends of lines and the corners of boxes.
class ReachCanvas : public CDimCanvas {
public:
    // The pen and text are ignored: only the coordinates strokes reach count toward the bounds.
    void SetPen(COLORREF, PenStyle) override {}
    void MoveTo(CPoint p) override { add(p); }
    void LineTo(CPoint p) override { add(p); }
    void Ellipse(const CRect& r) override { box(r); }
    void Rectangle(const CRect& r) override { box(r); }
    void TextAt(CPoint, const std::string&, COLORREF) override {}

    // Stays false until the first coordinate arrives.
    bool any = false;
    CRect reached; // right and bottom inclusive

private:
    // A box counts by its two given corners, so a rectangle drawn up and left still adds both
    // extremes.
    void box(const CRect& r) {
        add(CPoint(r.left, r.top));
        add(CPoint(r.right, r.bottom));
    }
    void add(CPoint p) {
        // The first point seeds the rectangle; otherwise the default CRect would pull the reach
        // toward its own corners.
        if (!any) reached = CRect(p.x, p.y, p.x, p.y);
        reached = CRect(std::min(reached.left, p.x), std::min(reached.top, p.y), std::max(reached.right, p.x),
                        std::max(reached.bottom, p.y));
        any = true;
    }
};

// Kind 0 gives a one-point line. Kinds 2 and 3 give a circle or rectangle with 1 or 2 points.
// Kinds 1, 4 and 5 give 1 to 7 points, and any other kind falls to a plain line. Coordinates lie
// in [-500, 500].
std::unique_ptr<CDim> randomItem(std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> coordinate(-500, 500), kind(0, 5), count(1, 7), width(1, 30);
    std::vector<CPoint> pts;
    const int32_t k = kind(rng);
    const int32_t n = k == 0             ? 1
                      : k == 2 || k == 3 ? int32_t(std::uniform_int_distribution<int32_t>(1, 2)(rng))
                                         : count(rng);
    for (int32_t i = 0; i < n; ++i)
        pts.push_back(CPoint(coordinate(rng), coordinate(rng)));
    switch (k) {
    case 2:
        return makeDim<CDimCircle>(pts);
    case 3:
        return makeDim<CDimRect>(pts);
    case 4:
        return closedPolygon(pts);
    case 5: {
        // Wide, and bent: the outline and the bend marks are drawn too.
        auto line = makeDim<CDimLine>(pts, width(rng));
        // Bends are recorded before drawing, so their marks are inside what the bounds must cover.
        line->Tortuosity(TortuositySettings{}, 1.0, 1.0, nullptr);
        return line;
    }
    default:
        return makeDim<CDimLine>(pts);
    }
}

} // namespace

// The fixed seed makes all 2000 trials repeat exactly. Each item is drawn both plain and
// highlighted against the same bounds.
TEST(DimDraw, EveryLineLiesWithinTheStrokeBounds) {
    std::mt19937 rng(23);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::unique_ptr<CDim> dim = randomItem(rng);
        const CRect bounds = dim->StrokeBounds();
        for (const bool highlight : {false, true}) {
            ReachCanvas dc;
            dim->Draw(dc, highlight, "12");
            // Every random item has at least one point, so at least its marker is drawn.
            ASSERT_TRUE(dc.any);
            const CRect& r = dc.reached;
            ASSERT_TRUE(r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
                        r.bottom <= bounds.bottom)
                << "trial " << trial << " reached " << r.left << "," << r.top << "-" << r.right << ","
                << r.bottom << " bounds " << bounds.left << "," << bounds.top << "-" << bounds.right << ","
                << bounds.bottom;
            // Highlighted, an item draws everything the bounds allow for: they are no wider.
            if (highlight) ASSERT_EQ(r, bounds) << "trial " << trial;
        }
    }
}

// A marker spans 3 pixels each side of a point. For (INT32_MAX - 1, 0), x + 3 passes INT32_MAX, so
// the bounds become the whole range. The same happens with INT32_MIN + 2 - 3 in y. INT32_MAX - 3 +
// 3 lands exactly on INT32_MAX and still fits, giving INT32_MAX - 6 to INT32_MAX. A line with no
// points gives an empty CRect.
TEST(DimDraw, MarkersThatWrapRoundMakeTheBoundsTheWholeRange) {
    const CRect whole(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(make<CDimLine>({{INT32_MAX - 1, 0}})->StrokeBounds(), whole);
    EXPECT_EQ(make<CDim>({{0, 0}, {5, INT32_MIN + 2}})->StrokeBounds(), whole);
    EXPECT_EQ(make<CDimLine>({{INT32_MAX - 3, INT32_MIN + 3}})->StrokeBounds(),
              CRect(INT32_MAX - 6, INT32_MIN, INT32_MAX, INT32_MIN + 6));
    EXPECT_EQ(CDimLine().StrokeBounds(), CRect());
}

TEST(DimDraw, AnItemTheCanvasCannotShowDrawsNothing) {
    // Shows answers false, so Draw must ask before its first call and then make none. The asked
    // list is mutable because Shows is const.
    struct Refusing : RecordingCanvas {
        bool Shows(const CRect& strokes, CPoint textAt, const std::string& text) const override {
            asked.push_back({strokes, textAt, text});
            return false;
        }
        struct Asked {
            CRect strokes;
            CPoint textAt;
            std::string text;
        };
        mutable std::vector<Asked> asked;
    } dc;
    // The rectangle's first point is (10, 5). The text position asked about is that point, and the
    // text is the number, a newline, then the label.
    auto dim = make<CDimRect>({{10, 5}, {0, 0}});
    dim->Draw(dc, false, "7");
    EXPECT_TRUE(dc.calls.empty());
    ASSERT_EQ(dc.asked.size(), 1u);
    EXPECT_EQ(dc.asked[0].strokes, dim->StrokeBounds());
    EXPECT_EQ(dc.asked[0].textAt, CPoint(10, 5));
    EXPECT_EQ(dc.asked[0].text, "7\nL");
    // Without a number there is no text to ask about.
    dim->Draw(dc, false, nullptr);
    // The second Draw still asks exactly once, now with empty text.
    ASSERT_EQ(dc.asked.size(), 2u);
    EXPECT_EQ(dc.asked[1].text, "");
}
