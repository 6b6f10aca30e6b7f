// The chart's Export and Import on a view without a screen: the text rows one per
// pixel column, the binary export of one or all traces, data going out and back in
// unchanged for every element type, and the commands' dialogs, files and failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "charts/ChartDataExport.h"
#include "charts/ChartViewLogic.h"
#include "charts/ChartViewLogicTestSupport.h"
#include "charts/DataFormat.h"
#include "charts/DataFormatDlgs.h"
#include "platform/framework/ArchiveStream.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "signal/C2DTrace.h"
#include "signal/CdataVect.h"
#include "signal/SampleConvert.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"
#include "support/ZchartDocTestSupport.h"

namespace {

std::vector<std::string> splitRows(const std::string& text, const std::string& end) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = text.find(end, at);
        if (next == std::string::npos) {
            rows.push_back(text.substr(at));
            break;
        }
        rows.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return rows;
}

std::string textOf(const CMemStream& s) {
    return std::string(s.bytes().begin(), s.bytes().end());
}

// A stream that takes nothing: a full disc.
class RefusingStream : public CArchiveStream {
public:
    size_t read(void*, size_t) override { return 0; }
    bool write(const void*, size_t) override { return false; }
    uint64_t remaining() const override { return 0; }
};

class ChartExport : public ChartFixture {
protected:
    // A trace of n samples at 0.01 s shown one sample per pixel.
    ZZTrace* addTrace(int32_t code, uint32_t n, const std::string& name, double (*value)(uint32_t)) {
        auto* t = new ZZTrace(code, n);
        t->sampleInterval = 0.01;
        t->displayXScale = 0.01;
        t->setName(name);
        for (uint32_t k = 0; k < n; ++k)
            t->data->set(k, value(k));
        EXPECT_TRUE(doc.AddTrace(t, true));
        return t;
    }
    C2DTrace* add2DTrace(int32_t code, uint32_t rows, uint16_t width, const std::string& name,
                         double (*value)(uint32_t)) {
        auto* t = new C2DTrace(code, rows, width);
        t->sampleInterval = 0.01;
        t->displayXScale = 0.01;
        t->setName(name);
        for (uint32_t k = 0; k < rows * width; ++k) {
            void* row = t->data->getAddress(k / width);
            const double v = value(k);
            if (code == SAMPLE_2D_U8)
                static_cast<uint8_t*>(row)[k % width] = convertSample<uint8_t>(v);
            else if (code == SAMPLE_2D_U16)
                static_cast<uint16_t*>(row)[k % width] = convertSample<uint16_t>(v);
            else
                static_cast<double*>(row)[k % width] = v;
        }
        EXPECT_TRUE(doc.AddTrace(t, true));
        return t;
    }
    CDataFormat& textFormat() {
        format.Load();
        return format;
    }

    InContext<TestChartDoc> doc;
    LogicView view{doc, 400, 200};
    CDataFormat format;
};

double ramp(uint32_t k) {
    return double(k + 1);
}

// "All" writes what the chart shows: 400 rows for a 400-pixel chart, 0 past a trace's end.
TEST_F(ChartExport, TextOfAllHasOneRowPerVisiblePixelAndZeroBeyondTheTrace) {
    ZZTrace* t = addTrace(SAMPLE_DOUBLE, 300, "flow", ramp);
    view.logic.SetActiveTrace(t);
    CMemStream out;
    ASSERT_TRUE(writeChartText(view.logic, textFormat(), {true, false}, out));
    const std::vector<std::string> rows = splitRows(textOf(out), "\r\n");
    ASSERT_EQ(rows.size(), 400u);
    EXPECT_EQ(rows[0], "1");
    EXPECT_EQ(rows[299], "300");
    EXPECT_EQ(rows[300], "0");
    EXPECT_EQ(rows[399], "0");
}

