// The ".zzl" file: a saved scan reopens with its segments, traces and calculation
// settings; every older version reads the fields it holds and keeps the settings for the
// rest; damaged files are refused with a message and leave the document as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>

#include "linescan/LineScanBlock.h"
#include "platform/framework/Archive.h"
#include "platform/profile/ProfileIni.h"
#include "support/ArchiveBytes.h"
#include "support/DamagedBytes.h"
#include "support/LineScanTestSupport.h"

namespace {

// One field of the block: the first version that holds it, its value in the fixture
// files, and the value the settings (or the document's start) give it.
struct Field {
    const char* name;
    int since;
    double inFile;
    double before;
    std::function<double(const ZlineScanBaseDoc&)> get;
};

#define FIELD(member, since, inFile, before)                                                                 \
    Field {                                                                                                  \
#member, since, inFile, before, [](const ZlineScanBaseDoc& d) { return double(d.member); }           \
    }
#define SETTING(member, since, inFile, before)                                                               \
    Field {                                                                                                  \
#member, since, inFile, before, [](const ZlineScanBaseDoc& d) { return double(d.settings.member); }  \
    }

const std::vector<Field>& fields() {
    static const std::vector<Field> f = {
        SETTING(coeflimit, 6, 0.35, 0.25),
        SETTING(gap, 6, 4, 7),
        SETTING(noofpoints, 6, 12, 9),
        SETTING(cbvmethod, 6, 2, 0),
        SETTING(filter, 6, 6, 5),
        SETTING(hipass, 6, 0, 1),
        SETTING(use2D, 6, 1, 0),
        SETTING(smoothing, 6, 0.125, 0.0625),
        FIELD(lineDistance, 6, 2.5, 1.0),
        FIELD(sampleperiod, 7, 2, 1),
        SETTING(useinterlace, 7, 1, 0),
        SETTING(zeropeak, 8, 1, 0),
        SETTING(houghdifthreshold, 9, 1.5, 0.9),
        SETTING(houghpeakwindow, 10, 3, 4),
        SETTING(correlpeakwindow, 10, 21, 17),
        SETTING(houghmin, 10, 75, 60),
        SETTING(houghthreshold, 10, 70, 65),
        SETTING(houghlowpass, 10, 2, 5),
        SETTING(correlthreshold, 11, 18, 16),
        SETTING(houghtol, 11, 22, 19),
        SETTING(correltol, 11, 13, 11),
    };
    return f;
}

const std::vector<SlopeSegment> kSegments = {{0.5, 1.0, 1.5, 4.0}, {2.0, 3.0, 2.25, 1.0}};

// The settings the fixtures' missing fields fall back to ("before" above).
void writeFallbackSettings() {
    LineScanSettings s;
    s.coeflimit = 0.25;
    s.gap = 7;
    s.noofpoints = 9;
    s.cbvmethod = 0;
    s.filter = 5;
    s.hipass = true;
    s.smoothing = 0.0625;
    s.use2D = false;
    s.useinterlace = false;
    s.zeropeak = false;
    s.houghdifthreshold = 0.9;
    s.houghpeakwindow = 4;
    s.correlpeakwindow = 17;
    s.houghmin = 60;
    s.houghthreshold = 65;
    s.houghlowpass = 5;
    s.correlthreshold = 16;
    s.houghtol = 19;
    s.correltol = 11;
    saveSettings(lineScanSettingsTable(), s);
}

// A block of the given version laid out by hand, with count segments announced and the
// segments given.
Bytes blockBytes(int32_t version, int32_t count, const std::vector<SlopeSegment>& segments) {
    Bytes b;
    b.i32(version).i32(count);
    for (const SlopeSegment& s : segments)
        b.f64(s.x1).f64(s.y1).f64(s.x2).f64(s.y2);
    if (version >= 5) b.i32(3);
    if (version >= 6) b.f64(0.35).i32(4).i32(12).i32(2).i32(6).i32(0).i32(1).f64(0.125).f64(2.5);
    if (version >= 7) b.i32(2).i32(1);
    if (version >= 8) b.i32(1);
    if (version >= 9) b.f64(1.5);
    if (version >= 10) b.i32(3).i32(21).f64(75).i32(70).i32(2);
    if (version >= 11) b.i32(18).i32(22).i32(13);
    return b;
}

std::vector<SlopeSegment> segmentsOf(const ZlineScanBaseDoc& d) {
    std::vector<SlopeSegment> out;
    for (int i = 0; i < d.segmentCount(); ++i)
        out.push_back(d.segments.at(i));
    return out;
}

class LineScanFile : public ChartFixture {
protected:
    std::string write(const std::string& name, const Bytes& block) {
        Bytes file = emptyChartBytes();
        file.raw(block.b);
        return dir.write(name, file.b);
    }
};

} // namespace

