// The ".vt1" archive: the bytes of the current version, every older version read
// from files made by hand after the record layout, and damaged files refused.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/Bytes.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// One line of two points, as a list holds it: the item count, then the object.
void lineRecord(Bytes& b, bool newClass, COLORREF colour, int32_t width, const std::string& label,
                std::initializer_list<CPoint> points) {
    // Only the first line record in a file carries the class name, with tag 1; each later one
    // refers back to it, so callers pass newClass true for the first record they write and false
    // after.
    if (newClass)
        b.newClass(1, "CDimLine");
    else
        b.u16(0x8001); // the class of the first object written
    // After the class come a 32-bit 3, the colour, the width, the label and a 16-bit point count,
    // then each point as two 32-bit integers.
    b.u32(3).u32(colour).i32(width).str(label).u16(uint16_t(points.size()));
    for (const CPoint& p : points)
        b.i32(p.x).i32(p.y);
}

// A document with every field away from its default.
void fill(ZBasicDoc& doc) {
    doc.m_target = CPoint(5, 6);
    doc.m_showTarget = 1;
    doc.magx = 0.5;
    doc.magy = 0.25;
    doc.calibrated = 1;
    doc.userunits = "mm";
    doc.m_origin = CPoint(10, 20);
    doc.m_roi = CRect(1, 2, 30, 40);
    doc.m_imagePath = "b.bmp";
    doc.m_captureTime = 1700000000;
    doc.m_notes = "Equalise\r\n";
    doc.gridstyle = 2;
    doc.gridunits = 1;
    doc.gridshow = 1;
    doc.m_gridSpacing = 50.0;
    doc.m_gridColour = 0x808080;
    doc.m_gridUserFile = "g.emf";
    doc.m_paletteIndex = 3;
    doc.m_zeroAsBlack = 1;
    doc.magname = "x10";
    doc.magdate = 1234;
    doc.m_captureSource = "ueye";
    doc.m_image = patternImage(4, 4);
    doc.m_image->setOrigin(7, 8);
    doc.m_saveCount = 4;
    doc.m_subjectId = "AB_1";
    doc.m_examId = 12;
    doc.m_result = "r";
    doc.List(0).colour = 0x0000FF;
    doc.List(3).colour = 0xFF6464;
    doc.List(3).width = 2;
    const CPoint second(3, 4);
    // AddDimension adds to the current list, still list 0 here, so the two-point line lands in
    // list 0; only after SetCurrentListIndex(3) does the labelled one-point line go to list 3.
    doc.AddDimensionPoint(doc.AddDimension(CPoint(1, 2), CDimList::line), &second);
    doc.SetCurrentListIndex(3);
    doc.List(3).SetLabel(doc.AddDimension(CPoint(9, 9), CDimList::line), "L1");
}

std::vector<uint8_t> expectedCurrent() {
    Bytes b;
    // Version 11 leads, then the target, the crosshair flag, both magnifications, the calibrated
    // flag and the units, in the order fill sets them.
    b.u32(11).i32(5).i32(6).i32(1).f64(0.5).f64(0.25).i32(1).str("mm");
    b.i32(10).i32(20).i32(1).i32(2).i32(30).i32(40).zeros(16).str("b.bmp");
    b.i32(1700000000).str("Equalise\r\n");
    b.i32(2).i32(1).i32(1).f64(50.0).u32(0x808080).str("g.emf");
    // The 9 is the number of lists; the palette index follows, then zero as black written as -1
    // when set and 0 when clear, then magnification name and date, capture source and the image
    // origin 7, 8.
    b.i32(9).i32(3).i32(-1).str("x10").i32(1234).str("ueye").i32(7).i32(8);
    // Each list is a 16-bit item count followed by its records: list 0 holds one line, lists 1 and
    // 2 none, list 3 the labelled line, lists 4 to 8 none.
    b.u16(1);
    lineRecord(b, true, 0x0000FF, 1, "", {CPoint(1, 2), CPoint(3, 4)});
    b.u16(0).u16(0).u16(1);
    lineRecord(b, false, 0xFF6464, 2, "L1", {CPoint(9, 9)});
    for (int i = 4; i < 9; ++i)
        b.u16(0);
    // The save count appears as 5, already raised from the 4 that fill set; the block's last
    // string repeats the capture source.
    b.u32(2).u32(5).str("AB_1").i32(12).str("").str("r").str("").str("ueye");
    return b.b;
}