// Headers name "x" and each trace (a spectrum leaves room for its row); an empty slot
// adds no delimiter; raw x gives pixel numbers; a row of bytes is read as bytes.
TEST_F(ChartExport, TextOfAllTracesWithHeadersXAndASpectrumOfBytes) {
    addTrace(SAMPLE_DOUBLE, 300, "a", ramp);
    ZZTrace* gone = addTrace(SAMPLE_DOUBLE, 300, "gone", ramp);
    add2DTrace(SAMPLE_2D_U8, 300, 4, "spec", [](uint32_t k) { return double(200 + k % 50); });
    doc.DeleteTrace(gone, true);
    view.logic.scrollOrigin = 5;
    CDataFormat& f = textFormat();
    f.s.headers = true;
    f.s.x_scaled = 2;
    f.s.rowDelimiters = 2;
    CMemStream out;
    ASSERT_TRUE(writeChartText(view.logic, f, {false, false}, out));
    const std::vector<std::string> rows = splitRows(textOf(out), "\n");
    ASSERT_EQ(rows.size(), 401u);
    EXPECT_EQ(rows[0], "x,a,spec,,");
    // Pixel 5 shows sample 5 of each: row 5 of the spectrum holds elements 20..23.
    EXPECT_EQ(rows[1], "5,6,220,221,222,223");
    EXPECT_EQ(rows[400], "404,0,0,0,0,0");
}

// Rows of doubles keep their values, not the bits of 16-bit reads.
TEST_F(ChartExport, TextOfADoubleSpectrumReadsEachElementByItsType) {
    ZZTrace* t = add2DTrace(SAMPLE_2D_DOUBLE, 10, 3, "spec", [](uint32_t k) { return k * 1.5 - 4.0; });
    view.logic.SetActiveTrace(t);
    CDataFormat& f = textFormat();
    f.s.precision = 1;
    CMemStream out;
    ASSERT_TRUE(writeChartText(view.logic, f, {true, false}, out));
    const std::vector<std::string> rows = splitRows(textOf(out), "\r\n");
    ASSERT_EQ(rows.size(), 400u);
    EXPECT_EQ(rows[0], "-4.0,-2.5,-1.0");
    EXPECT_EQ(rows[9], "36.5,38.0,39.5");
    EXPECT_EQ(rows[10], "0.0,0.0,0.0");
}

// A selection exports its columns with scaled x (time) and scaled or raw values.
TEST_F(ChartExport, TextOfASelectionWithScaledTimeAndValues) {
    ZZTrace* t = addTrace(SAMPLE_S16, 300, "flow", ramp);
    t->yScale = 2.0;
    t->yOffset = 0.5;
    view.logic.SetActiveTrace(t);
    view.logic.selectionStart = 20;
    view.logic.selectionEnd = 10; // dragged leftwards
    struct Case {
        int yOutput;
        const char* first;
    };
    for (const Case c : {Case{0, "0.100;22.500"}, Case{1, "0.100;11.000"}}) {
        CDataFormat& f = textFormat();
        f.s.x_scaled = 1;
        f.s.y_scaled = c.yOutput;
        f.s.colDelimiters = 2;
        f.s.precision = 3;
        CMemStream out;
        ASSERT_TRUE(writeChartText(view.logic, f, {true, true}, out));
        const std::vector<std::string> rows = splitRows(textOf(out), "\r\n");
        ASSERT_EQ(rows.size(), 10u);
        EXPECT_EQ(rows[0], c.first);
    }
}

// No column delimiter with rows ended by it runs every cell together.
TEST_F(ChartExport, NoDelimitersRunTheCellsTogether) {
    ZZTrace* t = addTrace(SAMPLE_U8, 3, "flow", ramp);
    view.logic.SetActiveTrace(t);
    view.logic.selectionStart = 0;
    view.logic.selectionEnd = 3;
    CDataFormat& f = textFormat();
    f.s.colDelimiters = 4;
    f.s.rowDelimiters = 3;
    f.s.x_scaled = 2;
    CMemStream out;
    ASSERT_TRUE(writeChartText(view.logic, f, {true, true}, out));
    EXPECT_EQ(textOf(out), "011223");
}