TEST_F(LineScanFile, EveryVersionReadsItsFieldsAndKeepsTheSettingsForTheRest) {
    writeFallbackSettings();
    for (int version : {4, 5, 6, 7, 8, 9, 10, 11, 12}) {
        SCOPED_TRACE(version);
        const std::string path =
            write("v" + std::to_string(version) + ".zzl", blockBytes(version, 2, kSegments));
        TestScanDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(segmentsOf(doc), kSegments);
        for (const Field& f : fields())
            EXPECT_DOUBLE_EQ(f.get(doc), version >= f.since ? f.inFile : f.before) << f.name;
        // The line width is the file's only while a band is there to have it: read alone.
        LineScanBlock block;
        loadBytes(blockBytes(version, 2, kSegments).b, [&](CArchive& ar) { readLineScanBlock(ar, block); });
        EXPECT_EQ(block.lineWidth, version >= 5 ? 3 : 1);
        EXPECT_EQ(doc.lineWidth, 1);
    }
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(LineScanFile, ASavedScanReopensWithSegmentsTracesAndSettings) {
    TestScanDoc doc;
    C2DTrace* band = startScan(doc, 40, 12, 3);
    ASSERT_NE(band, nullptr);
    ASSERT_NE(doc.traces.scanTrace, nullptr);
    ASSERT_NE(doc.traces.cbv, nullptr);
    doc.traces.cbv->data->set(5, 123.5);
    ASSERT_TRUE(doc.EnsureSegmentTable());
    for (const SlopeSegment& s : kSegments)
        doc.segments.Append(s);
    doc.segments.BeginSegment(9.0, 9.0); // being drawn: not a segment to keep
    doc.settings.coeflimit = 0.45;
    doc.settings.gap = 3;
    doc.settings.houghmin = 80;
    doc.settings.correltol = 27;
    doc.lineDistance = 4.5;
    doc.sampleperiod = 2;
    const std::string path = dir.file("scan.zzl");
    ASSERT_TRUE(doc.OnSaveDocument(path));

    // The block is the last 116 + 32 n bytes.
    const auto bytes = dir.read("scan.zzl");
    ASSERT_TRUE(bytes.has_value());
    const std::vector<uint8_t> all(bytes->begin(), bytes->end());
    ASSERT_GT(all.size(), 116u + 64);
    LineScanBlock block;
    const std::vector<uint8_t> tail(all.end() - (116 + 64), all.end());
    loadBytes(tail, [&](CArchive& ar) { readLineScanBlock(ar, block); });
    EXPECT_EQ(block.version, 11);
    EXPECT_EQ(block.segments, kSegments);
    EXPECT_EQ(block.settings.correltol, 27);

    TestScanDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(segmentsOf(back), kSegments);
    EXPECT_EQ(back.lineWidth, 3);
    EXPECT_DOUBLE_EQ(back.settings.coeflimit, 0.45);
    EXPECT_EQ(back.settings.gap, 3);
    EXPECT_EQ(back.settings.houghmin, 80);
    EXPECT_EQ(back.settings.correltol, 27);
    EXPECT_EQ(back.lineDistance, 4.5);
    EXPECT_EQ(back.sampleperiod, 2);
    ASSERT_NE(back.traces.scan2D, nullptr);
    ASSERT_NE(back.traces.scanTrace, nullptr);
    EXPECT_EQ(back.traces.scan2D->name, "band");
    EXPECT_EQ(back.traces.scan2D->yGroup, ZlineScanBaseDoc::kScan2DGroup);
    EXPECT_EQ(back.traces.scanTrace->data->width, 4u);
    EXPECT_EQ(bandSample(*back.traces.scan2D, 17, 11), bandSample(*band, 17, 11));
    ASSERT_NE(back.traces.cbv, nullptr);
    EXPECT_EQ(back.traces.cbv->data->getValue(5), 123.5);
    EXPECT_NE(back.traces.cbvUncut, nullptr);
    EXPECT_NE(back.traces.correlation, nullptr);
    EXPECT_NE(back.traces.correllogram, nullptr);
    EXPECT_EQ(back.traces.line1, nullptr);
    EXPECT_TRUE(script.messages.empty());
}

// Without a trace named "scan2D" the scan itself is the band, one sample across; a scan
// longer than the chart's sample count raises it, and the log says so.
TEST_F(LineScanFile, ReboundTracesFollowWhatTheFileHolds) {
    TestScanDoc src;
    ASSERT_TRUE(src.OnNewDocument());
    auto* scan = new C2DTrace(12, 1000, 8);
    scan->yGroup = ZlineScanBaseDoc::kScanGroup;
    scan->setName("scan");
    ASSERT_TRUE(src.AddTrace(scan, false));
    src.lineWidth = 5;
    const std::string path = dir.file("noband.zzl");
    ASSERT_TRUE(src.OnSaveDocument(path));

    TestScanDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    ASSERT_NE(back.traces.scanTrace, nullptr);
    EXPECT_EQ(back.traces.scan2D, back.traces.scanTrace);
    EXPECT_EQ(back.lineWidth, 1);
    EXPECT_EQ(back.NoPtsToSample, 1000);
    EXPECT_TRUE(log.contains("NoPtsToSample 500 < scantrace 1000\n")) << log.text();
}

TEST_F(LineScanFile, AThousandSegmentsLoadAndNoSegmentsLeaveNoTable) {
    std::vector<SlopeSegment> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({double(i), 0, double(i) + 0.5, 1});
    TestScanDoc full;
    ASSERT_TRUE(full.OnOpenDocument(write("full.zzl", blockBytes(11, 1000, many))));
    EXPECT_EQ(segmentsOf(full), many);
    TestScanDoc none;
    ASSERT_TRUE(none.OnOpenDocument(write("none.zzl", blockBytes(11, 0, {}))));
    EXPECT_FALSE(none.segments.exists());
    EXPECT_EQ(none.settings.houghtol, 22);
}

// More segments than the program writes, all present: passed over, so the fields after
// them are the file's own.
TEST_F(LineScanFile, TooManySegmentsArePassedOverAndTheFieldsAfterThemRead) {
    std::vector<SlopeSegment> many(1001, SlopeSegment{1, 2, 3, 4});
    TestScanDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(write("many.zzl", blockBytes(11, 1001, many))));
    EXPECT_EQ(doc.segmentCount(), 0);
    for (const Field& f : fields())
        EXPECT_DOUBLE_EQ(f.get(doc), f.inFile) << f.name;
    EXPECT_TRUE(log.contains("1001 slope segments are more than 1000")) << log.text();
}