// The fields every version has, in the layout's order, up to the image path.
Bytes head(uint32_t version) {
    Bytes b;
    b.u32(version).i32(5).i32(6).i32(0).f64(2.0).f64(3.0).i32(1).str("um");
    b.i32(10).i32(20).i32(1).i32(2).i32(30).i32(40).zeros(16).str("");
    return b;
}

// An older file made by hand from the layout: each field present from the version the layout names.
std::vector<uint8_t> olderFile(uint32_t version, int32_t storedLists) {
    Bytes b = head(version);
    if (version > 1) b.i32(99).str("note");
    if (version > 2) b.i32(1).i32(1).i32(1).f64(25.0).u32(0x112233);
    if (version > 3) b.str("grid.emf");
    // storedLists sets both the stored count and how many lists follow, so a file from version 6
    // on may hold fewer than nine.
    if (version > 5) b.i32(storedLists);
    if (version > 6) b.i32(4).i32(0);
    if (version > 7) b.str("x4").i32(77);
    if (version > 9) b.str("stored note");
    if (version > 10) b.i32(0).i32(0);
    // Each list holds one line whose x is the list's place in the file.
    const int32_t lists = version > 5 ? storedLists : version == 5 ? 2 : 1;
    for (int32_t i = 0; i < lists; ++i) {
        b.u16(1);
        lineRecord(b, i == 0, 0xFF, 1, "", {CPoint(i, 0)});
    }
    // The trailing block from version 9: the reader takes 4 as the exam id and the last string,
    // "block note", as the capture source.
    if (version > 8) b.u32(2).u32(3).str("S").i32(4).str("").str("").str("").str("block note");
    return b.b;
}

TEST(ZBasicDocArchive, CurrentVersionBytes) {
    ZBasicDoc doc;
    fill(doc);
    EXPECT_EQ(storeDoc(doc), expectedCurrent());
    // Storing raises the save count from 4 to 5 and leaves lists 7 and 8 hidden, though fill hides
    // neither.
    EXPECT_EQ(doc.m_saveCount, 5);
    EXPECT_TRUE(doc.List(7).hidden);
    EXPECT_TRUE(doc.List(8).hidden);

    // Without an image the origin is written as 0, 0; zero as black clear is 0.
    ZBasicDoc plain;
    plain.m_zeroAsBlack = 0;
    const std::vector<uint8_t> bytes = storeDoc(plain);
    Bytes tail;
    // A new document with zero as black clear writes 9 lists, palette 0, flag 0, the name
    // "default", date 0, an empty capture source and an image origin of 0, 0.
    tail.i32(9).i32(0).i32(0).str("default").i32(0).str("").i32(0).i32(0);
    // The sum covers the bytes before the list count in a new document's file, so the slice starts
    // at the 9.
    const size_t at = 4 + 8 + 4 + 16 + 4 + 3 + 8 + 32 + 1 + 4 + 1 + 12 + 8 + 4 + 1;
    ASSERT_GT(bytes.size(), at + tail.b.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + tail.b.size())),
              tail.b);
}