TEST_F(ChartExport, BinaryOfTwoTracesWritesEachWithItsOwnHeader) {
    addTrace(SAMPLE_DOUBLE, 300, "a", ramp);
    addTrace(SAMPLE_S16, 100, "b", ramp);
    CDataFormat& f = textFormat();
    f.s.binary = true;
    f.s.headers = true;
    CMemStream out;
    ASSERT_TRUE(writeChartBinary(view.logic, f, {false, false}, out));
    ASSERT_EQ(out.bytes().size(), 128u + 300 * 8 + 128u + 100 * 2);
    EXPECT_EQ(out.bytes()[0], 44); // 300 samples
    EXPECT_EQ(out.bytes()[1], 1);
    EXPECT_EQ(out.bytes()[128 + 300 * 8], 100);

    // A selection writes its samples only.
    view.logic.selectionStart = 10;
    view.logic.selectionEnd = 20;
    f.s.headers = false;
    CMemStream part;
    ASSERT_TRUE(writeChartBinary(view.logic, f, {false, true}, part));
    ASSERT_EQ(part.bytes().size(), 10u * 8 + 10u * 2);
    double first = 0.0;
    std::memcpy(&first, part.bytes().data(), 8);
    EXPECT_EQ(first, 11.0);
}

TEST_F(ChartExport, AWriterThatIsRefusedSaysSo) {
    ZZTrace* t = addTrace(SAMPLE_DOUBLE, 300, "a", ramp);
    view.logic.SetActiveTrace(t);
    RefusingStream out;
    CDataFormat& f = textFormat();
    EXPECT_FALSE(writeChartText(view.logic, f, {true, false}, out));
    f.s.binary = true;
    EXPECT_FALSE(writeChartBinary(view.logic, f, {true, false}, out));
}

// ---------------------------------------------------------------------------
// Out and back in

double spread(uint32_t k) {
    // Extremes, negatives and fractions, as each element type holds them.
    static const double values[] = {0.0,     1.0,       -1.0,    127.0,        -128.0,        255.0,
                                    32767.0, -32768.0,  65535.0, 2147483647.0, -2147483648.0, 4294967295.0,
                                    0.1,     -1.0e-300, 3.0e38,  -2.5e-7,      12345.678};
    return values[k % (sizeof values / sizeof values[0])] + double(k / 17);
}

struct RoundTrip {
    int32_t code;
    uint16_t width; // 1: a one-dimensional trace
};

