// The data format record: its saved choices, the strings it gives a text writer, the
// import wizard's steps, and the text and binary readers on files built here, damaged
// ones and settings the file cannot satisfy among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "charts/DataFormat.h"
#include "charts/DataFormatDlgs.h"
#include "platform/framework/ArchiveStream.h"
#include "platform/profile/ProfileIni.h"
#include "signal/CdataVect.h"
#include "signal/ZZTrace.h"
#include "support/ZchartDocTestSupport.h"

namespace {

// Copies the text's bytes, with no terminating NUL, into an in-memory stream that the readers take
// as a file.
CMemStream streamOf(const std::string& text) {
    return CMemStream(std::vector<uint8_t>(text.begin(), text.end()));
}

// Reads every sample of a trace as a double in index order, up to the trace's own sample count.
std::vector<double> samples(const ZZTrace& t) {
    std::vector<double> out;
    for (uint32_t k = 0; k < t.data->count; ++k)
        out.push_back(t.data->getValue(k));
    return out;
}

// Every trace the format gives for the file, columns in order.
std::vector<std::unique_ptr<ZZTrace>> importAll(CDataFormat& format, CArchiveStream& file) {
    // Owns each trace the format hands back, so traces are freed even when an assertion ends a
    // test early.
    std::vector<std::unique_ptr<ZZTrace>> out;
    // Each call to Import gives the next column's new trace, and nullptr once there are none left;
    // the loop ends on that nullptr.
    while (ZZTrace* t = format.Import(file)) {
        out.emplace_back(t);
        if (out.size() > 64) break; // a reader that never ends fails below, not here
    }
    return out;
}

// The fixture's script answers or cancels dialogs in the order they open, and its log and profile
// record what the code under test writes.
class DataFormatTest : public ChartFixture {};

TEST_F(DataFormatTest, NumberFormatsFollowNotationAndClampedPrecision) {
    struct Case {
        int format, precision;
        const char* expected;
    };
    // Format 0 gives E notation, 1 fixed and 2 general, where general asks one digit more than the
    // precision. Precision is clamped: below 0 reads as 0, fixed and E stop at 17, and general at
    // 18. For example, {2, 1000000} gives "%.18g". Formats outside 0 to 2 give an empty string.
    const Case cases[] = {
        {0, 2, "%.2E"},   {1, 2, "%.2f"}, {2, 2, "%.3g"},  {0, 3, "%.3E"},   {1, 3, "%.3f"},
        {2, 3, "%.4g"},   {1, 0, "%.0f"}, {1, -5, "%.0f"}, {1, 99, "%.17f"}, {2, 1000000, "%.18g"},
        {0, 17, "%.17E"}, {3, 2, ""},     {-1, 2, ""},
    };
    for (const Case& c : cases) {
        CDataFormat f;
        f.s.format = c.format;
        f.s.precision = c.precision;
        EXPECT_EQ(f.GetNumberFormat(), c.expected) << c.format << " " << c.precision;
    }
}

// The digits values need: whole numbers none, steps of a scale their decimals, and at
// most six significant digits of the largest value (float samples carry no more).
TEST_F(DataFormatTest, NeededDigitsFollowTheValuesAndTheNotation) {
    struct Case {
        std::vector<double> values;
        int decimals, significant;
        const char* fixed;
        const char* scientific;
        const char* general;
    };
    // Scientific notation asks one digit fewer than the significant count, and general asks
    // exactly that count. For {1, 2, 300}: no decimals and 3 significant digits give "%.0f",
    // "%.2E" and "%.3g". For {0.00012, 0.00034}: 5 decimals but only 2 significant digits give
    // "%.5f" and "%.1E".
    const Case cases[] = {
        {{0.0, 0.0}, 0, 1, "%.0f", "%.0E", "%.1g"},          {{1, 2, 300}, 0, 3, "%.0f", "%.2E", "%.3g"},
        {{0.0, 0.003, 1.497}, 3, 4, "%.3f", "%.3E", "%.4g"}, {{0.25, -1.5}, 2, 3, "%.2f", "%.2E", "%.3g"},
        {{double(0.1f), 2.0}, 1, 2, "%.1f", "%.1E", "%.2g"}, {{1.0 / 3.0}, 6, 6, "%.6f", "%.5E", "%.6g"},
        {{0.00012, 0.00034}, 5, 2, "%.5f", "%.1E", "%.2g"},  {{12345.678}, 1, 6, "%.1f", "%.5E", "%.6g"},
    };
    for (const Case& c : cases) {
        const NeededDigits need = neededDigits(c.values);
        EXPECT_EQ(need.decimals, c.decimals) << c.fixed;
        EXPECT_EQ(need.significant, c.significant) << c.fixed;
        // Ordered by format index: 0 scientific, 1 fixed, 2 general.
        const char* expected[] = {c.scientific, c.fixed, c.general};
        for (int format = 0; format < 3; ++format) {
            CDataFormat f;
            f.Load();
            f.s.format = format;
            f.SuggestPrecision(need);
            EXPECT_EQ(f.GetNumberFormat(), expected[format]) << c.fixed;
            // A suggested precision does not count as one the user chose.
            EXPECT_FALSE(f.precisionChosen());
        }
    }
}

TEST_F(DataFormatTest, DelimitersFollowTheirIndexes) {
    struct Case {
        int column, row;
        const char *columnText, *rowText;
    };
    // Columns 0 to 3 are tab, comma, semicolon and space, and rows 0 to 3 are CR LF, CR, LF and
    // space. Indexes out of range give empty text. Row 3 reads as a space beside column 3 but is
    // empty beside column 4, while row 0 stays CR LF beside column 9.
    const Case cases[] = {
        {0, 0, "\t", "\r\n"}, {1, 1, ",", "\r"},  {2, 2, ";", "\n"}, {3, 3, " ", " "},
        {4, 3, "", ""},       {9, 0, "", "\r\n"}, {1, 7, ",", ""},   {-1, -1, "", ""},
    };
    for (const Case& c : cases) {
        CDataFormat f;
        f.s.colDelimiters = c.column;
        f.s.rowDelimiters = c.row;
        EXPECT_EQ(f.GetColumnDelimiter(), c.columnText) << c.column;
        EXPECT_EQ(f.GetRowDelimiter(), c.rowText) << c.row;
    }
}

// The defaults of a missing section are comma columns, CR LF rows and "%.0f"; a record
// is written back only once loaded, and any non-zero flag reads as set.
TEST_F(DataFormatTest, LoadGivesTheDefaultsAndSaveWritesOnlyALoadedRecord) {
    CDataFormat unloaded;
    unloaded.s.precision = 5;
    // A record never loaded refuses to save and writes nothing: the key still reads as the -1
    // asked for as its default.
    EXPECT_FALSE(unloaded.Save());
    EXPECT_EQ(theProfile.GetInt("Export", "precision", -1), -1);

    CDataFormat f;
    ASSERT_TRUE(f.Load());
    // With no saved section, every setting equals a default-constructed one.
    EXPECT_EQ(f.s, DataFormatSettings{});
    EXPECT_EQ(f.GetColumnDelimiter(), ",");
    EXPECT_EQ(f.GetRowDelimiter(), "\r\n");
    EXPECT_EQ(f.GetNumberFormat(), "%.0f");
    EXPECT_EQ(f.s.z_scaled, 2);

    f.s.precision = 4;
    f.s.x_scaled = 2;
    f.layout.swapbytes = true;
    ASSERT_TRUE(f.Save());
    // The layout's byte-swap flag is saved in the same Export section as the settings, as 1.
    EXPECT_EQ(theProfile.GetInt("Export", "swapbytes", -1), 1);
    theProfile.WriteInt("Export", "swapbytes", 0);
    theProfile.WriteInt("Export", "binary", 5);
    // The flags are written over with values other than 1, to show that any non-zero value reads
    // back as set.
    theProfile.WriteInt("Export", "swapbytes", 3);
    CDataFormat again;
    again.Load();
    EXPECT_EQ(again.s.precision, 4);
    EXPECT_EQ(again.s.x_scaled, 2);
    EXPECT_TRUE(again.s.binary);
    EXPECT_TRUE(again.layout.swapbytes);
    // A flag left at its default survives the round trip as false.
    EXPECT_FALSE(again.s.headers);
}

// ---------------------------------------------------------------------------
// Text reader

struct TextCase {
    const char* name;
    std::string file;
    // Go to layout.columns and layout.points: the columns to make traces for and the samples each
    // trace gets.
    int columns, rows;
    std::vector<std::vector<double>> expected; // per column
};

TEST_F(DataFormatTest, TextReaderFillsEachColumnFromTheLinesThatHoldIt) {
    // The 3000 spaces push this line past 1023 bytes; strtod skips them, so the line still gives 7
    // and 8.
    const std::string longLine = std::string(3000, ' ') + "7,8\n";
    // "x,flow" is not skipped, because strtod reads 0 from each field. In the short-line case "5"
    // gives column 2 nothing, so that column gets 2 and 4 and the third row stays 0. A tab is not
    // a separator, so "1\t2" gives only 1 and column 2 stays 0.
    const TextCase cases[] = {
        {"quoted header skipped", "\"a\",\"b\"\r\n1,2\r\n3,4\r\n", 2, 2, {{1, 3}, {2, 4}}},
        {"unquoted header gives 0", "x,flow\r\n1,2\r\n", 2, 2, {{0, 1}, {0, 2}}},
        {"line longer than 1023 bytes stays one line",
         "1,2\n" + longLine + "5,6\n",
         2,
         3,
         {{1, 7, 5}, {2, 8, 6}}},
        {"runs of commas count as one", ",1,,,2,\n3,,4\n", 2, 2, {{1, 3}, {2, 4}}},
        {"short line adds nothing to the missing column", "1,2\n5\n3,4\n", 2, 3, {{1, 5, 3}, {2, 4, 0}}},
        {"tabs are no separators", "1\t2\n3\t4\n", 2, 2, {{1, 3}, {0, 0}}},
        {"rows limit the samples", "1\n2\n3\n4\n", 1, 2, {{1, 2}}},
        {"a short file leaves zeros", "1\n2\n", 1, 4, {{1, 2, 0, 0}}},
        {"last line without line end", "1,2\n3,4", 2, 2, {{1, 3}, {2, 4}}},
        {"numbers as strtod reads them", " -1.5e2,+.25x\n1e400,abc\n", 2, 2, {{-150, INFINITY}, {0.25, 0}}},
        {"columns beyond the file are zeros", "1\n2\n", 3, 2, {{1, 2}, {0, 0}, {0, 0}}},
    };
    for (const TextCase& c : cases) {
        // Names the failing case in gtest's output.
        SCOPED_TRACE(c.name);
        CMemStream file = streamOf(c.file);
        CDataFormat f;
        f.layout.columns = c.columns;
        f.layout.points = c.rows;
        f.outputType = 7; // doubles, so the values arrive as read
        const auto traces = importAll(f, file);
        // There is one trace per asked column, even for columns the file never reaches.
        ASSERT_EQ(traces.size(), c.expected.size());
        for (size_t i = 0; i < traces.size(); ++i) {
            // Traces are named col1, col2 and so on, in column order.
            EXPECT_EQ(traces[i]->name, "col" + std::to_string(i + 1));
            EXPECT_EQ(samples(*traces[i]), c.expected[i]) << "column " << i;
        }
    }
}

// The reader takes the file in pieces: lines across their ends, and a line longer than
// a piece, are read whole.
TEST_F(DataFormatTest, TextReaderKeepsLinesWholeAcrossItsReads) {
    // 1.5 million spaces make the first line longer than any one read piece, so the reader has to
    // join it across its reads.
    std::string text = std::string(1500000, ' ') + "-1,-2\n";
    // The first line plus 200000 numbered rows; row r holds r and 3r.
    constexpr int kRows = 200001;
    for (int r = 1; r < kRows; ++r)
        text += std::to_string(r) + "," + std::to_string(r * 3) + "\n";
    CMemStream file = streamOf(text);
    CDataFormat f;
    f.layout.columns = 2;
    f.layout.points = kRows;
    // The type that holds 16777217 exactly in the precision test.
    f.outputType = 4;
    const auto traces = importAll(f, file);
    ASSERT_EQ(traces.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> got = samples(*traces[size_t(c)]);
        ASSERT_EQ(got.size(), size_t(kRows));
        // Row 0 comes from the long first line: -1 in column 0 and -2 in column 1.
        EXPECT_EQ(got[0], -1.0 - c);
        for (int r = 1; r < kRows; ++r)
            ASSERT_EQ(got[size_t(r)], double(c == 0 ? r : r * 3)) << r;
    }
}

// Values reach the trace as doubles: a single-precision step would lose them.
TEST_F(DataFormatTest, TextValuesKeepTheirPrecisionInEveryOutputType) {
    struct Case {
        int outputType;
        const char* text;
        double expected;
    };
    // 16777217 is 2^24 + 1, which a float cannot hold, so a float step would round it. Type 6
    // stores single precision, so its 0.1 equals the float 0.1 widened to double.
    const Case cases[] = {
        {7, "0.1234567890123456789", 0.1234567890123456789},
        {4, "16777217", 16777217.0},
        {5, "4294967295", 4294967295.0},
        {0, "-7", -7.0},
        {3, "65535", 65535.0},
        {6, "0.1", double(0.1f)},
    };
    for (const Case& c : cases) {
        CMemStream file = streamOf(std::string(c.text) + "\n");
        CDataFormat f;
        f.layout.columns = 1;
        f.layout.points = 1;
        f.outputType = c.outputType;
        std::unique_ptr<ZZTrace> t(f.Import(file));
        ASSERT_NE(t, nullptr);
        // A trace's sample type is always one above its output type here.
        EXPECT_EQ(t->sampleType(), c.outputType + 1);
        EXPECT_EQ(t->data->getValue(0), c.expected) << c.text;
    }
}

TEST_F(DataFormatTest, TextReaderRefusesUnusableSettingsWithoutReading) {
    CMemStream file = streamOf("1,2\n");
    CDataFormat none;
    none.layout.columns = 2;
    EXPECT_EQ(none.Import(file), nullptr); // no rows asked for
    CDataFormat badType;
    badType.layout.columns = 1;
    badType.layout.points = 1;
    // Output types 0 to 7 are accepted; 8 is not.
    badType.outputType = 8;
    EXPECT_EQ(badType.Import(file), nullptr);
    EXPECT_TRUE(script.shown("Unknown data type."));
    // The shown message is also logged, with an "import: " prefix.
    EXPECT_TRUE(log.contains("import: Unknown data type."));
}

// ---------------------------------------------------------------------------
// Binary reader

template <class T> void put(std::vector<uint8_t>& b, T v, bool swap = false) {
    // Copies v's bytes in memory order and reverses them when swap is set, so the reader must swap
    // them back.
    uint8_t e[sizeof(T)];
    std::memcpy(e, &v, sizeof(T));
    if (swap) std::reverse(e, e + sizeof(T));
    b.insert(b.end(), e, e + sizeof(T));
}

struct BinaryCase {
    const char* name;
    std::vector<uint8_t> file;
    // get is the number of points asked for; applyBinaryLayout turns it, with the file size, into
    // the points read.
    int fileType, outputType, header, blockSize, blockSkip, get;
    bool swap;
    std::vector<double> expected;
};

TEST_F(DataFormatTest, BinaryReaderFollowsHeaderBlocksTypesAndByteOrder) {
    std::vector<uint8_t> s16, s16swapped, blocked, mixed;
    for (int16_t v : {1, -2, 300, -32768})
        put(s16, v), put(s16swapped, v, true);
    // Header of 3 bytes, blocks of two u16 with 1 byte between them.
    blocked = {9, 9, 9};
    // Each block is two uint16 values followed by one 0xEE byte that the skip steps over.
    put<uint16_t>(blocked, 10), put<uint16_t>(blocked, 11), blocked.push_back(0xEE);
    put<uint16_t>(blocked, 12), put<uint16_t>(blocked, 13), blocked.push_back(0xEE);
    put<uint16_t>(blocked, 14), put<uint16_t>(blocked, 15), blocked.push_back(0xEE);
    for (double v : {1.5, -2.25, 1e300})
        put(mixed, v, true);
    // The same four bytes read as signed and as unsigned bytes in the cases below.
    const std::vector<uint8_t> bytes = {0xFF, 0x80, 0x7F, 0x01};

    const BinaryCase cases[] = {
        {"same type read in one piece", s16, 2, 2, 0, 1, 0, 4, false, {1, -2, 300, -32768}},
        {"swapped 16-bit", s16swapped, 2, 2, 0, 1, 0, 4, true, {1, -2, 300, -32768}},
        {"swapped into doubles", s16swapped, 2, 7, 0, 1, 0, 4, true, {1, -2, 300, -32768}},
        {"as unsigned 16-bit", s16, 3, 7, 0, 1, 0, 4, false, {1, 65534, 300, 32768}},
        {"get limits the points", s16, 2, 2, 0, 1, 0, 2, false, {1, -2}},
        {"header, blocks and skips", blocked, 3, 3, 3, 2, 1, 6, false, {10, 11, 12, 13, 14, 15}},
        {"swapped doubles", mixed, 7, 7, 0, 1, 0, 3, true, {1.5, -2.25, 1e300}},
        {"signed bytes sign-extend", bytes, 0, 2, 0, 1, 0, 4, false, {-1, -128, 127, 1}},
        {"unsigned bytes zero-extend", bytes, 1, 2, 0, 1, 0, 4, false, {255, 128, 127, 1}},
        {"header as long as the file", bytes, 1, 1, 4, 1, 0, 4, false, {}},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMemStream file{std::vector<uint8_t>(c.file)};
        CDataFormat f;
        f.s.binary = true;
        f.layout.fileType = c.fileType;
        f.outputType = c.outputType;
        f.layout.header = c.header;
        f.layout.blockSize = c.blockSize;
        f.layout.blockSkip = c.blockSkip;
        f.layout.swapbytes = c.swap;
        // For the blocked file: (18 - 3) / (2 * 2 + 1) = 3 blocks of 2 points, so 6 points.
        f.applyBinaryLayout(c.file.size(), c.get);
        ASSERT_EQ(f.layout.points, int(c.expected.size()));
        const auto traces = importAll(f, file);
        if (c.expected.empty()) {
            EXPECT_TRUE(traces.empty());
            continue;
        }
        ASSERT_EQ(traces.size(), 1u); // one trace per file: the second call gives none
        EXPECT_EQ(traces[0]->sampleType(), c.outputType + 1);
        EXPECT_EQ(samples(*traces[0]), c.expected);
    }
}

// Each int16 element is 2 bytes: (1000 - 10) / (10 * 2 + 5) = 39.6, so 39 whole blocks of 10
// points make 390. A get of 100 then caps the points at 100.
TEST_F(DataFormatTest, BinaryLayoutGivesBlocksAndPointsOfTheFile) {
    CDataFormat f;
    f.layout.fileType = 2;
    f.layout.header = 10;
    f.layout.blockSize = 10;
    f.layout.blockSkip = 5;
    f.applyBinaryLayout(1000, 1000);
    EXPECT_EQ(f.blocks, 39);
    EXPECT_EQ(f.layout.points, 390);
    f.applyBinaryLayout(1000, 100);
    EXPECT_EQ(f.layout.points, 100);
}

// A block of no element (which divided by zero), a negative skip or header, and a header
// beyond the end are refused with a message and a log line, and nothing is imported.
TEST_F(DataFormatTest, BinaryReaderRefusesLayoutsTheFileCannotHold) {
    struct Case {
        int header, blockSize, blockSkip, fileType;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, 0, 2, "block size must be at least 1"},
        {0, -3, 0, 2, "block size must be at least 1"},
        {0, 1, -1, 2, "block skip cannot be negative"},
        {-1, 1, 0, 2, "header to skip cannot be negative"},
        {9, 1, 0, 2, "(9 bytes) is longer than the file (8 bytes)"},
        {0, 1, 0, 11, "Unknown data type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CMemStream file{std::vector<uint8_t>(8, 1)};
        CDataFormat f;
        f.s.binary = true;
        f.layout.header = c.header;
        f.layout.blockSize = c.blockSize;
        f.layout.blockSkip = c.blockSkip;
        f.layout.fileType = c.fileType;
        // Blocks and points are set to 4 so the refusal comes from the layout checks and not from
        // an empty request.
        f.blocks = 4;
        f.layout.points = 4;
        EXPECT_EQ(f.Import(file), nullptr);
        EXPECT_TRUE(script.shown(c.message));
        EXPECT_TRUE(log.contains(c.message));
        // A second call is refused the same way.
        EXPECT_EQ(f.Import(file), nullptr);

        // The binary step's dialog refuses the same layout with the same message, with its file
        // length matching the 8-byte stream.
        CImportBinaryDlg dlg;
        dlg.layout.header = c.header;
        dlg.layout.blockSize = c.blockSize;
        dlg.layout.blockSkip = c.blockSkip;
        dlg.layout.fileType = c.fileType; // as chosen in the step before
        dlg.fileLength = 8;
        const std::optional<std::string> refused = dlg.validate();
        ASSERT_TRUE(refused.has_value());
        EXPECT_NE(refused->find(c.message), std::string::npos) << *refused;
    }
}

// ---------------------------------------------------------------------------
// Wizard

TEST_F(DataFormatTest, BinaryWizardTakesTypeLayoutAndOutputType) {
    CMemStream file{std::vector<uint8_t>(1000, 0)};
    CDataFormat f;
    f.layout.header = 4;
    f.layout.columns = 6;
    // File type 0 takes the binary path; the text test uses 1.
    script.answerDialog<CFileTypeDlg>([](CFileTypeDlg& d) { d.type = 0; });
    script.answerDialog<CDataTypeDlg>([](CDataTypeDlg& d) {
        EXPECT_EQ(d.type, 2);
        d.type = 3;
    });
    script.answerDialog<CImportBinaryDlg>([](CImportBinaryDlg& d) {
        // 1000 bytes of 2-byte elements.
        EXPECT_EQ(d.get, 500); // the file's length in elements
        EXPECT_EQ(d.fileLength, 1000u);
        // The step opens on the whole layout, with the element type just chosen.
        EXPECT_EQ(d.layout.fileType, 3);
        EXPECT_EQ(d.layout.header, 4);
        EXPECT_EQ(d.layout.columns, 6);
        d.layout.header = 10;
        d.layout.blockSize = 10;
        d.layout.blockSkip = 5;
        d.layout.swapbytes = true;
    });
    script.answerDialog<CDataTypeDlg>([](CDataTypeDlg& d) {
        EXPECT_EQ(d.type, 3); // preset to the file's type
        d.type = 7;
    });
    ASSERT_TRUE(f.ImportWizard(file));
    EXPECT_TRUE(f.s.binary);
    EXPECT_TRUE(f.layout.swapbytes);
    EXPECT_EQ(f.layout.header, 10);
    EXPECT_EQ(f.layout.blockSize, 10);
    EXPECT_EQ(f.layout.blockSkip, 5);
    EXPECT_EQ(f.layout.columns, 6);
    EXPECT_EQ(f.layout.fileType, 3);
    EXPECT_EQ(f.outputType, 7);
    // The same layout over the same 1000 bytes as the layout test above, so it gives 39 blocks and
    // 390 points.
    EXPECT_EQ(f.blocks, 39);
    EXPECT_EQ(f.layout.points, 390);
}

TEST_F(DataFormatTest, TextWizardTakesColumnsRowsAndOutputType) {
    CMemStream file = streamOf("1,2\n");
    CDataFormat f;
    // The text path opens only the text step and the output data type, with no binary step and no
    // first data type dialog.
    script.answerDialog<CFileTypeDlg>([](CFileTypeDlg& d) { d.type = 1; });
    script.answerDialog<CImportTextDlg>([](CImportTextDlg& d) {
        d.layout.columns = 2;
        d.layout.points = 1;
    });
    script.answerDialog<CDataTypeDlg>([](CDataTypeDlg& d) { d.type = 6; });
    ASSERT_TRUE(f.ImportWizard(file));
    EXPECT_FALSE(f.s.binary);
    EXPECT_EQ(f.layout.columns, 2);
    EXPECT_EQ(f.layout.points, 1);
    EXPECT_EQ(f.outputType, 6);
    // The chosen layout reads "1,2" as two traces.
    EXPECT_EQ(importAll(f, file).size(), 2u);
}

// Cancel at any step ends the wizard with false.
TEST_F(DataFormatTest, WizardCancelledAtAnyStepEndsIt) {
    for (int cancelAt = 0; cancelAt < 4; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        CMemStream file{std::vector<uint8_t>(100, 0)};
        // Drops answers left over from the last round.
        script.dialogs.clear();
        if (cancelAt == 0)
            script.cancelDialog<CFileTypeDlg>();
        else
            script.answerDialog<CFileTypeDlg>([](CFileTypeDlg& d) { d.type = 0; });
        if (cancelAt == 1)
            script.cancelDialog<CDataTypeDlg>();
        else
            script.acceptDialog<CDataTypeDlg>();
        if (cancelAt == 2)
            script.cancelDialog<CImportBinaryDlg>();
        else
            script.acceptDialog<CImportBinaryDlg>();
        if (cancelAt == 3)
            script.cancelDialog<CDataTypeDlg>();
        else
            script.acceptDialog<CDataTypeDlg>();
        CDataFormat f;
        EXPECT_FALSE(f.ImportWizard(file));
        // Scripted answers are used in order, so after a cancel at step k, 3 - k of them are never
        // used. This shows the wizard opens nothing after the cancelled step.
        EXPECT_EQ(script.dialogs.size(), size_t(3 - cancelAt));
    }
}

// Each dialog of the saved choices opens on all of them and hands its copy back
// whole: OK changes what the user changed, and Cancel nothing.
TEST_F(DataFormatTest, SettingsDialogsEditACopyOfTheChoicesAndHandItBackWhole) {
    // Every field is set away from its default, so a dialog that dropped or reset any choice would
    // show in the comparisons.
    DataFormatSettings start;
    start.y_scaled = 1;
    start.x_scaled = 2;
    start.z_scaled = 0;
    start.binary = true;
    start.headers = true;
    start.rowDelimiters = 2;
    start.colDelimiters = 3;
    start.format = 2;
    start.precision = 6;
    struct Case {
        const char* name;
        bool (CDataFormat::*edit)();
        void (*change)(DataFormatSettings&);
    };
    const Case cases[] = {
        {"output", &CDataFormat::EditOutputOptions, [](DataFormatSettings& s) { s.headers = false; }},
        {"delimiters", &CDataFormat::EditDelimiters, [](DataFormatSettings& s) { s.colDelimiters = 0; }},
        {"text format", &CDataFormat::EditTextFormat, [](DataFormatSettings& s) { s.precision = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataFormat f;
        f.s = start;
        DataFormatSettings shown;
        // Runs when the dialog opens: it records the copy it was given, changes it, then cancels.
        script.dialogs.push_back([&](DialogData& data) {
            auto& dlg = dynamic_cast<CDataFormatSettingsDlg&>(data);
            shown = dlg.settings;
            c.change(dlg.settings);
            return int(IDCANCEL);
        });
        // The edit returns false on Cancel.
        EXPECT_FALSE((f.*c.edit)());
        EXPECT_EQ(shown, start) << "the dialog opens on every choice";
        EXPECT_EQ(f.s, start) << "Cancel keeps them";

        script.dialogs.push_back([&](DialogData& data) {
            c.change(dynamic_cast<CDataFormatSettingsDlg&>(data).settings);
            return int(IDOK);
        });
        EXPECT_TRUE((f.*c.edit)());
        DataFormatSettings expected = start;
        c.change(expected);
        EXPECT_EQ(f.s, expected);
        // Makes sure each change really differs from the start, so the equality above proves
        // something.
        EXPECT_NE(f.s, start);
    }
}

TEST_F(DataFormatTest, DialogChecksRefuseWhatTheReadersCannotUse) {
    CTextFormatDlg format;
    // Here precision 17 passes while 18 and -1 are refused, unlike GetNumberFormat, which clamps
    // such values.
    format.settings.precision = 17;
    EXPECT_FALSE(format.validate().has_value());
    format.settings.precision = 18;
    EXPECT_TRUE(format.validate().has_value());
    format.settings.precision = -1;
    EXPECT_TRUE(format.validate().has_value());

    CImportTextDlg text;
    text.layout.columns = 1;
    text.layout.points = 1;
    EXPECT_FALSE(text.validate().has_value());
    text.layout.columns = 0;
    // The text step needs at least one column and one point.
    EXPECT_TRUE(text.validate().has_value());
    text.layout.columns = 1;
    text.layout.points = 0;
    EXPECT_TRUE(text.validate().has_value());

    CImportBinaryDlg binary;
    binary.fileLength = 10;
    binary.layout.header = 10;
    // A header as long as the file passes; a negative get does not.
    EXPECT_FALSE(binary.validate().has_value());
    binary.get = -1;
    EXPECT_TRUE(binary.validate().has_value());
}

} // namespace
