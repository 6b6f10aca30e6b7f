// The chart file: exact bytes of the current form, the older forms read
// (header-less, ending after the traces, collection version 1, traces in an
// object list), emptied slots, files whose traces are read only in part, and damaged
// counts told once, with the file and the count.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ChartMarker.h"
#include "charts/xychartdoc.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/VantrelApp.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/ArchiveBytes.h"
#include "support/DamagedBytes.h"
#include "support/InContext.h"
#include "support/ZchartDocTestSupport.h"

namespace {

ZZTrace* twoSampleTrace(const std::string& name, double first, double second) {
    auto* t = new ZZTrace(4, 2); // u16
    t->data->set(0, first);
    t->data->set(1, second);
    t->name = name;
    return t;
}

std::vector<std::string> slotNames(const ZchartDoc& doc) {
    std::vector<std::string> out;
    for (CObject* obj : doc.content.traces)
        out.push_back(obj ? static_cast<ZZTrace*>(obj)->name : "(empty)");
    return out;
}

std::vector<double> samplesOf(const ZZTrace* t) {
    return {t->data->getValue(0), t->data->getValue(1)};
}

void load(ZchartDoc& doc, const std::vector<uint8_t>& bytes) {
    loadBytes(bytes, [&](CArchive& ar) { doc.Serialize(ar); });
}

class ChartFile : public ChartFixture {};

} // namespace