TEST(ZBasicDocArchive, CurrentVersionReadsBack) {
    ZBasicDoc doc;
    loadDoc(doc, expectedCurrent());
    EXPECT_EQ(doc.m_target, CPoint(5, 6));
    EXPECT_EQ(doc.magx, 0.5);
    EXPECT_EQ(doc.magy, 0.25);
    EXPECT_EQ(doc.userunits, "mm");
    EXPECT_EQ(doc.m_origin, CPoint(10, 20));
    EXPECT_EQ(doc.m_roi, CRect(1, 2, 30, 40));
    EXPECT_EQ(doc.m_imagePath, "b.bmp");
    EXPECT_EQ(doc.m_captureTime, 1700000000);
    EXPECT_EQ(doc.m_notes, "Equalise\r\n");
    EXPECT_EQ(doc.gridstyle, 2);
    EXPECT_EQ(doc.m_gridSpacing, 50.0);
    EXPECT_EQ(doc.m_gridUserFile, "g.emf");
    EXPECT_EQ(doc.m_paletteIndex, 3);
    EXPECT_EQ(doc.m_zeroAsBlack, 1);
    EXPECT_EQ(doc.magname, "x10");
    EXPECT_EQ(doc.magdate, 1234);
    EXPECT_EQ(doc.m_imageOrigin, CPoint(7, 8));
    EXPECT_EQ(doc.m_subjectId, "AB_1");
    EXPECT_EQ(doc.m_captureSource, "ueye");
    ASSERT_EQ(doc.List(0).GetCount(), 1);
    ASSERT_EQ(doc.List(3).GetCount(), 1);
    EXPECT_EQ(doc.List(3).GetAt(0)->label, "L1");
    EXPECT_EQ(doc.List(3).GetAt(0)->width, 2);
    EXPECT_TRUE(doc.List(7).hidden);
    EXPECT_TRUE(doc.List(8).hidden);

    // Zero as black survives a cycle either way.
    for (uint8_t zero : {uint8_t(0), uint8_t(1)}) {
        doc.m_zeroAsBlack = zero;
        ZBasicDoc again;
        // again starts from the opposite value, so the check passes only if the flag is read from
        // the file rather than left as it was.
        again.m_zeroAsBlack = uint8_t(1 - zero);
        loadDoc(again, storeDoc(doc));
        EXPECT_EQ(again.m_zeroAsBlack, zero);
    }
}