// Window sizes and divisors from a file or the settings are brought inside what the
// passes can work with (the line width follows the traces); the passes then run on them without overflowing.
TEST_F(LineScanFile, WindowSizesOutOfRangeAreBroughtInside) {
    struct Case {
        int32_t gap, noofpoints, filter, sampleperiod;
        int32_t wantGap, wantPoints, wantFilter, wantPeriod;
        double smoothing = 0.125, wantSmoothing = 0.125;
        int32_t peakWindow = 21, wantPeakWindow = 21;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1, 1, 1, 1},
        {-5, -1074266112, -3, -2, 1, 1, 1, 1},
        {3, 1074266112, 4, 2, 3, 32767, 4, 2},
        {3, 32767, 4, 2, 3, 32767, 4, 2},
        {3, 32768, 4, 2, 3, 32767, 4, 2},
        {3, 12, 4, 2, 3, 12, 4, 2, 3.0, 1.0, -2, 1},
        {3, 12, 4, 2, 3, 12, 4, 2, -1.0, 0.0, INT32_MAX, 10000},
        {3, 12, 4, 2, 3, 12, 4, 2, std::nan(""), 0.05, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noofpoints << " " << c.smoothing << " " << c.peakWindow);
        Bytes b;
        b.i32(11).i32(0).i32(1).f64(0.35).i32(c.gap).i32(c.noofpoints).i32(2).i32(c.filter);
        b.i32(0).i32(1).f64(c.smoothing).f64(2.5).i32(c.sampleperiod).i32(1).i32(1).f64(1.5);
        b.i32(3).i32(c.peakWindow).f64(75).i32(70).i32(2).i32(18).i32(22).i32(13);
        TestScanDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(write("range.zzl", b)));
        EXPECT_EQ(doc.settings.gap, c.wantGap);
        EXPECT_EQ(doc.settings.noofpoints, c.wantPoints);
        EXPECT_EQ(doc.settings.filter, c.wantFilter);
        EXPECT_EQ(doc.sampleperiod, c.wantPeriod);
        EXPECT_EQ(doc.settings.smoothing, c.wantSmoothing);
        EXPECT_EQ(doc.settings.correlpeakwindow, c.wantPeakWindow);
        doc.RecalculateAll(); // no traces: nothing to do, and nothing may overflow
    }

    LineScanSettings s;
    s.noofpoints = 2000000000;
    s.smoothing = 2.5;
    s.correlpeakwindow = -7;
    saveSettings(lineScanSettingsTable(), s);
    TestScanDoc fromSettings;
    ASSERT_TRUE(fromSettings.OnNewDocument());
    EXPECT_EQ(fromSettings.settings.noofpoints, 32767);
    EXPECT_EQ(fromSettings.settings.smoothing, 1.0);
    EXPECT_EQ(fromSettings.settings.correlpeakwindow, 1);
    EXPECT_TRUE(log.contains("noofpoints 2000000000 in the settings taken as 32767")) << log.text();
}