// Export then import gives the same samples: binary in both byte orders and text, for
// one- and two-dimensional traces of every element type.
TEST_F(ChartExport, ExportThenImportGivesTheSameSamples) {
    const RoundTrip cases[] = {
        {SAMPLE_S8, 1},    {SAMPLE_U8, 1},     {SAMPLE_S16, 1},       {SAMPLE_U16, 1},
        {SAMPLE_S32, 1},   {SAMPLE_U32, 1},    {SAMPLE_FLOAT, 1},     {SAMPLE_DOUBLE, 1},
        {SAMPLE_2D_U8, 5}, {SAMPLE_2D_U16, 5}, {SAMPLE_2D_DOUBLE, 5},
    };
    constexpr uint32_t kRows = 60;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.code);
        ZZTrace* t = c.width == 1 ? addTrace(c.code, kRows, "t", spread)
                                  : add2DTrace(c.code, kRows, c.width, "t", spread);
        view.logic.SetActiveTrace(t);
        const int type = int(t->sampleType()) - 1;
        std::vector<double> expected;
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t k = 0; k < c.width; ++k)
                expected.push_back(c.width == 1 ? t->data->getValue(r) : t->data->getValue(r, k));

        // Binary, as written and with every element's bytes reversed.
        CDataFormat out;
        out.s.binary = true;
        CMemStream bin;
        ASSERT_TRUE(writeChartBinary(view.logic, out, {true, false}, bin));
        const size_t size = size_t(dataTypeSize(type));
        std::vector<uint8_t> swapped = bin.bytes();
        for (size_t at = 0; at + size <= swapped.size(); at += size)
            std::reverse(swapped.begin() + long(at), swapped.begin() + long(at + size));
        for (bool swap : {false, true}) {
            SCOPED_TRACE(swap ? "swapped" : "as written");
            CMemStream file(swap ? swapped : bin.bytes());
            CDataFormat in;
            in.s.binary = true;
            in.layout.fileType = in.outputType = type;
            in.layout.swapbytes = swap;
            in.applyBinaryLayout(file.bytes().size(), INT32_MAX);
            std::unique_ptr<ZZTrace> back(in.Import(file));
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->data->count, expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(back->data->getValue(uint32_t(i)), expected[i]) << i;
        }

        // Text: raw values in scientific notation with every digit, a column per element.
        CDataFormat text;
        text.s.y_scaled = 1;
        text.s.format = 0;
        text.s.precision = 17;
        CMemStream txt;
        ASSERT_TRUE(writeChartText(view.logic, text, {true, false}, txt));
        CDataFormat in;
        in.layout.columns = c.width;
        in.layout.points = int(kRows);
        in.outputType = type;
        for (uint32_t k = 0; k < c.width; ++k) {
            std::unique_ptr<ZZTrace> column(in.Import(txt));
            ASSERT_NE(column, nullptr);
            ASSERT_EQ(column->data->count, kRows);
            for (uint32_t r = 0; r < kRows; ++r)
                ASSERT_EQ(column->data->getValue(r), expected[r * c.width + k]) << r << " " << k;
        }
        EXPECT_EQ(in.Import(txt), nullptr);
        doc.DeleteTrace(t, true);
    }
}

// ---------------------------------------------------------------------------
// The commands

class ChartExportCommand : public ChartExport {
protected:
    void answerTextExport(bool headers) {
        script.answerDialog<CPerformActionTracesDlg>(
            [](CPerformActionTracesDlg& d) { d.choice = CPerformActionTracesDlg::kAllTraces; });
        script.answerDialog<COutputDlg>([headers](COutputDlg& d) {
            d.settings.binary = false;
            d.settings.headers = headers;
        });
        script.answerDialog<CTextDelimitersDlg>([](CTextDelimitersDlg& d) { d.settings.rowDelimiters = 2; });
        script.answerDialog<CTextFormatDlg>([](CTextFormatDlg& d) { d.settings.precision = 1; });
    }
    // The active trace exported as text with the dialogs' defaults but for the precision
    // (none given: the one suggested), then read back as doubles.
    bool exportWith(std::optional<int> precision) {
        script.acceptDialog<CPerformActionTracesDlg>();
        script.acceptDialog<COutputDlg>();
        script.acceptDialog<CTextDelimitersDlg>();
        script.answerDialog<CTextFormatDlg>([this, precision](CTextFormatDlg& d) {
            shownPrecision = d.settings.precision;
            if (precision) d.settings.precision = *precision;
        });
        script.saveFileAnswers.push_back(path);
        return exportChartTraces(view.logic);
    }
    std::vector<double> readBack(ZZTrace* exported) {
        script.openFileAnswers.push_back(path);
        script.answerDialog<CFileTypeDlg>([](CFileTypeDlg& d) { d.type = 1; });
        script.answerDialog<CImportTextDlg>([](CImportTextDlg& d) {
            d.layout.columns = 1;
            d.layout.points = 400;
        });
        script.answerDialog<CDataTypeDlg>([](CDataTypeDlg& d) { d.type = 7; });
        EXPECT_EQ(importChartTraces(view.logic), 1);
        ZZTrace* back = doc.content.TraceAt(doc.content.traces.GetSize() - 1);
        EXPECT_NE(back, exported);
        std::vector<double> values;
        for (uint32_t k = 0; back != nullptr && k < back->data->count; ++k)
            values.push_back(back->data->getValue(k));
        doc.DeleteTrace(back, true);
        return values;
    }
    int shownPrecision = -1; // what the text format dialog showed last
    std::string path = dir.file("velocity.txt");
};

