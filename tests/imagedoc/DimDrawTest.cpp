// What each class draws, recorded through a canvas and compared with the calls
// written out by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "imagedoc/Dim.h"
#include "support/DimTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

template <class T> std::unique_ptr<T> make(const std::vector<CPoint>& pts, int32_t width = 1) {
    auto d = makeDim<T>(pts, width);
    d->colour = 0x0000FF;
    d->label = "L";
    return d;
}

// The cross of a point marker; the pen ends at the point.
Calls marker(int x, int y) {
    auto at = [](const char* op, int px, int py) {
        return std::string(op) + " " + std::to_string(px) + "," + std::to_string(py);
    };
    return {at("move", x - 3, y), at("line", x + 3, y), at("move", x, y - 3), at("line", x, y + 3),
            at("move", x, y)};
}

Calls join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(DimDraw, EveryClassThroughTheCanvas) {
    struct Case {
        const char* what;
        std::unique_ptr<CDim> dim;
        bool highlight;
        const char* text;
        Calls expected;
    };
    auto polygon = closedPolygon({{0, 0}, {10, 0}, {0, 10}});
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
    for (Case& c : cases) {
        RecordingCanvas dc;
        c.dim->Draw(dc, c.highlight, c.text);
        EXPECT_EQ(dc.calls, c.expected) << c.what;
    }
}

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
    line->colour = 0x00AB12FF;
    line->Tortuosity(1.0, 1.0, nullptr); // bends at (0,0), (40,0), (60,20)
    RecordingCanvas dc;
    line->Draw(dc, false, nullptr);
    auto diamond = [](int x, int y) {
        auto at = [](const char* op, int px, int py) {
            return std::string(op) + " " + std::to_string(px) + "," + std::to_string(py);
        };
        return Calls{at("move", x - 3, y), at("line", x, y + 3), at("line", x + 3, y), at("line", x, y - 3),
                     at("line", x - 3, y)};
    };
    const Calls expected = join({{"pen ab12ff solid"},
                                 marker(0, 0),
                                 {"line 20,20", "line 40,0", "line 60,20", "line 80,0", "pen 00ab12 solid"},
                                 diamond(0, 0),
                                 diamond(40, 0),
                                 diamond(60, 20)});
    EXPECT_EQ(dc.calls, expected);
}

TEST(DimDraw, NothingWithoutPoints) {
    RecordingCanvas dc;
    CDimLine().Draw(dc, true, "1");
    CDimCircle().Draw(dc, false, nullptr);
    EXPECT_TRUE(dc.calls.empty());
}
