// Results tables: the ".rst" archive, number formatting, slot order, the
// comma-separated export, rows and the program-wide openers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/LogCapture.h"
#include "support/ScriptedUi.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in order into one byte vector.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Writes the low byte first, as every number in the archive is stored.
Bytes u16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}
Bytes le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// One length byte, then the characters. The uint8_t cast only fits strings of up to 255
// characters.
Bytes text8(const std::string& s) {
    Bytes out{uint8_t(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
// The bytes a class takes the first time it appears in the archive: the 0xFFFF tag, schema 0, a
// two-byte name length, then the name.
Bytes newClass(const std::string& name) {
    return cat({u16(0xFFFF), u16(0), u16(uint16_t(name.size())), Bytes(name.begin(), name.end())});
}

// The archive's scope ends before takeBytes, so the bytes are taken only once the archive has
// finished with the stream.
Bytes store(CResultDoc& doc) {
    CMemStream stream;
    {
        CArchive ar(stream, CArchive::store);
        doc.Serialize(ar);
    }
    return stream.takeBytes();
}
void load(CResultDoc& doc, Bytes bytes) {
    CMemStream stream(std::move(bytes));
    CArchive ar(stream, CArchive::load);
    doc.Serialize(ar);
}

// Two columns added out of display order: "b" shows first.
const ResultColumnDesc kTwo[] = {
    {1, 1, "a", 3, 5, 1},
    {0, 1, "b", 4, 6, 2},
};

// The columns are stored in the order they were added. The first brings its Ccolformat class with
// it; the second refers back to that class with 0x8001 and then has the same six fields as its
// ResultColumnDesc.
Bytes twoColumnsBytes() {
    return cat({u16(2), newClass("Ccolformat"), u16(1), u16(1), text8("a"), u16(3), u16(5), u16(1),
                u16(0x8001), u16(0), u16(1), text8("b"), u16(4), u16(6), u16(2)});
}
// One row "x", "y" kept by slot: slot 0 (column "b") holds text 2.
Bytes oneRowBytes() {
    // The texts are stored in slot order: slot 0 is column "b", which shows the row's second text,
    // so "y" comes before "x".
    return cat({u16(1), newClass("CStringArray"), u16(2), text8("y"), text8("x")});
}

// Builds a row with its two texts and its numeric values, which fill the non-text columns in the
// order they were added.
CResultRecord record(const std::string& t1, const std::string& t2, std::vector<double> values = {}) {
    CResultRecord r;
    r.m_text1 = t1;
    r.m_text2 = t2;
    r.m_values = std::move(values);
    return r;
}

} // namespace

TEST(ResultArchive, GoldenBytesOfTheCurrentForm) {
    CResultDoc doc;
    doc.AddColumns(2, kTwo);
    doc.AddRow(record("x", "y"));
    doc.m_subjectId = "S1";
    doc.m_examId = 7;
    doc.m_saveCount = 4;
    // The link block follows the 0xFFFFFFFF marker. The counter is written one higher than
    // m_saveCount, so 4 goes out as 5, followed by subject "S1", exam 7 and four empty strings.
    const Bytes link =
        cat({le32(2), le32(5), text8("S1"), le32(7), text8(""), text8(""), text8(""), text8("")});
    EXPECT_EQ(store(doc), cat({twoColumnsBytes(), le32(0xFFFFFFFF), link, u16(2), u16(1), oneRowBytes()}));
}

TEST(ResultArchive, RoundTripKeepsEverythingAndCountsTheSave) {
    const ResultColumnDesc cols[] = {
        {0, 1, "file", 10, 0, 0}, {1, 1, "units", 4, 0, 0}, {2, 1, "d", 8, 7, 1}};
    CResultDoc doc;
    doc.AddColumns(3, cols);
    doc.AddRow(record("f1", "um", {12.345}));
    doc.AddRow(record("f2", "um", {-0.04}));
    doc.m_subjectId = "AB_1";
    doc.m_examId = 12;
    doc.m_result = "r";
    doc.m_saveCount = 2;
    const Bytes first = store(doc);

    CResultDoc back;
    load(back, first);
    EXPECT_EQ(back.m_saveCount, 3);
    EXPECT_EQ(back.m_subjectId, "AB_1");
    EXPECT_EQ(back.m_examId, 12);
    EXPECT_EQ(back.m_result, "r");
    ASSERT_EQ(back.ColumnCount(), 3);
    ASSERT_EQ(back.RowCount(), 2);
    EXPECT_EQ(back.m_nColumns, 3);
    EXPECT_EQ(back.m_nRows, 2);
    EXPECT_EQ(back.Column(2)->m_title, "d");
    EXPECT_EQ(back.Column(2)->m_fieldWidth, 7);
    // -0.04 with field width 7 and precision 1 prints as "-0.0" padded to 7 characters.
    EXPECT_EQ(back.CellText(1, 2), "   -0.0");
    EXPECT_EQ(back.ExportText(), doc.ExportText());

    // Written again, only the save counter differs (4 instead of 3).
    Bytes again = store(back);
    Bytes expected = first;
    const Bytes marker = le32(0xFFFFFFFF);
    const Bytes four = le32(4);
    // The counter is the third four-byte word of the link block, 8 bytes past the start of the
    // marker, behind the marker and the version.
    auto at = std::search(expected.begin(), expected.end(), marker.begin(), marker.end());
    ASSERT_NE(at, expected.end());
    at += 8; // marker, version
    std::copy(four.begin(), four.end(), at);
    EXPECT_EQ(again, expected);
}

TEST(ResultArchive, TheSaveCounterWrapsAsItsThirtyTwoBitsOnFileDo) {
    // A file may hold any count; the save after the largest one must not overflow.
    CResultDoc doc;
    doc.AddColumns(2, kTwo);
    doc.m_saveCount = INT32_MAX;
    CResultDoc back;
    load(back, store(doc));
    // INT32_MAX plus one wraps to INT32_MIN, as a 32-bit two's complement value does.
    EXPECT_EQ(back.m_saveCount, INT32_MIN);
}

TEST(ResultArchive, OldFormWithoutLinkBlockIsRead) {
    CResultDoc doc;
    // The older form has no marker or link block, so the exam id keeps -1. CellText indexes
    // columns by slot, so cell (0, 0) is "b" with "y".
    load(doc, cat({twoColumnsBytes(), le32(2), u16(1), oneRowBytes()}));
    EXPECT_EQ(doc.m_nColumns, 2);
    EXPECT_EQ(doc.m_examId, -1);
    ASSERT_EQ(doc.RowCount(), 1);
    EXPECT_EQ(doc.CellText(0, 0), "y");
    EXPECT_EQ(doc.CellText(0, 1), "x");
    EXPECT_EQ(doc.ColumnBySlot(0)->m_title, "b");
}

TEST(ResultArchive, DamageIsAnArchiveErrorAndLeavesAnEmptyTable) {
    const Bytes full = cat({twoColumnsBytes(), le32(2), u16(1), oneRowBytes()});
    // Cuts after 1 byte, inside the first column, 8 bytes before the end and 1 byte before the
    // end. Every failed load throws and leaves no columns and no rows.
    for (size_t cut : {size_t(1), size_t(20), full.size() - 8, full.size() - 1}) {
        SCOPED_TRACE(cut);
        CResultDoc doc;
        EXPECT_THROW(load(doc, Bytes(full.begin(), full.begin() + long(cut))), CArchiveException);
        EXPECT_EQ(doc.ColumnCount(), 0);
        EXPECT_EQ(doc.RowCount(), 0);
    }
    // A row that is not a string array.
    CResultDoc doc;
    // The row is tagged with 0x8001, the Ccolformat class, so a column appears where a string
    // array belongs.
    EXPECT_THROW(load(doc, cat({twoColumnsBytes(), le32(2), u16(1), u16(1), u16(0x8001), u16(0), u16(1),
                                text8("c"), u16(1), u16(1), u16(1)})),
                 CArchiveException);
}

namespace {

// The smallest table: one column "ab", the older form without the link block, one row "x".
Bytes oneColumnBytes() {
    // Slot 0, title "ab", then 3, 5 and 1 as the remaining desc fields.
    return cat({u16(1), newClass("Ccolformat"), u16(0), u16(1), text8("ab"), u16(3), u16(5), u16(1)});
}

} // namespace

TEST(ResultArchive, ObjectTagTurnedIntoABackReferenceIsRefusedByTheDocument) {
    // Objects: class Ccolformat 1, column 2, class CStringArray 3, row 4. Each
    // file is a good one with one object tag turned into a back reference.
    const Bytes row = cat({newClass("CStringArray"), u16(1), text8("x")});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // u16(2) stands for the column and u16(4) for the first row, by the numbering above. Either
    // way, the object the document expects to be new is one it already holds.
    const Case cases[] = {
        {"a row that is the column", cat({oneColumnBytes(), le32(1), u16(1), u16(1), u16(2)})},
        {"a second row that is the first", cat({oneColumnBytes(), le32(1), u16(2), u16(2), row, u16(4)})},
        {"a second column that is the first",
         cat({u16(2), newClass("Ccolformat"), u16(0), u16(1), text8("ab"), u16(3), u16(5), u16(1), u16(2),
              le32(2), u16(1), u16(1), row})},
        {"a second column that is the first, then the file ends",
         cat({u16(2), newClass("Ccolformat"), u16(0), u16(1), text8("ab"), u16(3), u16(5), u16(1), u16(2),
              le32(0xFFFFFFFF), le32(2)})},
    };
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    // The good file the damaged ones come from opens.
    const std::string good = dir.write("good.rst", cat({oneColumnBytes(), le32(1), u16(1), u16(1), row}));
    // Allocated with new because OnCloseDocument deletes the document.
    auto* doc = new CResultDoc;
    ASSERT_TRUE(doc->OnOpenDocument(good));
    EXPECT_EQ(doc->CellText(0, 0), "x");
    doc->OnCloseDocument();
    EXPECT_TRUE(script.messages.empty());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.messages.clear();
        const std::string path = dir.write("damaged.rst", c.bytes);
        doc = new CResultDoc;
        // Each damaged file fails to open, leaves an empty table and shows exactly one "Unexpected
        // file format." message.
        EXPECT_FALSE(doc->OnOpenDocument(path));
        EXPECT_EQ(doc->ColumnCount(), 0);
        EXPECT_EQ(doc->RowCount(), 0);
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_TRUE(script.shown("Unexpected file format.")) << script.lastMessage();
        doc->OnCloseDocument(); // deletes it: nothing deleted twice
    }
}

TEST(ResultGeometry, ManyWideColumnsStopAtTheLimitInsteadOfOverflowing) {
    // 40000 columns of 65535 characters: their sum passes INT32_MAX in characters already.
    const int n = 40000;
    std::vector<ResultColumnDesc> wide;
    for (int i = 0; i < n; ++i)
        wide.push_back({uint16_t(i), 1, "w", 65535, 5, 1});
    CResultDoc doc;
    doc.AddColumns(n, wide.data());
    // The first value is the character width in pixels: ColumnLeft(1) below is 65535 × 9 = 589815.
    doc.UpdateTextMetrics(9, 12);
    doc.AddRow(record("a", "b"));

    const CSize extent = doc.GetExtent();
    EXPECT_GT(extent.cx, 100000);
    EXPECT_EQ(extent.cy, 1);
    // The table ends where its pixels stop; the view's positions still fit an int.
    const int right = doc.ColumnLeft(n);
    // The extent in characters, multiplied by the character width, covers the clamped right edge
    // to within one character.
    EXPECT_GE(int64_t(extent.cx) * doc.CharWidth(), int64_t(right) - doc.CharWidth());
    // The table's right edge uses at most half the int range, so the view can still add its
    // offsets.
    EXPECT_LE(2 * int64_t(right), int64_t(INT32_MAX)) << "no room left for the view's offsets";
    int previous = 0;
    // 3641 columns of 589815 pixels would be 2,147,516,415, past INT32_MAX, while 3640 are not.
    // Left edges on both sides of that point, and at the end, must never decrease.
    for (int p : {1, 2, 3000, 3641, 3642, 5000, 39999, 40000}) {
        const int left = doc.ColumnLeft(p);
        EXPECT_GE(left, previous) << p;
        previous = left;
    }
    EXPECT_EQ(doc.ColumnLeft(1), 65535 * 9);
    // Every left edge beyond the limit is clamped to the same right edge.
    EXPECT_EQ(doc.ColumnLeft(39999), right);

    CRect cell;
    // A hit near the largest x still lands on a real column, with a cell rectangle that is not
    // inverted.
    const CPoint hit = doc.HitTest(INT32_MAX - 1, 13, &cell);
    EXPECT_GE(hit.x, 0);
    EXPECT_LT(hit.x, n);
    EXPECT_LE(cell.left, cell.right);

    // Counts the cells drawn and the ones whose rectangle is inverted or starts left of zero.
    struct Cells : ResultCanvas {
        int drawn = 0, bad = 0;
        void DrawCellText(const CRect& c, const std::string&, bool) override {
            ++drawn;
            if (c.left > c.right || c.left < 0) ++bad;
        }
    } canvas;
    doc.Draw(canvas, nullptr, 0, 0, 100);
    EXPECT_GT(canvas.drawn, 0);
    EXPECT_EQ(canvas.bad, 0);
}

TEST(ResultFormat, PrintfFieldWidthAndPrecision) {
    struct Case {
        double v;
        int width, precision;
        const char* text;
    };
    const Case cases[] = {
        {12.345, 7, 1, "   12.3"},      {-0.04, 7, 1, "   -0.0"}, {3.0, 0, 0, "3"},
        {1234567.5, 3, 1, "1234567.5"}, {0.125, 6, 3, " 0.125"},  {-2.5, 1, 2, "-2.50"},
    };
    // The width is only a minimum: 1234567.5 with width 3 prints in full. Precision 0 prints no
    // decimal point.
    for (const Case& c : cases)
        EXPECT_EQ(FormatResultValue(c.v, c.width, c.precision), c.text) << c.v;
}

namespace {
// The eleven columns of the capillary measurement, in the order they are added.
const ResultColumnDesc kEleven[] = {
    {9, 1, "filename", 12, 0, 0}, {10, 1, "units", 5, 0, 0},   {0, 1, "line", 5, 5, 0},
    {6, 1, "length", 8, 8, 1},    {1, 1, "diameter", 8, 8, 1}, {2, 1, "velocity", 8, 8, 2},
    {3, 1, "flow", 8, 8, 3},      {4, 1, "x", 5, 5, 0},        {5, 1, "y", 5, 5, 0},
    {7, 1, "av r", 6, 6, 1},      {8, 1, "%good", 6, 6, 0},
};
} // namespace

TEST(ResultSlots, DisplayAndExportFollowTheSlots) {
    CResultDoc doc;
    doc.AddColumns(11, kEleven);
    std::vector<std::string> shown;
    // Columns are shown by slot, not in the order they were added.
    for (int p = 0; p < 11; ++p)
        shown.push_back(doc.ColumnBySlot(p)->m_title);
    EXPECT_EQ(shown, (std::vector<std::string>{"line", "diameter", "velocity", "flow", "x", "y", "length",
                                               "av r", "%good", "filename", "units"}));
    doc.AddRow(record("a.vt1", "um", {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    doc.m_subjectId = "AB_1";
    doc.m_examId = 12;
    // Values 1 to 9 go to line, length, diameter, velocity, flow, x, y, av r and %good, the order
    // of addition. The export lists them by slot, each cell in its field width and precision.
    // Every row ends in a comma and CRLF, followed by the subject and exam lines and a blank line.
    EXPECT_EQ(doc.ExportText(),
              "line,diameter,velocity,flow,x,y,length,av r,%good,filename,units,\r\n"
              "    1,     3.0,    4.00,   5.000,    6,    7,     2.0,   8.0,     9,a.vt1,um,\r\n"
              "Subject ID,AB_1\r\nExam ID,12\r\n\r\n");
    // The extent is the sum of the character widths: 89.
    EXPECT_EQ(doc.GetExtent().cx, 12 + 5 + 5 + 8 + 8 + 8 + 8 + 5 + 5 + 6 + 6);
}

// A cell, heading or subject with a comma, a quote or a line end is quoted as other
// programs read comma-separated files; plain cells keep their bytes.
TEST(ResultExport, CellsThatWouldSplitTheRowAreQuoted) {
    const ResultColumnDesc columns[] = {{1, 1, "name, first", 3, 5, 1}, {0, 1, "plain", 4, 6, 2}};
    CResultDoc doc;
    doc.AddColumns(2, columns);
    doc.AddRow(record("a,b.vt1", "say \"hi\""));
    doc.AddRow(record("two\nlines", "x"));
    doc.m_subjectId = "P,1";
    doc.m_examId = 3;
    // A quote inside a cell is doubled and the cell is put in quotes. A line end inside quotes
    // stays a bare "\n" while the row ends in "\r\n".
    EXPECT_EQ(doc.ExportText(), "plain,\"name, first\",\r\n"
                                "\"say \"\"hi\"\"\",\"a,b.vt1\",\r\n"
                                "x,\"two\nlines\",\r\n"
                                "Subject ID,\"P,1\"\r\nExam ID,3\r\n\r\n");
}

TEST(ResultExport, EmptyTableAndAnUnlinkedOne) {
    CResultDoc doc;
    doc.AddColumns(2, kTwo);
    // A table with no rows still exports its headings. When unlinked, the subject is empty and the
    // exam id is -1.
    EXPECT_EQ(doc.ExportText(), "b,a,\r\nSubject ID,\r\nExam ID,-1\r\n\r\n");
}

// Rows measured in documents of an examination make the table theirs: the export names it,
// and a save files the table there. Rows of another examination join the table, which keeps
// its own, with a line in the log.
TEST(ResultExport, TheTableTakesTheExaminationOfItsFirstMeasuredRows) {
    LogCapture log;
    CdbDocument first, second;
    first.SetTitle("first.vt1");
    first.m_subjectId = "AB_1";
    first.m_examId = 12;
    second.SetTitle("second.vt1");
    second.m_subjectId = "CD_2";
    second.m_examId = 13;
    CResultDoc doc;
    doc.SetTitle("Image Results");
    doc.AddColumns(2, kTwo);
    // The first row links the table to AB_1, exam 12. The second row, from exam 13, is still
    // added, but the link stays and a log line records the mismatch.
    ASSERT_TRUE(doc.AddRow(record("x", "y"), first));
    ASSERT_TRUE(doc.AddRow(record("z", "w"), second));
    EXPECT_EQ(doc.RowCount(), 2);
    EXPECT_TRUE(doc.m_linked);
    EXPECT_EQ(doc.ExportText(), "b,a,\r\ny,x,\r\nw,z,\r\nSubject ID,AB_1\r\nExam ID,12\r\n\r\n");
    EXPECT_TRUE(
        log.contains("results Image Results: a row of second.vt1 (examination 13 of CD_2) joins a table "
                     "of examination 12 of AB_1"))
        << log.text();
}

TEST(ResultExport, WritesTheChosenFileAndReportsOneItCannotCreate) {
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    CResultDoc doc;
    doc.SetTitle("Image Results");
    doc.AddColumns(2, kTwo);
    doc.AddRow(record("x", "y"));

    script.saveFileAnswers.push_back(dir.file("out.csv"));
    // OnCmdMsg sends the export command to the document's handler and reports it as handled.
    ASSERT_TRUE(doc.OnCmdMsg(ID_FILE_EXPORT, nullptr));
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].defaultExt, "csv");
    // The save dialog suggests the table's title as the file name, with the csv extension.
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, "Image Results");
    std::ifstream in(dir.file("out.csv"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "b,a,\r\ny,x,\r\nSubject ID,\r\nExam ID,-1\r\n\r\n");
    EXPECT_TRUE(script.messages.empty());

    script.saveFileAnswers.push_back(dir.file("missing/folder/out.csv"));
    doc.OnFileExport();
    // A folder that does not exist cannot be created into, so a message is shown.
    EXPECT_TRUE(script.shown("Cannot create the export file"));

    // Cancel writes nothing.
    script.saveFileAnswers.push_back(std::nullopt);
    doc.OnFileExport();
    EXPECT_EQ(script.messages.size(), 1u);
}

TEST(ResultExport, GoldenBytesReplaceALongerOldFile) {
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    CResultDoc doc;
    doc.AddColumns(11, kEleven);
    doc.AddRow(record("a.vt1", "um", {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // For example, 99.95 in y with precision 0 prints as "100", and 0.0005 in velocity with
    // precision 2 prints as "0.00".
    doc.AddRow(record("b.vt1", "um", {10.25, -0.04, 123.456, 0.0005, -7, 8, 99.95, 1, 100}));
    doc.m_subjectId = "AB_1";
    doc.m_examId = 12;
    // Longer than the export: nothing of it may remain.
    const std::string path = dir.write("out.csv", std::string(5000, 'o'));

    ASSERT_TRUE(doc.ExportTo(path));
    const std::string golden =
        "line,diameter,velocity,flow,x,y,length,av r,%good,filename,units,\r\n"
        "    1,     3.0,    4.00,   5.000,    6,    7,     2.0,   8.0,     9,a.vt1,um,\r\n"
        "   10,   123.5,    0.00,  -7.000,    8,  100,    -0.0,   1.0,   100,b.vt1,um,\r\n"
        "Subject ID,AB_1\r\nExam ID,12\r\n\r\n";
    EXPECT_EQ(dir.read("out.csv"), golden);
    EXPECT_EQ(doc.ExportText(), golden);
    // Nothing else is left in the folder after the export.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.csv"});
    EXPECT_TRUE(script.messages.empty());
}

TEST(ResultExport, AFailedExportLeavesTheOldFileAndSaysWhy) {
    CResultDoc doc;
    doc.AddColumns(11, kEleven);
    // The 4096-byte file size limit below makes the write fail partway through.
    for (int i = 0; i < 200; ++i) // some 15 kB, past any write buffer
        doc.AddRow(record("capillary.vt1", "um", {double(i), 2, 3, 4, 5, 6, 7, 8, 9}));
    enum class Way { folderClosed, fileReadOnly, writeFails, folderInThePlace };
    struct Case {
        const char* what;
        Way way;
        std::string message, logged; // logged: the log line's start, path and reason follow
        std::string reason;
    };
    const std::string create = "Cannot create the export file ", write = "Cannot write the export file ";
    const Case cases[] = {
        {"a folder the export cannot write", Way::folderClosed, create, "results export: cannot create ",
         std::strerror(EACCES)},
        {"a read-only file", Way::fileReadOnly, create, "results export: cannot create ",
         "the file is read-only"},
        {"a write that fails", Way::writeFails, write, "results export: cannot write ", std::strerror(EFBIG)},
        {"a folder in the file's place", Way::folderInThePlace, write, "results export: cannot write ",
         std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root writes in any folder and over any file.
        if ((c.way == Way::folderClosed || c.way == Way::fileReadOnly) && ::geteuid() == 0) continue;
        TempDir dir;
        LogCapture log;
        ScriptedUi script;
        ScopedUi installed{script};
        const std::string old = "the export before\r\n";
        // For the last case a folder named out.csv, containing one file, stands where the export
        // goes.
        const std::string kept = c.way == Way::folderInThePlace ? "out.csv/inside" : "out.csv";
        dir.write(kept, old);
        const std::string path = dir.file("out.csv");
        {
            std::optional<ScopedFileMode> mode;
            std::optional<ScopedFileSizeLimit> limit;
            if (c.way == Way::folderClosed) mode.emplace(dir.path(), 0555);
            if (c.way == Way::fileReadOnly) mode.emplace(path, 0444);
            if (c.way == Way::writeFails) limit.emplace(4096);
            EXPECT_FALSE(doc.ExportTo(path));
        }
        // The old contents and the single-entry listing show that nothing was replaced and nothing
        // left behind.
        EXPECT_EQ(dir.read(kept), old);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"out.csv"});
        EXPECT_EQ(script.messages.size(), 1u);
        // The user sees one message with the path, while the log adds the system's reason.
        EXPECT_EQ(script.lastMessage(), c.message + path + ".");
        EXPECT_TRUE(log.contains(c.logged + path + ": " + c.reason)) << log.text();
    }
}

TEST(ResultRows, ShortRecordLeavesMissingValuesEmpty) {
    const ResultColumnDesc cols[] = {
        {0, 1, "f", 4, 0, 0}, {1, 1, "u", 4, 0, 0}, {2, 1, "v", 6, 6, 1}, {3, 1, "w", 6, 6, 1}};
    CResultDoc doc;
    doc.AddColumns(4, cols);
    // Adding columns does not mark the table modified; adding a row does.
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(doc.AddRow(record("f", "u", {1.5})));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.CellText(0, 2), "   1.5");
    // A record with fewer values than value columns leaves the remaining cells empty.
    EXPECT_EQ(doc.CellText(0, 3), "");
    EXPECT_EQ(doc.m_nRows, 1);
    // Outside the table nothing is read.
    EXPECT_EQ(doc.CellText(1, 0), "");
    EXPECT_EQ(doc.CellText(0, 4), "");
    EXPECT_EQ(doc.CellText(-1, 0), "");
}

TEST(ResultRows, RecordClearAndZero) {
    CResultRecord r = record("a", "b", {1, 2});
    r.m_text3 = "c";
    // ZeroValues keeps the texts and the number of values.
    r.ZeroValues();
    EXPECT_EQ(r.m_values, (std::vector<double>{0, 0}));
    EXPECT_EQ(r.m_text1, "a");
    r.m_values[1] = 3;
    // Clear empties all three texts and zeroes the values, but keeps their count.
    r.Clear();
    EXPECT_EQ(r.m_values, (std::vector<double>{0, 0}));
    EXPECT_EQ(r.m_text1 + r.m_text2 + r.m_text3, "");
}

namespace {

class ResultOpenersTest : public ::testing::Test {
protected:
    // The application object whose context the documents made here reach.
    CVantrelApp app;
    // Bound after app, since members are initialized in declaration order.
    AppContext& context = app.context();

    void SetUp() override { context.resultsTemplate = &tmpl; }
    // Each table still open is marked unmodified so closing it asks nothing. Closing it must also
    // reset the context's pointer to null.
    void TearDown() override {
        for (CResultDoc** g : {&context.diameterResults, &context.imageResults, &context.voronoiResults,
                               &context.loopResults, &context.slopeVelocityResults,
                               &context.measurementResults, &context.fcfResults, &context.chartResults}) {
            if (*g != nullptr) {
                (*g)->SetModifiedFlag(false);
                (*g)->OnCloseDocument();
            }
            EXPECT_EQ(*g, nullptr);
        }
    }
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    CDocTemplate tmpl{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
};

} // namespace

TEST_F(ResultOpenersTest, EachOpenerTitlesItsTableAndLearnsWhenItCloses) {
    struct Case {
        // Pointers to members let one loop call each opener and read the pointer it sets.
        void (AppContext::*open)();
        CResultDoc* AppContext::*table;
        const char* title;
    };
    const Case cases[] = {
        {&AppContext::OpenDiameterResults, &AppContext::diameterResults, "Diameter Calculation Results"},
        {&AppContext::OpenImageResults, &AppContext::imageResults, "Image Results"},
        {&AppContext::OpenVoronoiResults, &AppContext::voronoiResults, "Voronoi-Results"},
        {&AppContext::OpenLoopResults, &AppContext::loopResults, "Nailfold Capillary loop measurements"},
        {&AppContext::OpenSlopeVelocityResults, &AppContext::slopeVelocityResults,
         "Linescan slope velocities"},
        {&AppContext::OpenFcfResults, &AppContext::fcfResults,
         "Functional Capillary Flow and Density Results"},
        {&AppContext::OpenChartResults, &AppContext::chartResults, "Chart Results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        (context.*c.open)();
        CResultDoc*& table = context.*c.table;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->GetTitle(), c.title);
        table->OnCloseDocument();
        // Closing the document resets the context's pointer to it.
        EXPECT_EQ(table, nullptr);
    }
    context.resultsTemplate = nullptr;
    // Without a results template, the opener creates no table.
    context.OpenImageResults();
    EXPECT_EQ(context.imageResults, nullptr);
}

TEST_F(ResultOpenersTest, MeasurementTableAsksBeforeItIsReplaced) {
    context.OpenMeasurementResults(nullptr);
    ASSERT_NE(context.measurementResults, nullptr);
    CResultDoc* first = context.measurementResults;
    EXPECT_EQ(first->GetTitle(), "Capillary Measurement Results");
    first->AddColumns(2, kTwo);
    first->AddRow(record("x", "y"));

    // Cancel keeps the table with its unsaved row.
    script.answers.push_back(IDCANCEL);
    context.OpenMeasurementResults(nullptr);
    EXPECT_TRUE(script.shown("Capillary Measurement Results"));
    EXPECT_EQ(context.measurementResults, first);
    EXPECT_EQ(first->RowCount(), 1);

    // No drops it; a new table takes its place.
    script.answers.push_back(IDNO);
    context.OpenMeasurementResults(nullptr);
    ASSERT_NE(context.measurementResults, nullptr);
    EXPECT_EQ(context.measurementResults->RowCount(), 0);
    // No closes the old table, so the template still holds one document.
    EXPECT_EQ(tmpl.documents().size(), 1u);
}

TEST_F(ResultOpenersTest, MeasurementTableFromAFileKeepsItsTitleAndAMissingFileLeavesNone) {
    CResultDoc doc;
    doc.AddColumns(2, kTwo);
    doc.AddRow(record("x", "y"));
    const std::string path = dir.file("m.rst");
    {
        CFileStream stream;
        ASSERT_TRUE(stream.open(path, CFileStream::modeWrite));
        CArchive ar(stream, CArchive::store);
        doc.Serialize(ar);
        // The archive is closed while the stream is still open.
        ar.Close();
    }
    context.OpenMeasurementResults(path.c_str());
    ASSERT_NE(context.measurementResults, nullptr);
    // A table opened from a file takes the file name as its title.
    EXPECT_EQ(context.measurementResults->GetTitle(), "m.rst");
    EXPECT_EQ(context.measurementResults->RowCount(), 1);

    context.OpenMeasurementResults(dir.file("none.rst").c_str());
    // A missing file leaves no table and no document in the template. The message it shows is
    // cleared unchecked.
    EXPECT_EQ(context.measurementResults, nullptr);
    EXPECT_TRUE(tmpl.documents().empty());
    script.messages.clear();
}

TEST_F(ResultOpenersTest, SavedFileReopensAndAFailedSaveKeepsTheOldFile) {
    context.OpenMeasurementResults(nullptr);
    ASSERT_NE(context.measurementResults, nullptr);
    CResultDoc* table = context.measurementResults;
    table->AddColumns(2, kTwo);
    table->AddRow(record("x", "y"));
    const std::string path = dir.file("saved.rst");
    ASSERT_TRUE(table->OnSaveDocument(path));
    // The first save of a new table sets the counter to 1.
    EXPECT_EQ(table->m_saveCount, 1);
    table->AddRow(record("p", "q"));

    // Replacing the table asks; Yes saves it again under its path, with the new row.
    table->SetPathName(path, false);
    script.answers.push_back(IDYES);
    context.OpenMeasurementResults(path.c_str());
    ASSERT_NE(context.measurementResults, nullptr);
    EXPECT_EQ(context.measurementResults->RowCount(), 2);
    // Yes saves the two-row table under its path before the file is opened again, so the reopened
    // table has both rows and a counter of 2.
    EXPECT_EQ(context.measurementResults->m_saveCount, 2);
    EXPECT_EQ(context.measurementResults->CellText(1, 0), "q");

    // A save that cannot be written leaves the file as it was.
    std::ifstream before(path, std::ios::binary);
    const std::string old(std::istreambuf_iterator<char>(before), {});
    // A save into a missing folder fails. The file on disk and the counter stay as they were.
    EXPECT_FALSE(context.measurementResults->OnSaveDocument(dir.file("missing/x.rst")));
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), old);
    EXPECT_EQ(context.measurementResults->m_saveCount, 2);
    script.messages.clear();
}