TEST_F(ChartExportCommand, ExportWritesTheFileAndKeepsTheChoices) {
    ZZTrace* t = addTrace(SAMPLE_DOUBLE, 300, "flow", ramp);
    view.logic.SetActiveTrace(t);
    EXPECT_TRUE(canExportTraces(view.logic));
    const std::string path = dir.write("out.txt", std::string("an older export"));
    answerTextExport(true);
    script.saveFileAnswers.push_back(path);
    ASSERT_TRUE(exportChartTraces(view.logic));
    EXPECT_EQ(script.dialogCount<CPerformActionAreaDlg>(), 0); // no selection, no question
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].defaultExt, "txt");
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, "*.txt");
    EXPECT_TRUE(script.saveFileSpecs[0].overwritePrompt);
    const std::vector<std::string> rows = splitRows(dir.read("out.txt").value_or(""), "\n");
    ASSERT_EQ(rows.size(), 401u);
    EXPECT_EQ(rows[0], "flow");
    EXPECT_EQ(rows[1], "1.0");
    EXPECT_EQ(theProfile.GetInt("Export", "headers", -1), 1);
    EXPECT_EQ(theProfile.GetInt("Export", "precision", -1), 1);
    EXPECT_EQ(theProfile.GetInt("Export", "row delimiters", -1), 2);
    // Nothing left beside it but the file.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.path().filename().string().rfind("out.txt", 0) == 0;
    EXPECT_EQ(files, 1u);
}

// A trace of small values (velocities in mm/s, 0.001 a count) exported with the defaults
// comes back as it was; the precision the export chose is not stored, one the user
// chooses is, and is kept from then on.
TEST_F(ChartExportCommand, DefaultsWriteSmallValuesWithTheDigitsTheyNeed) {
    ZZTrace* t = addTrace(SAMPLE_S16, 400, "velocity", [](uint32_t k) { return double(k * 3 % 1500); });
    t->setScale(0.001);
    view.logic.SetActiveTrace(t);
    ASSERT_TRUE(exportWith(std::nullopt));
    EXPECT_EQ(shownPrecision, 3);
    std::vector<double> values = readBack(t);
    ASSERT_EQ(values.size(), 400u);
    for (uint32_t k = 0; k < 400; ++k)
        ASSERT_NEAR(values[k], 0.001 * (k * 3 % 1500), 1e-9) << k;
    EXPECT_EQ(theProfile.GetInt("Export", "precision", -1), -1) << "the export's own choice is not stored";

    // The user's choice is stored and kept, for this trace and any other.
    ASSERT_TRUE(exportWith(1));
    EXPECT_EQ(theProfile.GetInt("Export", "precision", -1), 1);
    values = readBack(t);
    ASSERT_EQ(values.size(), 400u);
    EXPECT_NEAR(values[100], 0.3, 1e-9);
    EXPECT_NEAR(values[101], 0.3, 1e-9); // 0.303
    ASSERT_TRUE(exportWith(std::nullopt));
    EXPECT_EQ(shownPrecision, 1);
    EXPECT_EQ(theProfile.GetInt("Export", "precision", -1), 1);
}