TEST(ZBasicDocArchive, OlderVersionsRead) {
    struct Case {
        uint32_t version;
        int32_t storedLists;
        std::vector<int> filledLists; // the lists that get a line, in file order
        bool hasGrid, hasPalette, hasMagName;
        // note is the capture source expected after loading: files before version 9 have no
        // trailing block and come back with the fixed text "version <=9", later ones with the
        // block's last string.
        const char* note;
    };
    const Case cases[] = {
        {1, 0, {0}, false, false, false, "version <=9"},
        {2, 0, {0}, false, false, false, "version <=9"},
        {3, 0, {0}, true, false, false, "version <=9"},
        {4, 0, {0}, true, false, false, "version <=9"},
        {5, 0, {0, 2}, true, false, false, "version <=9"},
        {6, 3, {0, 1, 2}, true, false, false, "version <=9"},
        {7, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, true, false, "version <=9"},
        {8, 1, {0}, true, true, true, "version <=9"},
        {9, 2, {0, 1}, true, true, true, "block note"},
        {10, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, true, true, "block note"},
        {11, 0, {}, true, true, true, "block note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ZBasicDoc doc;
        // These values show what a version lacking a field keeps: grid spacing, magnification name
        // and zero as black stay as set, while the image origin is expected at 0, 0 for every
        // version.
        doc.m_gridSpacing = 77.0;
        doc.magname = "from settings";
        doc.m_zeroAsBlack = 1;
        doc.m_imageOrigin = CPoint(3, 3);
        loadDoc(doc, olderFile(c.version, c.storedLists));
        EXPECT_EQ(doc.m_target, CPoint(5, 6));
        EXPECT_EQ(doc.m_roi, CRect(1, 2, 30, 40));
        EXPECT_EQ(doc.m_captureTime, c.version > 1 ? 99 : 0);
        EXPECT_EQ(doc.m_notes, c.version > 1 ? "note" : "");
        EXPECT_EQ(doc.m_gridSpacing, c.hasGrid ? 25.0 : 77.0);
        EXPECT_EQ(doc.m_gridUserFile, c.version > 3 ? "grid.emf" : "");
        EXPECT_EQ(doc.m_paletteIndex, c.hasPalette ? 4 : 0);
        EXPECT_EQ(doc.m_zeroAsBlack, c.hasPalette ? 0 : 1);
        EXPECT_EQ(doc.magname, c.hasMagName ? "x4" : "from settings");
        EXPECT_EQ(doc.m_captureSource, c.note);
        EXPECT_EQ(doc.m_imageOrigin, CPoint(0, 0));
        EXPECT_EQ(doc.m_examId, c.version > 8 ? 4 : -1);
        for (int i = 0; i < ZBasicDoc::kListCount; ++i) {
            const auto at = std::find(c.filledLists.begin(), c.filledLists.end(), i);
            if (at == c.filledLists.end()) {
                EXPECT_EQ(doc.List(i).GetCount(), 0) << "list " << i;
                continue;
            }
            ASSERT_EQ(doc.List(i).GetCount(), 1) << "list " << i;
            CPoint p;
            doc.List(i).GetAt(0)->GetPoint(0, &p);
            // The point's x is the line's place in the file, so it must equal the list's position
            // in filledLists; this shows version 5's second line landing in list 2.
            EXPECT_EQ(p.x, at - c.filledLists.begin()) << "list " << i;
        }
        EXPECT_EQ(doc.List(7).hidden, c.version > 5);
        EXPECT_EQ(doc.List(8).hidden, c.version > 5);
    }
}

class ZBasicDocOpen : public ZBasicDocFixture {
protected:
    bool open(const std::vector<uint8_t>& bytes) {
        // The file goes through OnOpenDocument, so a refusal reaches the script's messages and the
        // log.
        const std::string path = dir.write("in.vt1", bytes);
        InContext<ZBasicDoc> doc;
        return doc.OnOpenDocument(path);
    }
};

TEST_F(ZBasicDocOpen, MoreThanNineListsRefusedWithAMessage) {
    // Twelve stored, then nine good lists and a link block: read as nine, the file would open.
    for (int32_t stored : {12, 10, -1}) {
        SCOPED_TRACE(stored);
        std::vector<uint8_t> file = olderFile(11, 9);
        // The sum walks head() and the version 11 fields of olderFile to the list count, each
        // string taking one byte more than its text: "note" 5, "grid.emf" 9.
        const size_t countAt = 4 + 8 + 4 + 16 + 4 + 3 + 8 + 32 + 1 + 4 + 5 + 12 + 8 + 4 + 9;
        Bytes count;
        count.i32(stored);
        std::copy(count.b.begin(), count.b.end(), file.begin() + long(countAt));
        script.messages.clear();
        EXPECT_FALSE(open(file));
        EXPECT_TRUE(script.shown(std::to_string(stored) + " dimension lists")) << script.lastMessage();
        EXPECT_TRUE(
            log.contains("image document with " + std::to_string(stored) + " dimension lists refused"));
    }
    // Nine is what a file holds.
    script.messages.clear();
    EXPECT_TRUE(open(olderFile(11, 9)));
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
}

TEST_F(ZBasicDocOpen, UnknownVersionsRefused) {
    for (uint32_t version : {0u, 12u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> file = olderFile(11, 9);
        file[0] = uint8_t(version);
        // Bytes 1 to 3 take one shifted byte, which gives the intended little-endian value for
        // these three versions: 0 and 12 have zero upper bytes, all ones has 0xFF in each.
        file[1] = file[2] = file[3] = uint8_t(version >> 8);
        script.messages.clear();
        EXPECT_FALSE(open(file));
        EXPECT_EQ(script.messages.size(), 1u);
    }
}

TEST_F(ZBasicDocOpen, EveryCutOfAFileGivesOneMessage) {
    ZBasicDoc source;
    fill(source);
    source.m_imagePath.clear(); // the cuts, not the missing image, are what is refused
    const std::vector<uint8_t> full = storeDoc(source);
    // Every length from 1 byte to one short of the whole file is tried; each must be refused with
    // one message and leave no lists and no image.
    for (size_t cut = 1; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        script.messages.clear();
        const std::string path =
            dir.write("in.vt1", std::vector<uint8_t>(full.begin(), full.begin() + long(cut)));
        InContext<ZBasicDoc> doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(script.messages.size(), 1u);
        // A refused file leaves an empty document.
        for (int i = 0; i < ZBasicDoc::kListCount; ++i)
            EXPECT_EQ(doc.List(i).GetCount(), 0);
        EXPECT_EQ(doc.m_image, nullptr);
    }
    script.messages.clear();
    InContext<ZBasicDoc> doc;
    EXPECT_TRUE(doc.OnOpenDocument(dir.write("in.vt1", full)));
    EXPECT_EQ(doc.List(0).GetCount(), 1);
}

} // namespace