TEST_F(LineScanFile, DamagedFilesAreRefusedAndChangeNothing) {
    const Bytes good = blockBytes(11, 2, kSegments);
    const auto cut = [&](size_t n) {
        Bytes b;
        b.b.assign(good.b.begin(), good.b.begin() + std::ptrdiff_t(n));
        return b;
    };
    struct Case {
        const char* what;
        Bytes block;
    };
    const Case cases[] = {
        {"cut after the version", cut(4)},
        {"cut inside the segments", cut(8 + 40)},
        {"cut inside the fields", cut(8 + 64 + 30)},
        {"cut before the last field", cut(good.b.size() - 2)},
        {"a negative count", blockBytes(11, -1, {})},
        {"more segments than the file holds", blockBytes(11, 5, kSegments)},
        {"a huge count", blockBytes(11, 0x7FFFFFFF, kSegments)},
        {"more than 1000 and not there", blockBytes(11, 2000, kSegments)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.messages.clear();
        TestScanDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.EnsureSegmentTable());
        doc.segments.Append({7, 7, 8, 8});
        doc.settings.gap = 9;
        doc.lineWidth = 2;
        const std::string settingsBefore = profile.text();
        EXPECT_FALSE(doc.OnOpenDocument(write("bad.zzl", c.block)));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_TRUE(script.shown("Unexpected file format.")) << script.lastMessage();
        EXPECT_EQ(segmentsOf(doc), (std::vector<SlopeSegment>{{7, 7, 8, 8}}));
        EXPECT_EQ(doc.settings.gap, 9);
        EXPECT_EQ(doc.lineWidth, 2);
        EXPECT_EQ(profile.text(), settingsBefore);
    }
    EXPECT_TRUE(log.contains("slope segments cannot be read")) << log.text();
}