// Counts in steps that no number of decimals writes exactly (a sixteen-bit velocity of
// 1/3420 mm/s a count, about 100 mm/s) come back each to its own count: a step finer than
// the six significant digits of the largest value asks for the decimals it needs.
TEST_F(ChartExportCommand, DefaultsWriteEachCountToWithinHalfItsStep) {
    constexpr double kStep = 0.00029239766, kOffset = 100.0;
    ZZTrace* t = addTrace(SAMPLE_U16, 400, "velocity", [](uint32_t k) { return double(k * 163 % 65536); });
    t->setScale(kStep);
    t->yOffset = kOffset;
    view.logic.SetActiveTrace(t);
    ASSERT_TRUE(exportWith(std::nullopt));
    EXPECT_EQ(shownPrecision, 4);
    const std::vector<double> values = readBack(t);
    ASSERT_EQ(values.size(), 400u);
    for (uint32_t k = 0; k < 400; ++k)
        ASSERT_NEAR(values[k], kOffset + kStep * (k * 163 % 65536), 0.5 * kStep) << k;
}

TEST_F(ChartExportCommand, ASelectionIsAskedForAndCancelsEndWithoutWriting) {
    ZZTrace* t = addTrace(SAMPLE_DOUBLE, 300, "flow", ramp);
    view.logic.SetActiveTrace(t);
    view.logic.selectionStart = 10;
    view.logic.selectionEnd = 20;
    // Cancel of the area question, then of the output dialog: no file asked for, nothing saved.
    script.acceptDialog<CPerformActionTracesDlg>();
    script.cancelDialog<CPerformActionAreaDlg>();
    EXPECT_FALSE(exportChartTraces(view.logic));
    script.acceptDialog<CPerformActionTracesDlg>();
    script.acceptDialog<CPerformActionAreaDlg>();
    script.cancelDialog<COutputDlg>();
    EXPECT_FALSE(exportChartTraces(view.logic));
    EXPECT_TRUE(script.saveFileSpecs.empty());
    EXPECT_EQ(theProfile.GetInt("Export", "headers", -1), -1);

    // The selected area in binary: its ten samples.
    script.acceptDialog<CPerformActionTracesDlg>();
    script.acceptDialog<CPerformActionAreaDlg>();
    script.answerDialog<COutputDlg>([](COutputDlg& d) { d.settings.binary = true; });
    const std::string path = dir.file("part.bin");
    script.saveFileAnswers.push_back(path);
    ASSERT_TRUE(exportChartTraces(view.logic));
    EXPECT_EQ(script.dialogCount<CTextDelimitersDlg>(), 0);
    EXPECT_EQ(script.saveFileSpecs.back().defaultExt, "bin");
    EXPECT_EQ(dir.readBytes("part.bin").value_or(std::vector<uint8_t>()).size(), 10u * 8);
    EXPECT_EQ(theProfile.GetInt("Export", "binary", -1), 1);
}