TEST_F(ChartFile, GoldenBytesOfTheCurrentForm) {
    InContext<TestChartDoc> doc;
    ASSERT_TRUE(doc.AddTrace(twoSampleTrace("a", 1, 2), false));
    ASSERT_TRUE(doc.AddTrace(twoSampleTrace("gone", 0, 0), false));
    ASSERT_TRUE(doc.AddTrace(twoSampleTrace("b", 3, 4), false));
    doc.DeleteTraceAt(1, false);
    doc.content.velocityPerHz = 1.0 / 3420;
    auto* m = new CMarker;
    m->x = 1.5;
    m->SetLabel("M");
    ASSERT_TRUE(doc.AddMarker(m));
    auto* image = new CImageMarker;
    image->x = 2.0;
    image->name = "/d/i.vt1";
    image->text = "filename=/d/i.vt1\r\n";
    ASSERT_TRUE(doc.AddMarker(image));

    Bytes expected;
    expected.u32(0x5A5A).u16(32).u16(3);
    defaultTraceRecord(expected, 0, 0, "a", 1, 2);           // classes 1 and 3, objects 2 and 4
    expected.u16(0);                                         // the emptied slot
    defaultTraceRecord(expected, 0x8001, 0x8003, "b", 3, 4); // objects 5 and 6
    expected.i32(2).f64(1.0 / 3420);
    expected.u16(2).newClass(1, "CMarker");
    markerRecord(expected, 1.5, 1, 1, 3, "M", "");
    expected.newClass(1, "CImageMarker");
    markerRecord(expected, 2.0, 2, 1, 3, "", "filename=/d/i.vt1\r\n").u16(1).str("/d/i.vt1");
    const auto bytes = storeBytes([&](CArchive& ar) { doc.Serialize(ar); });
    EXPECT_EQ(bytes, expected.b);

    InContext<TestChartDoc> back;
    load(back, expected.b);
    EXPECT_EQ(slotNames(back), (std::vector<std::string>{"a", "(empty)", "b"}));
    EXPECT_EQ(samplesOf(back.content.TraceAt(2)), (std::vector<double>{3, 4}));
    EXPECT_EQ(back.content.velocityPerHz, 1.0 / 3420);
    ASSERT_EQ(back.content.markers.GetCount(), 2);
    EXPECT_TRUE(back.content.markers.MarkerAt(back.content.markers.GetHeadPosition())->IsEqual(*m));
    EXPECT_EQ(
        dynamic_cast<CImageMarker*>(back.content.markers.MarkerAt(back.content.markers.FindIndex(1)))->name,
        "/d/i.vt1");
    EXPECT_FALSE(back.readInPart());
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(ChartFile, OlderFormsAreRead) {
    Bytes traces; // the trace array alone: one trace
    traces.u16(1);
    defaultTraceRecord(traces, 0, 0, "old", 5, 6);

    Bytes headerless = traces;
    headerless.i32(2).f64(0.25).u16(0);
    Bytes endsAfterTraces;
    endsAfterTraces.u32(0x5A5A).u16(31).raw(traces.b);
    Bytes version1;
    version1.u32(0x5A5A).u16(32).raw(traces.b).i32(1).f64(0.5).u16(1).text("ignored");
    Bytes headerlessEnding = traces;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        double velocityPerHz; // the document held 9 before
    };
    const Case cases[] = {
        {"header-less", headerless.b, 0.25},
        {"header-less, ending after the traces", headerlessEnding.b, 9.0},
        {"ending after the traces", endsAfterTraces.b, 9.0},
        {"collection version 1", version1.b, 0.5},
    };
    for (const Case& c : cases) {
        // Through a file, as File/Open reads it (the header-less form seeks back).
        const std::string path = dir.write(std::string("old.zz1"), c.bytes);
        InContext<TestChartDoc> doc;
        doc.content.velocityPerHz = 9.0;
        doc.content.markers.AddTail(new CMarker); // emptied by the open
        ASSERT_TRUE(doc.OnOpenDocument(path)) << c.what;
        EXPECT_EQ(slotNames(doc), (std::vector<std::string>{"old"})) << c.what;
        EXPECT_EQ(samplesOf(doc.content.TraceAt(0)), (std::vector<double>{5, 6})) << c.what;
        EXPECT_EQ(doc.content.velocityPerHz, c.velocityPerHz) << c.what;
        EXPECT_EQ(doc.content.markers.GetCount(), 0) << c.what;
        EXPECT_FALSE(doc.readInPart()) << c.what;
    }
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(ChartFile, TracesUnderAnUnknownClassFallBackToAnObjectList) {
    // The array's first element names a class this program does not know; what
    // follows it is read as an object list.
    Bytes fallback;
    fallback.u32(0x5A5A).u16(32).u16(1).newClass(1, "CSpectrumTraceV1");
    fallback.u16(2);
    defaultTraceRecord(fallback, 0, 0, "x", 1, 2);
    defaultTraceRecord(fallback, 0x8001, 0x8003, "y", 3, 4);
    fallback.i32(2).f64(0.0).u16(0);
    InContext<TestChartDoc> doc;
    load(doc, fallback.b);
    EXPECT_EQ(slotNames(doc), (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(doc.readInPart());

    // When the list fails too, the load fails and keeps nothing.
    Bytes broken;
    broken.u32(0x5A5A).u16(32).u16(1).newClass(1, "CSpectrumTraceV1").u16(2);
    defaultTraceRecord(broken, 0, 0, "x", 1, 2);
    broken.u16(0x7FFF); // a reference to nothing
    InContext<TestChartDoc> failed;
    failed.content.markers.AddTail(new CMarker);
    EXPECT_THROW(load(failed, broken.b), CArchiveException);
    EXPECT_EQ(failed.content.traces.GetSize(), 0);
    EXPECT_EQ(failed.content.markers.GetCount(), 0);

    const std::string path = dir.write("broken.zz1", broken.b);
    InContext<TestChartDoc> opened;
    EXPECT_FALSE(opened.OnOpenDocument(path));
    EXPECT_EQ(script.messages.size(), 1u);
}

// When the bytes after an unknown trace class are no object list either, the unknown class
// is what is reported, not what the second reading made of those bytes.
TEST_F(ChartFile, AnUnknownTraceClassIsTheCauseGivenWhenTheFallbackFailsToo) {
    Bytes unknown;
    unknown.u32(0x5A5A).u16(32).u16(1).newClass(1, "CSpectrumTraceV2");
    unknown.u16(0x5A00).u32(7).u32(9); // not a count and objects
    try {
        InContext<TestChartDoc> doc;
        load(doc, unknown.b);
        ADD_FAILURE() << "a chart with an unknown trace class was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
        EXPECT_NE(std::string(e.what()).find("unknown class \"CSpectrumTraceV2\""), std::string::npos)
            << e.what();
    }
    const std::string path = dir.write("unknown.zz1", unknown.b);
    InContext<TestChartDoc> opened;
    EXPECT_FALSE(opened.OnOpenDocument(path));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].text.find("unknown class \"CSpectrumTraceV2\""), std::string::npos)
        << script.messages[0].text;
}

TEST_F(ChartFile, ATraceArrayReadOnlyInPartIsToldAndTheFileIsNotSavedOverWithoutAsking) {
    Bytes partial;
    partial.u32(0x5A5A).u16(32).u16(2);
    defaultTraceRecord(partial, 0, 0, "kept", 1, 2);
    Bytes second;
    defaultTraceRecord(second, 0x8001, 0x8003, "cut", 3, 4);
    partial.raw(std::vector<uint8_t>(second.b.begin(), second.b.begin() + 20)); // the file ends inside it
    const std::string path = dir.write("partial.zz1", partial.b);

    InContext<TestChartDoc> doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetPathName(path, false);
    EXPECT_EQ(slotNames(doc), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(doc.readInPart());
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(script.shown("could not be read completely"));
    EXPECT_TRUE(log.contains("read only in part"));

    // Save over it: asked; No keeps the file as it was.
    script.answers.push_back(IDNO);
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(dir.readBytes("partial.zz1"), partial.b);
    EXPECT_TRUE(doc.readInPart());

    // Another name is no danger to the file.
    const size_t asked = script.messages.size();
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("copy.zz1")));
    EXPECT_EQ(script.messages.size(), asked);

    // Yes replaces it with what was read; later saves no longer ask.
    script.answers.push_back(IDYES);
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(doc.readInPart());
    EXPECT_EQ(dir.readBytes("partial.zz1"), dir.readBytes("copy.zz1"));
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_EQ(script.messages.size(), asked + 1);
}

