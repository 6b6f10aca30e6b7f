// The grid picture read from a Windows metafile: a hand-made file with the records a grid
// is drawn with, where its points land in the image's centred square, the document's
// Chalkley and user grids, and damaged files, which give no grid and never read past
// their bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "imagedoc/MetafileGrid.h"
#include "shell/Settings.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// A metafile written record by record; file() puts the header before them and the
// end record after them.
class WmfWriter {
public:
    void record(uint16_t function, std::initializer_list<int> params) {
        put32(m_body, uint32_t(3 + params.size()));
        put16(m_body, function);
        for (int p : params)
            put16(m_body, uint16_t(p));
        m_maxRecord = std::max<uint32_t>(m_maxRecord, uint32_t(3 + params.size()));
    }
    std::vector<uint8_t> file(uint16_t objects) const {
        std::vector<uint8_t> out;
        const uint32_t words = 9 + uint32_t(m_body.size() / 2) + 3;
        put16(out, 1);      // memory metafile
        put16(out, 9);      // header words
        put16(out, 0x0300); // version
        put32(out, words);
        put16(out, objects);
        put32(out, m_maxRecord);
        put16(out, 0);
        out.insert(out.end(), m_body.begin(), m_body.end());
        put32(out, 3);
        put16(out, 0); // end of file
        return out;
    }

private:
    static void put16(std::vector<uint8_t>& v, uint16_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        put16(v, uint16_t(x));
        put16(v, uint16_t(x >> 16));
    }
    std::vector<uint8_t> m_body;
    uint32_t m_maxRecord = 3;
};

// A grid of 200 x 100 units: a red line, a polyline, an ellipse and a rectangle without
// fill, a blue filled triangle and one green pixel.
std::vector<uint8_t> handMadeGrid() {
    WmfWriter w;
    w.record(0x020B, {0, 0});                     // window origin (y, x)
    w.record(0x020C, {100, 200});                 // window extent (y, x)
    w.record(0x0102, {1});                        // background mode: nothing of a grid
    w.record(0x02FA, {0, 1, 0, 0x00FF, 0});       // red solid pen into slot 0
    w.record(0x012D, {0});                        // select it
    w.record(0x02FC, {1, 0, 0, 0});               // hollow brush into slot 1
    w.record(0x012D, {1});                        // select it
    w.record(0x0214, {10, 20});                   // move to (20, 10)
    w.record(0x0213, {10, 180});                  // line to (180, 10)
    w.record(0x0325, {3, 0, 0, 100, 50, 200, 0}); // polyline (0,0) (100,50) (200,0)
    w.record(0x0418, {90, 150, 30, 50});          // ellipse: bottom, right, top, left
    w.record(0x041B, {60, 40, 20, 10});           // rectangle
    w.record(0x02FC, {0, 0, 0x00FF, 0});          // solid blue brush (colour 0xFF0000) into slot 2
    w.record(0x012D, {2});
    w.record(0x0324, {3, 0, 100, 10, 90, 20, 100}); // filled triangle
    w.record(0x041F, {0xFF00, 0x0000, 5, 7});       // green pixel at (7, 5)
    return w.file(3);
}

std::optional<MetafileGrid> readGrid(const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
    return MetafileGrid::Read(bytes.data(), bytes.size(), why);
}

} // namespace

TEST(MetafileGrid, HandMadeFileGivesItsShapesInItsWindow) {
    std::string why;
    const std::optional<MetafileGrid> grid = readGrid(handMadeGrid(), &why);
    ASSERT_TRUE(grid) << why;
    EXPECT_EQ(grid->frame, CRect(0, 0, 200, 100));
    ASSERT_EQ(grid->shapes.size(), 6u);
    using S = MetafileShape;
    struct Expected {
        S::Kind kind;
        std::vector<CPoint> points;
        bool filled;
        COLORREF colour; // the pen's, or the brush's when filled
    };
    const Expected expected[] = {
        {S::polyline, {{20, 10}, {180, 10}}, false, 0x0000FF},
        {S::polyline, {{0, 0}, {100, 50}, {200, 0}}, false, 0x0000FF},
        {S::ellipse, {{50, 30}, {150, 90}}, false, 0x0000FF},
        {S::rectangle, {{10, 20}, {40, 60}}, false, 0x0000FF},
        {S::polygon, {{0, 100}, {10, 90}, {20, 100}}, true, 0xFF0000},
        {S::pixel, {{7, 5}}, false, 0x00FF00},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const S& s = grid->shapes[i];
        EXPECT_EQ(s.kind, expected[i].kind);
        EXPECT_EQ(s.points, expected[i].points);
        EXPECT_EQ(s.filled, expected[i].filled);
        EXPECT_EQ(expected[i].filled ? s.brush : s.pen, expected[i].colour);
        EXPECT_TRUE(s.outlined);
    }

    // Played into the centred square of a 300 x 200 image: (50, 0)-(250, 200).
    const CRect square = MetafileGrid::TargetSquare(300, 200);
    EXPECT_EQ(square, CRect(50, 0, 250, 200));
    double x = 0, y = 0;
    grid->Map(CPoint(20, 10), square, &x, &y);
    EXPECT_DOUBLE_EQ(x, 70.0);
    EXPECT_DOUBLE_EQ(y, 20.0);
    grid->Map(CPoint(200, 100), square, &x, &y);
    EXPECT_DOUBLE_EQ(x, 250.0);
    EXPECT_DOUBLE_EQ(y, 200.0);
}