// Traces that stop part-way leave the block's place unknown: the scan opens as far as it
// was read, as a chart does, with the settings' values, and the user is told.
TEST_F(LineScanFile, AScanWhoseTracesWereReadInPartKeepsTheSettings) {
    writeFallbackSettings();
    Bytes partial;
    partial.u32(0x5A5A).u16(32).u16(2);
    defaultTraceRecord(partial, 0, 0, "kept", 1, 2);
    Bytes second;
    defaultTraceRecord(second, 0x8001, 0x8003, "cut", 3, 4);
    partial.raw(std::vector<uint8_t>(second.b.begin(), second.b.begin() + 20));
    TestScanDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.write("partial.zzl", partial.b)));
    EXPECT_TRUE(doc.readInPart());
    EXPECT_EQ(doc.segmentCount(), 0);
    EXPECT_EQ(doc.settings.gap, 7);
    EXPECT_TRUE(script.shown("could not be read completely"));
    EXPECT_TRUE(log.contains("block not read")) << log.text();
}

TEST_F(LineScanFile, AnOpenedScanIsSavedWithTheSameBlock) {
    // Every field of the version 11 fixture comes back where it was; only the line width is
    // 1, the file holding no band to have another.
    TestScanDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(write("in.zzl", blockBytes(11, 2, kSegments))));
    const std::string out = dir.file("out.zzl");
    ASSERT_TRUE(doc.OnSaveDocument(out));
    Bytes want;
    want.i32(11).i32(2);
    for (const SlopeSegment& s : kSegments)
        want.f64(s.x1).f64(s.y1).f64(s.x2).f64(s.y2);
    want.i32(1).f64(0.35).i32(4).i32(12).i32(2).i32(6).i32(0).i32(1).f64(0.125).f64(2.5);
    want.i32(2).i32(1).i32(1).f64(1.5).i32(3).i32(21).f64(75).i32(70).i32(2).i32(18).i32(22).i32(13);
    const auto bytes = dir.read("out.zzl");
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GE(bytes->size(), want.b.size());
    const std::vector<uint8_t> tail(bytes->end() - std::ptrdiff_t(want.b.size()), bytes->end());
    EXPECT_EQ(tail, want.b);
}

TEST_F(LineScanFile, TheCbvParametersAreWrittenToTheSettingsAsStored) {
    // The limit is kept x1000 and written as entered. Exactly the rows of the CBV parameters
    // part are written, in table order: a row that leaves the part or joins it shows here
    // (the Hough peak window, interlace, the chart switches, the correlation threshold and
    // tolerance stay out).
    TestScanDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.settings.coeflimit = 0.3456;
    doc.settings.gap = 3;
    doc.settings.houghthreshold = 72;
    doc.settings.useinterlace = true;
    doc.WriteCbvParameterSettings();
    std::ifstream in(theProfile.GetPath());
    std::stringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    const auto section = [&](const std::string& name) {
        const size_t at = file.find("[" + name + "]\n");
        if (at == std::string::npos) return std::string();
        const size_t end = file.find("\n[", at);
        return file.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    };
    EXPECT_EQ(section("correlation"), "[correlation]\ncoeflimit=345.600000\ngap=3\nnoofpoints=10\nfilter=4\n"
                                      "hipass=1\nsmoothing=0.050000\n2D=0\nzeropeak=0\ncorrel2velo=0\n"
                                      "correlpeakwindow=15\n");
    EXPECT_EQ(section("linescan"), "[linescan]\ncbvmethod=0\nhoughdifthreshold=0.700000\ndohough=0\n"
                                   "houghmin=50.000000\nhoughthreshold=72\nhoughlowpass=3\nhoughtol=15\n");

    TestScanDoc back;
    ASSERT_TRUE(back.OnNewDocument());
    EXPECT_DOUBLE_EQ(back.settings.coeflimit, 0.345); // read as a whole number
    EXPECT_EQ(back.settings.houghthreshold, 72);
}