TEST_F(ChartFile, DamagedCountsAreBoundedBeforeAllocation) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool opens;
    };
    Bytes hugeTraces;
    hugeTraces.u32(0x5A5A).u16(32).u16(0xFFFF).u32(0x7FFFFFFF);
    Bytes hugeMarkers;
    hugeMarkers.u32(0x5A5A).u16(32).u16(0).i32(2).f64(0).u16(0xFFFF).u32(0x7FFFFFFF);
    const Case cases[] = {
        {"a trace count beyond the file", hugeTraces, true},
        {"a marker count beyond the file", hugeMarkers, false},
    };
    for (const Case& c : cases) {
        script.messages.clear();
        const std::string path = dir.write("damaged.zz1", c.bytes.b);
        InContext<TestChartDoc> doc;
        EXPECT_EQ(doc.OnOpenDocument(path), c.opens) << c.what;
        EXPECT_EQ(doc.content.traces.GetSize(), 0) << c.what;
        EXPECT_EQ(doc.content.markers.GetCount(), 0) << c.what;
        EXPECT_EQ(script.messages.size(), 1u) << c.what; // either told in part or told it failed
        EXPECT_EQ(doc.readInPart(), c.opens) << c.what;
    }
}

// A damaged count, opened through File > Open, is told once: the box names the file and the
// count that is wrong, the log has it too, and no low-memory box comes before it (that box is
// for memory that ran out, and no count from a file reaches an allocation).
TEST_F(ChartFile, ADamagedCountIsToldOnceWithTheFileAndTheCount) {
    // Traces "a" and "b" of two samples each, with the stored trace count and a's sample count.
    auto twoTraces = [](uint32_t traceCount, uint32_t samplesOfA) {
        Bytes b;
        b.u32(0x5A5A).u16(32).u16(0xFFFF).u32(traceCount);
        b.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1.0).f64(1.0);
        b.newClass(1, "Cubyte2Vect").u32(samplesOfA).u16(1).u32(0).u16(1).u16(2);
        b.f64(1.0).f64(1.0).i32(0).i32(0).str("a").str("").str("");
        b.i32(0).f64(0.0).i32(0).u32(0).u32(0).i32(5);
        defaultTraceRecord(b, 0x8001, 0x8003, "b", 3, 4);
        return b.i32(2).f64(0.0).u16(0).b;
    };
    // A spectrum whose rows were lost is stored with none.
    InContext<TestChartDoc> withEmptySpectrum;
    auto* spectrum = new C2DTrace(SAMPLE_2D_U16, 2, 3);
    spectrum->name = "spectrum";
    ASSERT_TRUE(spectrum->data->setCount(0));
    ASSERT_TRUE(withEmptySpectrum.AddTrace(spectrum, false));
    const std::vector<uint8_t> emptySpectrum =
        storeBytes([&](CArchive& ar) { withEmptySpectrum.Serialize(ar); });

    CVantrelApp app;
    app.AddDocTemplate(new CDocTemplate(10024, LoadStringText(10024), RUNTIME_CLASS(ZchartDoc)));
    app.docManager().templates().back()->setContext(&app.context());
    app.AddDocTemplate(new CDocTemplate(10020, LoadStringText(10020), RUNTIME_CLASS(xychartdoc)));
    app.docManager().templates().back()->setContext(&app.context());
    struct Case {
        const char* what;
        const char* file;
        std::vector<uint8_t> bytes;
        const char* cause;
        bool inPart;
    };
    const Case cases[] = {
        {"a's sample count 0", "zero.zz1", twoTraces(2, 0), "No samples are stored for trace 0.", true},
        {"the trace count beyond the file", "traces.zz1", twoTraces(65534, 2),
         "the trace array: unexpected end of archive: a count of 65534 ZZTrace objects needs 131068 bytes",
         true},
        {"a's sample count beyond the file", "samples.zz1", twoTraces(2, 0x7FFFFFFF),
         "element 1 of 2: unexpected end of archive: a sample count of 2147483647 needs 4294967294 bytes",
         true},
        {"a spectrum without rows", "spectrum.zzxy", emptySpectrum,
         "No samples are stored for trace 0 \"spectrum\".", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.messages.clear();
        const std::string path = dir.write(c.file, c.bytes);
        CDocument* doc = app.OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        EXPECT_EQ(doc && static_cast<ZchartDoc*>(doc)->readInPart(), c.inPart);
        EXPECT_EQ(script.messages.size(), 1u) << script.lastMessage();
        const std::string told = script.messages.empty() ? std::string() : script.messages[0].text;
        EXPECT_NE(told.find(path), std::string::npos) << told;
        EXPECT_NE(told.find(c.cause), std::string::npos) << told;
        EXPECT_EQ(told.find("Low memory"), std::string::npos) << told;
        EXPECT_TRUE(script.messages.empty() || (script.messages[0].flags & MB_ICONEXCLAMATION) != 0);
        EXPECT_TRUE(log.contains(path));
        if (doc) doc->OnCloseDocument();
    }
}