// A file that cannot be made is reported (message and log line) and nothing is written;
// the choices are still kept, as after a cancelled file dialog.
TEST_F(ChartExportCommand, AFileThatCannotBeWrittenIsReportedAndTheChoicesKept) {
    ZZTrace* t = addTrace(SAMPLE_DOUBLE, 300, "flow", ramp);
    view.logic.SetActiveTrace(t);
    answerTextExport(false);
    const std::string path = dir.file("missing/out.txt");
    script.saveFileAnswers.push_back(path);
    EXPECT_FALSE(exportChartTraces(view.logic));
    EXPECT_TRUE(script.shown("Failed to save document."));
    EXPECT_TRUE(log.contains("cannot save " + path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(theProfile.GetInt("Export", "precision", -1), 1);

    answerTextExport(false);
    script.saveFileAnswers.push_back(std::nullopt);
    theProfile.WriteInt("Export", "precision", 9);
    EXPECT_FALSE(exportChartTraces(view.logic));
    EXPECT_EQ(theProfile.GetInt("Export", "precision", -1), 1);
}

TEST_F(ChartExportCommand, ExportOfTheActiveTraceNeedsOne) {
    addTrace(SAMPLE_DOUBLE, 300, "flow", ramp);
    view.logic.activeTrace = nullptr;
    EXPECT_FALSE(canExportTraces(view.logic));
    script.acceptDialog<CPerformActionTracesDlg>(); // "Active trace only"
    EXPECT_FALSE(exportChartTraces(view.logic));
    EXPECT_EQ(script.dialogCount<COutputDlg>(), 0);
}

TEST_F(ChartExportCommand, ImportAddsATracePerColumn) {
    const std::string path = dir.write("data.csv", std::string("\"t\",\"v\"\r\n1,10\r\n2,20\r\n3,30\r\n"));
    script.openFileAnswers.push_back(path);
    script.answerDialog<CFileTypeDlg>([](CFileTypeDlg& d) { d.type = 1; });
    script.answerDialog<CImportTextDlg>([](CImportTextDlg& d) {
        d.layout.columns = 2;
        d.layout.points = 3;
    });
    script.answerDialog<CDataTypeDlg>([](CDataTypeDlg& d) { d.type = 7; });
    EXPECT_EQ(importChartTraces(view.logic), 2);
    ASSERT_EQ(script.openFileSpecs.size(), 1u);
    EXPECT_EQ(script.openFileSpecs[0].initialPath, "*.*");
    ZZTrace* col2 = doc.content.TraceAt(1);
    ASSERT_NE(col2, nullptr);
    EXPECT_EQ(col2->name, "col2");
    EXPECT_EQ(col2->data->getValue(2), 30.0);
    EXPECT_NE(view.logic.screenTraces.Lookup(col2), nullptr);

    // A file that is not there is reported; the wizard does not start.
    script.openFileAnswers.push_back(dir.file("none.csv"));
    EXPECT_EQ(importChartTraces(view.logic), 0);
    EXPECT_TRUE(script.shown("none.csv"));
    EXPECT_EQ(script.dialogCount<CFileTypeDlg>(), 1);
}

} // namespace

// File > Export proposes the chart's own folder, not the one of the last export (perhaps
// another subject's): the folder of the chart's file, else of the file it was made from (a
// chart of a recording), else the current examination's; with none of them the dialog's own.
TEST_F(ChartExportCommand, TheFileIsProposedInTheChartsOwnFolder) {
    struct ExaminationProgram : ICurrentExamination {
        std::string currentSubjectId() const override { return "B"; }
        std::string dataFolderPath() const override { return {}; }
        std::string examinationFolder() const override { return folder; }
        std::string folder;
    } program;
    AppContext context;
    context.program.currentExamination = &program;
    const std::string examA = dir.path() + "/A/1/", examB = dir.path() + "/B/2/";
    std::filesystem::create_directories(examA);
    std::filesystem::create_directories(examB);
    const struct {
        const char* chart;
        std::string file, madeFrom, currentExam, proposed;
    } cases[] = {
        {"saved", examA + "flow.zz1", "", examB, examA},
        {"of a recording", "", examA + "seq.dvt", examB, examA},
        {"new", "", "", examB, examB},
        {"without an examination", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chart);
        program.folder = c.currentExam;
        InContext<TestChartDoc> chart(context);
        if (!c.file.empty()) chart.SetPathName(c.file, false);
        if (!c.madeFrom.empty()) chart.DeriveFromFile(c.madeFrom);
        LogicView shown{chart, 400, 200};
        auto* t = new ZZTrace(SAMPLE_DOUBLE, 10);
        ASSERT_TRUE(chart.AddTrace(t, true));
        shown.logic.SetActiveTrace(t);
        answerTextExport(false);
        script.saveFileAnswers.push_back(std::nullopt);
        EXPECT_FALSE(exportChartTraces(shown.logic));
        ASSERT_FALSE(script.saveFileSpecs.empty());
        EXPECT_EQ(script.saveFileSpecs.back().initialPath, c.proposed + "*.txt");
    }
}