// A scan's trace that the file gives no samples, whether stored so or by a count damaged to 0
// with its samples still there, is told once, by file and trace, and never as low memory.
TEST_F(LineScanFile, ATraceWithoutSamplesIsToldOnceAndNotAsLowMemory) {
    auto scanWith = [](bool samplesLeft) {
        Bytes b;
        b.u32(0x5A5A).u16(32).u16(1);
        b.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1.0).f64(1.0);
        b.newClass(1, "Cubyte2Vect").u32(0).u16(1).u32(0);
        if (samplesLeft) b.u16(1).u16(2);
        b.f64(1.0).f64(1.0).i32(0).i32(0).str("scan").str("").str("");
        b.i32(0).f64(0.0).i32(0).u32(0).u32(0).i32(5);
        b.i32(2).f64(0.0).u16(0);
        return b.raw(blockBytes(11, 2, kSegments).b);
    };
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "count damaged to 0" : "stored without samples");
        script.messages.clear();
        const std::string path = dir.write("empty.zzl", scanWith(damaged).b);
        TestScanDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(script.messages.size(), 1u) << script.lastMessage();
        const std::string told = script.messages.empty() ? std::string() : script.messages[0].text;
        EXPECT_NE(told.find(path), std::string::npos) << told;
        EXPECT_NE(told.find("No samples are stored for trace 0"), std::string::npos) << told;
        EXPECT_FALSE(script.shown("Low memory"));
    }
}

// Every cut and every flipped byte of a saved scan: what reopens short (fewer traces or
// segments, a trace without samples) is told once, with the file, never as the low-memory
// box; and the message holds no raw control bytes from the file.
TEST_F(LineScanFile, EveryDamageOfASavedScanIsToldOnceAndReadably) {
    TestScanDoc doc;
    ASSERT_NE(startScan(doc, 6, 4, 1), nullptr);
    ASSERT_TRUE(doc.EnsureSegmentTable());
    for (const SlopeSegment& s : kSegments)
        doc.segments.Append(s);
    const std::string path = dir.file("scan.zzl");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const auto saved = dir.read("scan.zzl");
    ASSERT_TRUE(saved.has_value());
    const std::vector<uint8_t> whole(saved->begin(), saved->end());
    int savedTraces = 0;
    for (intptr_t slot = 0; slot < doc.content.traces.GetSize(); ++slot)
        savedTraces += doc.content.TraceAt(slot) != nullptr;

    const auto damaged = damagedCopies(whole, {0xFF, 0x01});
    int silent = 0;
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        script.messages.clear();
        const std::string file = dir.write("damaged.zzl", bytes);
        TestScanDoc back;
        const bool opened = back.OnOpenDocument(file);
        ASSERT_LE(script.messages.size(), 1u) << script.lastMessage();
        for (const auto& m : script.messages) {
            EXPECT_EQ(m.text.find("Low memory"), std::string::npos) << m.text;
            EXPECT_NE(m.text.find(file), std::string::npos) << m.text;
            for (char c : m.text)
                EXPECT_TRUE(uint8_t(c) >= 0x20 || c == '\n') << m.text;
        }
        if (!opened) {
            EXPECT_EQ(script.messages.size(), 1u) << "a scan that did not open says why";
            continue;
        }
        int traces = 0;
        bool withoutSamples = false;
        for (intptr_t slot = 0; slot < back.content.traces.GetSize(); ++slot)
            if (const ZZTrace* t = back.content.TraceAt(slot)) {
                ++traces;
                withoutSamples = withoutSamples || t->data == nullptr || t->data->count == 0;
            }
        const bool short_ =
            traces < savedTraces || withoutSamples || back.segmentCount() < int(kSegments.size());
        if (short_ && script.messages.empty()) {
            ++silent;
            ADD_FAILURE() << traces << " traces, " << back.segmentCount() << " segments, nothing said";
        }
    }
    EXPECT_EQ(silent, 0);
}