namespace {

// A chart as a session leaves it: time traces, a spectrum, and markers of both kinds.
std::vector<uint8_t> savedSessionChart(bool withMarkers = true) {
    InContext<TestChartDoc> doc;
    EXPECT_TRUE(doc.AddTrace(twoSampleTrace("flow", 1, 2), false));
    auto* spectrum = new C2DTrace(SAMPLE_2D_U16, 3, 4);
    spectrum->name = "spectrum";
    EXPECT_TRUE(doc.AddTrace(spectrum, false));
    EXPECT_TRUE(doc.AddTrace(twoSampleTrace("cbv", 5, 6), false));
    if (withMarkers) {
        auto* marker = new CMarker;
        marker->x = 0.5;
        marker->SetLabel("start");
        EXPECT_TRUE(doc.AddMarker(marker));
        auto* image = new CImageMarker("/data/exam/capture.vt1");
        image->x = 1.0;
        EXPECT_TRUE(doc.AddMarker(image));
    }
    return storeBytes([&](CArchive& ar) { doc.Serialize(ar); });
}

// Printable text: no control character but the line ends, and whole UTF-8 characters.
bool printableText(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = uint8_t(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
            ++i;
            continue;
        }
        const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

} // namespace

// Every cut and every flipped byte of a saved chart, opened through File > Open: what comes
// back short (fewer traces or markers, a trace without samples) is told, once, with the file,
// never as the low-memory box, and what the file holds is quoted as printable text.
TEST_F(ChartFile, EveryDamageOfASavedChartIsToldOnceAndReadably) {
    const std::vector<uint8_t> whole = savedSessionChart();
    CVantrelApp app;
    app.AddDocTemplate(new CDocTemplate(10024, LoadStringText(10024), RUNTIME_CLASS(ZchartDoc)));
    app.docManager().templates().back()->setContext(&app.context());
    // An empty file is a chart without anything, and one that ends right after its traces
    // (before the collection version, the scale and a marker count of 2 bytes) is an older
    // chart: neither is damaged.
    const size_t tracesEnd = savedSessionChart(false).size() - 14;
    const auto damaged = damagedCopies(whole, {0xFF, 0x80, 0x01}, tracesEnd);
    int silent = 0;
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        script.messages.clear();
        const std::string path = dir.write("damaged.zz1", bytes);
        CDocument* opened = app.OpenDocumentFile(path);
        auto* doc = dynamic_cast<ZchartDoc*>(opened);
        ASSERT_LE(script.messages.size(), 1u) << script.messages[0].text << "\n" << script.lastMessage();
        for (const auto& m : script.messages) {
            EXPECT_EQ(m.text.find("Low memory"), std::string::npos) << m.text;
            EXPECT_NE(m.text.find(path), std::string::npos) << m.text;
            EXPECT_TRUE(printableText(m.text)) << m.text;
        }
        if (doc != nullptr) {
            int traces = 0;
            bool withoutSamples = false;
            for (intptr_t slot = 0; slot < doc->content.traces.GetSize(); ++slot)
                if (const ZZTrace* t = doc->content.TraceAt(slot)) {
                    ++traces;
                    withoutSamples = withoutSamples || t->data == nullptr || t->data->count == 0;
                }
            const bool short_ = traces < 3 || withoutSamples || doc->content.markers.GetCount() < 2;
            if (short_ && script.messages.empty()) ++silent;
            EXPECT_TRUE(!short_ || !script.messages.empty())
                << whole.size() << " bytes; " << traces << " traces, " << doc->content.markers.GetCount()
                << " markers, nothing said";
            opened->OnCloseDocument();
        } else {
            EXPECT_EQ(script.messages.size(), 1u) << "a chart that did not open says why";
        }
    }
    EXPECT_EQ(silent, 0);
}

// A class name the file holds is quoted as printable ASCII: other bytes as \xNN, and no more
// than 64 bytes of it.
TEST_F(ChartFile, AClassNameFromTheFileIsQuotedEscaped) {
    const struct {
        std::string stored, quoted;
    } cases[] = {
        {std::string("Tr\x01"
                     "ace\xE9\"\\",
                     9),
         "\"Tr\\x01ace\\xE9\\x22\\x5C\""},
        {std::string(70, 'A'), "\"" + std::string(64, 'A') + "...\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        script.messages.clear();
        Bytes unknown;
        unknown.u32(0x5A5A).u16(32).u16(1).newClass(1, c.stored);
        const std::string path = dir.write("unknown.zz1", unknown.b);
        InContext<TestChartDoc> doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_NE(script.lastMessage().find("unknown class " + c.quoted), std::string::npos)
            << script.lastMessage();
    }
}