TEST(MetafileGrid, TargetIsTheLargestCentredSquare) {
    struct Case {
        int32_t w, h;
        CRect square;
    };
    const Case cases[] = {
        {300, 200, CRect(50, 0, 250, 200)},
        {200, 301, CRect(0, 50, 200, 250)},
        {64, 64, CRect(0, 0, 64, 64)},
        {5, 2, CRect(1, 0, 3, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetafileGrid::TargetSquare(c.w, c.h), c.square) << c.w << "x" << c.h;
}

TEST(MetafileGrid, WithoutAWindowThePictureIsAsLargeAsItsDrawing) {
    WmfWriter w;
    w.record(0x0214, {-5, 10});
    w.record(0x0213, {15, 30});
    const std::optional<MetafileGrid> grid = readGrid(w.file(0));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->frame, CRect(10, -5, 31, 16));
    // The system's default pen is black and its brush white.
    WmfWriter filled;
    filled.record(0x041B, {10, 10, 0, 0});
    const std::optional<MetafileGrid> box = readGrid(filled.file(0));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->shapes[0].pen, 0u);
    EXPECT_TRUE(box->shapes[0].filled);
    EXPECT_EQ(box->shapes[0].brush, 0xFFFFFFu);
}

TEST(MetafileGrid, DamagedFilesGiveNoGrid) {
    const std::vector<uint8_t> good = handMadeGrid();
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> v = good;
        std::copy(bytes.begin(), bytes.end(), v.begin() + std::ptrdiff_t(at));
        return v;
    };
    auto withRecord = [](uint16_t function, std::initializer_list<int> params, uint16_t objects = 3) {
        WmfWriter w;
        w.record(0x0214, {0, 0});
        w.record(0x0213, {10, 10});
        w.record(function, params);
        return w.file(objects);
    };
    std::vector<uint8_t> placeable = good;
    placeable.insert(placeable.begin(),
                     {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> zeroRecord = withRecord(0x0213, {1, 1});
    zeroRecord[18 + 10 + 10] = 0; // the third record's size: 0 words would never move on
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    const Case cases[] = {
        {"nothing", {}, "shorter"},
        {"a header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 17), "shorter"},
        {"placeable", placeable, "placeable"},
        {"not a metafile", patched(0, {7}), "not a metafile"},
        {"a size field past the end", patched(6, {0xFF, 0xFF}), "size field"},
        {"a size field inside the header", patched(6, {4, 0, 0, 0}), "size field"},
        {"a record of no size", zeroRecord, "has a size of 0"},
        {"a record past the end", patched(18, {0xFF, 0xFF, 0, 0}), "has a size of 131070"},
        {"a polyline longer than its record", withRecord(0x0325, {1000, 1, 1}), "damaged"},
        {"a negative point count", withRecord(0x0324, {-3, 1, 1}), "damaged"},
        {"a polypolygon longer than its record", withRecord(0x0538, {2, 1, 5, 0, 0, 1, 1}), "damaged"},
        {"an object beyond the table", withRecord(0x012D, {3}), "damaged"},
        {"a pen record cut short", withRecord(0x02FA, {0, 1}), "damaged"},
        {"nothing drawn",
         [] {
             WmfWriter w;
             w.record(0x020C, {10, 10});
             return w.file(0);
         }(),
         "draws nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(readGrid(c.bytes, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // Every cut of the file is refused by its size field.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(readGrid(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)))) << n;
}

class GridDocument : public ZBasicDocFixture {};

TEST_F(GridDocument, ChalkleyAndUserGridsLoadWithTheSettingsAndTheArchive) {
    const std::vector<uint8_t> bytes = handMadeGrid();
    dir.write("program/chalkley.wmf", bytes);
    dir.write("mine.wmf", bytes);
    theProgramFolder = dir.file("program") + "/";

    theProfile.WriteInt("grid", "gridstyle", 2);
    InContext<ZBasicDoc> chalkley;
    ASSERT_TRUE(chalkley.OnNewDocument());
    ASSERT_NE(chalkley.GetGridMetafile(), nullptr);
    EXPECT_EQ(chalkley.GetGridMetafile()->shapes.size(), 6u);

    // A user file is read for any style but 2; a missing one gives no grid and no message.
    ZBasicDoc user;
    user.gridstyle = 3;
    user.m_gridUserFile = dir.file("mine.wmf");
    user.LoadChalkleyGrid();
    ASSERT_NE(user.GetGridMetafile(), nullptr);
    user.m_gridUserFile = dir.file("gone.wmf");
    user.LoadChalkleyGrid();
    EXPECT_EQ(user.GetGridMetafile(), nullptr);
    theProgramFolder = dir.file("elsewhere") + "/";
    user.gridstyle = 2;
    user.LoadChalkleyGrid();
    EXPECT_EQ(user.GetGridMetafile(), nullptr);
    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(log.contains("grid metafile"));

    // The archive's grid fields bring their picture; closing the document drops it.
    ZBasicDoc source;
    source.gridstyle = 3;
    source.m_gridUserFile = dir.file("mine.wmf");
    ZBasicDoc loaded;
    loadDoc(loaded, storeDoc(source));
    ASSERT_NE(loaded.GetGridMetafile(), nullptr);
    loaded.DeleteContents();
    EXPECT_EQ(loaded.GetGridMetafile(), nullptr);
}
