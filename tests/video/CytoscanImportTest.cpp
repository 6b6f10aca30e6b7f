// Cytoscan recordings into a video document: the header read, checked and listed into the
// notes, the raw frames as 8-bit pixels, the calibration, the choice of source, the
// cancelled choices, and the imported sequence saved and opened again as a video.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "support/InContext.h"
#include "support/ScopedMemoryStatus.h"
#include "support/SpecialFiles.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/CytoscanDlgs.h"
#include "video/CytoscanHeader.h"
#include "video/DynaCapDoc.h"

namespace {

std::string header(const std::string& elements) {
    return "<?xml version=\"1.0\"?>\n<CYTOSCAN>\n" + elements + "</CYTOSCAN>\n";
}

// count frames of w x h samples; sample k of the file is (k * 7 + 3) % 1024.
std::vector<uint8_t> raw(int w, int h, int count) {
    std::vector<uint8_t> bytes;
    const int n = w * h * count;
    bytes.reserve(size_t(n) * 2);
    for (int k = 0; k < n; ++k) {
        const unsigned v = unsigned(k * 7 + 3) % 1024;
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t(v >> 8));
    }
    return bytes;
}

class CytoscanImportTest : public ZBasicDocFixture {};

TEST(CytoscanHeaderTest, HeadersGiveTheirValuesOrAreRefused) {
    struct Case {
        const char* listing;
        int width, height, frames;
        double magnification; // 0: none
        bool refused;
    };
    const Case cases[] = {
        {"", 640, 480, 0, 0, false},
        {"\r\n  WIDTH=320\r\n  HEIGHT=240\r\n", 320, 240, 0, 0, false},
        // Keys match whole tags: IMAGE_WIDTH is another value.
        {"\r\n  IMAGE_WIDTH=100\r\n  WIDTH=320\r\n", 320, 480, 0, 0, false},
        {"\r\n  IMAGE_WIDTH=100\r\n", 640, 480, 0, 0, false},
        {"\r\nNUMBER_OF_FRAMES=12\r\nMAGNIFICATION=2.5\r\n", 640, 480, 12, 2.5, false},
        {"\r\nNUMBER_OF_FRAMES=-4\r\n", 640, 480, -4, 0, false},
        {"\r\nWIDTH=0\r\n", 0, 0, 0, 0, true},
        {"\r\nHEIGHT=-3\r\n", 0, 0, 0, 0, true},
        {"\r\nWIDTH=abc\r\n", 0, 0, 0, 0, true},
        {"\r\nWIDTH=99999999999\r\n", 0, 0, 0, 0, true},
        {"\r\nHEIGHT=16385\r\n", 0, 0, 0, 0, true},
        {"\r\nNUMBER_OF_FRAMES=2000000000\r\n", 0, 0, 0, 0, true},
        {"\r\nMAGNIFICATION=0\r\n", 0, 0, 0, 0, true},
        {"\r\nMAGNIFICATION=-1.5\r\n", 0, 0, 0, 0, true},
        {"\r\nMAGNIFICATION=nan\r\n", 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        CytoscanHeader h;
        h.width = -99;
        const std::optional<std::string> problem = parseCytoscanHeader(c.listing, &h);
        EXPECT_EQ(problem.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(h.width, -99); // untouched
            continue;
        }
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.frames, c.frames);
        EXPECT_EQ(h.magnification.has_value(), c.magnification != 0);
        if (h.magnification) EXPECT_DOUBLE_EQ(*h.magnification, c.magnification);
    }
}

TEST(CytoscanHeaderTest, ACountTakenFromTheRawFileIsHeldToTheLimit) {
    struct Case {
        int width, height, frames;
        uint64_t rawBytes;
        bool refused;
    };
    const uint64_t tenMillion = 10000000;
    const Case cases[] = {
        {4, 1, 0, 8 * tenMillion, false},                 // exactly the limit
        {4, 1, 0, 8 * tenMillion + 8, true},              // one frame more
        {4, 1, 0, 8 * (uint64_t(INT32_MAX) + 5), true},   // beyond int
        {4, 1, 12, 8 * (uint64_t(INT32_MAX) + 5), false}, // the header's count is what is read
        {640, 480, -1, 640ull * 480 * 2 * 30, false},     // a count below 1 is none
        {16384, 16384, 0, uint64_t(1) << 62, true},
    };
    for (const Case& c : cases) {
        CytoscanHeader h;
        h.width = c.width;
        h.height = c.height;
        h.frames = c.frames;
        EXPECT_EQ(checkRawFrameCount(h, c.rawBytes).has_value(), c.refused)
            << c.width << "x" << c.height << " frames " << c.frames << " bytes " << c.rawBytes;
    }
}

TEST(CytoscanHeaderTest, StemsAndTextOfTheHeaderFile) {
    EXPECT_EQ(cytoscanStem("/d/rec.one.hdr"), "/d/rec.one");
    EXPECT_EQ(cytoscanStem("/d.x/rec"), "/d.x/rec"); // a dot of a folder is no extension
    TempDir dir;
    const std::string path = dir.write("h.hdr", std::string("a\r\nb\nc\xff"
                                                            "after"));
    EXPECT_EQ(readCytoscanHeaderText(path), std::optional<std::string>("a b c"));
    EXPECT_EQ(readCytoscanHeaderText(dir.file("none.hdr")), std::nullopt);
}

TEST(CytoscanHeaderTest, ThePreviewListsOnlyTheHeadOfAHeaderFile) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::string listing;
    };
    const std::string tail = std::string(kCytoscanPreviewBytes, ' ') + "<b>2</b>";
    const Case cases[] = {
        {"listed", "?><a>1</a>", "\r\na=1\r\n"},
        {"no declaration", "<a>1</a>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cytoscanHeaderPreview(dir.write("h.hdr", c.text)), std::optional<std::string>(c.listing))
            << c.name;
    // Only the head is read: an element past it is not listed.
    const std::optional<std::string> head = cytoscanHeaderPreview(dir.write("t.hdr", "?><a>1</a>" + tail));
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->find("\r\na=1"), 0u);
    EXPECT_EQ(head->find("b=2"), std::string::npos);
    EXPECT_LE(head->size(), kCytoscanPreviewBytes + 4);
    // Line feeds are blanks, as the header is read for the import.
    const std::optional<std::string> lines = cytoscanHeaderPreview(dir.write("l.hdr", "?><a>1\n2</a>"));
    ASSERT_TRUE(lines.has_value());
    EXPECT_NE(lines->find("a=1 2"), std::string::npos) << *lines;
    EXPECT_EQ(cytoscanHeaderPreview(dir.file("none.hdr")), std::nullopt);
}

TEST_F(CytoscanImportTest, AHeaderAndItsRawFileBecomeTheMovie) {
    // 320 x 240 without a frame count and 1 536 000 bytes: ten frames.
    dir.write("rec.raw", raw(320, 240, 10));
    const std::string hdr = dir.write(
        "rec.hdr", header("<WIDTH>320</WIDTH>\n<HEIGHT>240</HEIGHT>\n<MAGNIFICATION>2.5</MAGNIFICATION>\n"));
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.ReadRawHeader(hdr));
    ASSERT_TRUE(doc.HasFrames());
    EXPECT_EQ(doc.Movie()->frameCount(), 10);
    EXPECT_EQ(doc.m_frameCount, 10);
    EXPECT_DOUBLE_EQ(doc.m_fps, 30.0);
    EXPECT_EQ(doc.m_captureSource, "raw ops");
    EXPECT_EQ(doc.GetPathName(), dir.file("rec"));
    EXPECT_EQ(doc.m_moviePath, dir.file("rec"));
    EXPECT_NE(doc.m_notes.find("WIDTH=320"), std::string::npos);
    EXPECT_DOUBLE_EQ(doc.magx, 2.5);
    EXPECT_DOUBLE_EQ(doc.magy, 2.5);
    EXPECT_EQ(doc.magname, hdr);
    EXPECT_EQ(doc.calibrated, 1);
    CZZimage* image = doc.GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 320);
    ASSERT_EQ(image->height(), 240);
    // Pixel = the sample's low 8 bits after shifting right by 2; first frame shown.
    for (int k : {0, 1, 146, 320 * 240 - 1}) {
        const unsigned sample = unsigned(k * 7 + 3) % 1024;
        EXPECT_EQ(image->row(k / 320)[k % 320], uint8_t((sample >> 2) & 255)) << k;
    }
}

TEST_F(CytoscanImportTest, ASample1023IsWhiteAndAHeaderWithoutDeclarationGivesTheDefaults) {
    std::vector<uint8_t> bytes(size_t(640) * 480 * 2, 0);
    bytes[0] = 0xFF;
    bytes[1] = 0x03;
    dir.write("d.raw", bytes);
    const std::string hdr = dir.write("d.hdr", "<WIDTH>8</WIDTH>");
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::string notes = doc.m_notes;
    ASSERT_TRUE(doc.ReadRawHeader(hdr));
    EXPECT_EQ(doc.m_notes, notes);
    ASSERT_NE(doc.GetImage(), nullptr);
    EXPECT_EQ(doc.GetImage()->width(), 640);
    EXPECT_EQ(doc.Movie()->frameCount(), 1);
    EXPECT_EQ(doc.GetImage()->row(0)[0], 255);
    EXPECT_EQ(doc.GetImage()->row(0)[1], 0);
}

TEST_F(CytoscanImportTest, HostileOrMissingFilesLeaveTheDocumentWithoutFrames) {
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // No header: false, nothing changed.
    EXPECT_FALSE(doc.ReadRawHeader(dir.file("none.hdr")));
    EXPECT_TRUE(doc.GetPathName().empty());

    // A width of 0 would divide by nothing: refused with a message and a log line.
    dir.write("z.raw", raw(4, 4, 2));
    EXPECT_TRUE(doc.ReadRawHeader(dir.write("z.hdr", header("<WIDTH>0</WIDTH>\n"))));
    EXPECT_TRUE(script.shown("frame of 0 x 480 pixels"));
    EXPECT_TRUE(log.contains("z.hdr refused"));
    EXPECT_FALSE(doc.HasFrames());
    EXPECT_TRUE(doc.GetPathName().empty());

    // Frames the file does not hold are never allocated.
    EXPECT_TRUE(doc.ReadRawHeader(dir.write(
        "big.hdr",
        header("<WIDTH>16000</WIDTH><HEIGHT>16000</HEIGHT><NUMBER_OF_FRAMES>9000000</NUMBER_OF_FRAMES>"))));
    EXPECT_FALSE(doc.HasFrames());

    // No raw file: titled by the stem, notes and calibration kept, no frames, and said so.
    script.messages.clear();
    EXPECT_TRUE(doc.ReadRawHeader(dir.write("lone.hdr", header("<MAGNIFICATION>3</MAGNIFICATION>"))));
    EXPECT_EQ(doc.GetPathName(), dir.file("lone"));
    EXPECT_DOUBLE_EQ(doc.magx, 3.0);
    EXPECT_FALSE(doc.HasFrames());
    EXPECT_EQ(doc.GetImage(), nullptr);
    EXPECT_TRUE(script.shown("Could not read the Cytoscan raw file " + dir.file("lone") + ".raw"));
    EXPECT_TRUE(log.contains("lone.raw not imported"));
}

// A raw file that holds fewer frames than its header gives, or, without a count, ends
// inside a frame, was cut short: it is refused with its cause, never imported in part.
TEST_F(CytoscanImportTest, ATornRawFileIsReportedAndShowsNothing) {
    struct Case {
        const char* stem;
        const char* counted; // the header's NUMBER_OF_FRAMES element, or none
        size_t rawBytes;     // frames of 4 x 2 pixels are 16 bytes
        const char* says;
    };
    const Case cases[] = {
        {"short", "<NUMBER_OF_FRAMES>5</NUMBER_OF_FRAMES>", 3 * 16,
         "it holds 3 frames of 4 x 2 pixels, fewer than the 5 its header gives."},
        {"cut", "", 2 * 16 + 8,
         "it holds 2 frames of 4 x 2 pixels and 8 bytes of one more: it was cut short."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string stem = c.stem;
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        // A whole recording first, then the torn one.
        script.messages.clear();
        dir.write("whole.raw", raw(4, 2, 3));
        ASSERT_TRUE(doc.ReadRawHeader(dir.write("whole.hdr", header("<WIDTH>4</WIDTH><HEIGHT>2</HEIGHT>"))));
        ASSERT_EQ(doc.Movie()->frameCount(), 3);
        EXPECT_TRUE(script.messages.empty());
        std::vector<uint8_t> bytes = raw(4, 2, 3);
        bytes.resize(c.rawBytes);
        dir.write(stem + ".raw", bytes);
        EXPECT_TRUE(doc.ReadRawHeader(
            dir.write(stem + ".hdr", header("<WIDTH>4</WIDTH><HEIGHT>2</HEIGHT>" + std::string(c.counted)))));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text,
                  "Could not read the Cytoscan raw file " + dir.file(stem) + ".raw: " + c.says);
        EXPECT_TRUE(log.contains(stem + ".raw not imported"));
        EXPECT_FALSE(doc.HasFrames());
        EXPECT_EQ(doc.GetImage(), nullptr);
        EXPECT_EQ(doc.Movie()->mode(), MOVIE_CLOSED);
        EXPECT_EQ(doc.Movie()->slotCount(), 0);
    }
}

TEST_F(CytoscanImportTest, TinyFramesWithoutACountInAHugeRawFileAreRefused) {
    // 4 x 1 pixels and no NUMBER_OF_FRAMES beside 16 GB of hole: the size alone would ask
    // for two thousand million frames.
    ASSERT_TRUE(makeSparseFile(dir.file("tiny.raw"), {}, 8LL * INT32_MAX));
    const std::string hdr = dir.write("tiny.hdr", header("<WIDTH>4</WIDTH><HEIGHT>1</HEIGHT>"));
    EXPECT_TRUE(runsWithinMemory(256LL << 20, [&] {
        InContext<CDynaCapDoc> doc;
        return doc.OnNewDocument() && doc.ReadRawHeader(hdr) && !doc.HasFrames() &&
               script.shown("frames of 4 x 1 pixels: more than any recording holds") &&
               log.contains("tiny.raw refused") && doc.GetPathName().empty();
    }));
}

// Frames read into memory stay there as long as their document is open: an import takes
// no more than leaves a quarter of the memory, and at least 1 GB, for the work done with
// them and for the rest of the system, and says why when it does not fit.
TEST_F(CytoscanImportTest, AnImportTakesNoMoreMemoryThanLeavesAMarginAndSaysWhyItDoesNotFit) {
    const uint64_t GiB = uint64_t(1) << 30, KiB = 1024;
    struct Case {
        const char* name;
        uint64_t total, available;
        int frames;       // of 64 x 64 pixels, 4 KB each in memory
        const char* says; // none: imported
    };
    const Case cases[] = {
        {"within what may be taken", 8 * GiB, 2 * GiB + 64 * KiB, 16, nullptr},
        {"less than is free, more than may be taken", 8 * GiB, 2 * GiB + 64 * KiB, 20,
         "it is too large: its 20 frames of 64 x 64 pixels need 80 KB of memory, more than the 64 KB an "
         "import may take: of the 2048 MB available, 2048 MB stay free for the work done with the frames and "
         "for the "
         "rest of the system."},
        {"a small computer keeps 1 GB", 2 * GiB, GiB + 64 * KiB, 20,
         "it is too large: its 20 frames of 64 x 64 pixels need 80 KB of memory, more than the 64 KB an "
         "import may take: of the 1024 MB available, 1024 MB stay free for the work done with the frames and "
         "for the "
         "rest of the system."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMemoryStatus memory(memoryOf(c.total, c.available));
        script.messages.clear();
        script.progresses.clear();
        dir.write("m.raw", raw(64, 64, c.frames));
        const std::string hdr = dir.write("m.hdr", header("<WIDTH>64</WIDTH><HEIGHT>64</HEIGHT>"));
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.ReadRawHeader(hdr));
        if (c.says == nullptr) {
            EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
            ASSERT_TRUE(doc.HasFrames());
            EXPECT_EQ(doc.Movie()->frameCount(), c.frames);
            continue;
        }
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text,
                  "Could not read the Cytoscan raw file " + dir.file("m") + ".raw: " + c.says);
        EXPECT_TRUE(log.contains("importRaw " + dir.file("m.raw") + ": it is too large: its 20 frames"));
        EXPECT_FALSE(doc.HasFrames());
        EXPECT_EQ(doc.Movie()->slotCount(), 0);
        // Refused before any of it is read.
        EXPECT_TRUE(script.progresses.empty());
    }
}

// A recording of gigabytes takes seconds to read: the reading runs under the progress
// window, whose Stop ends it between two steps and leaves no frame of it.
TEST_F(CytoscanImportTest, TheReadingRunsUnderAProgressWindowWhoseStopEndsIt) {
    ScopedMemoryStatus memory(memoryOf(uint64_t(64) << 30, uint64_t(32) << 30));
    // 80 frames of 1024 x 1024 samples, 2 MB each in the file: two steps of the reading.
    const long long frameBytes = 1024LL * 1024 * 2;
    ASSERT_EQ(CZZMovie::kRawImportStepBytes, uint64_t(64 * frameBytes));
    ASSERT_TRUE(makeSparseFile(dir.file("long.raw"), {0xFF, 0x03}, 80 * frameBytes));
    const std::string hdr = dir.write("long.hdr", header("<WIDTH>1024</WIDTH><HEIGHT>1024</HEIGHT>"));
    const std::string caption = "Reading " + dir.file("long.raw");
    struct Case {
        const char* name;
        std::optional<int> stopAfter; // checks of the window answered "go on"
        std::vector<int> positions;
        bool imported;
    };
    const Case cases[] = {
        {"stopped after the first step", 1, {0, 800}, false},
        {"stopped before anything was read", 0, {0}, false},
        {"read to the end", std::nullopt, {0, 800}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.messages.clear();
        script.progresses.clear();
        script.stopAfterChecks = c.stopAfter;
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.ReadRawHeader(hdr));
        ASSERT_EQ(script.progresses.size(), 1u);
        const ScriptedUi::ProgressRecord& window = *script.progresses[0];
        EXPECT_EQ(window.caption, caption);
        EXPECT_EQ(window.hi, 1000);
        EXPECT_EQ(window.positions, c.positions);
        EXPECT_TRUE(window.closed);
        EXPECT_EQ(doc.HasFrames(), c.imported);
        if (c.imported) {
            EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
            EXPECT_EQ(doc.Movie()->frameCount(), 80);
            EXPECT_EQ(doc.GetImage()->row(0)[0], 255);
            continue;
        }
        EXPECT_EQ(script.lastMessage(), "Could not read the Cytoscan raw file " + dir.file("long") +
                                            ".raw: its reading was stopped.");
        EXPECT_TRUE(log.contains("importRaw " + dir.file("long.raw") + ": its reading was stopped"));
        EXPECT_EQ(doc.Movie()->slotCount(), 0);
        EXPECT_EQ(doc.GetImage(), nullptr);
    }
}

// Memory another program takes while the frames are read (two imports admitted at once
// against the same free memory): the import stops with its cause before the rest of its
// frames drive the machine into swap, and leaves no frame; with the memory still there it
// reads to the end.
TEST_F(CytoscanImportTest, AnImportThatNoLongerFitsStopsWithItsCause) {
    const uint64_t total = uint64_t(64) << 30, reserve = total / 4;
    const long long frameBytes = 1024LL * 1024 * 2;
    ASSERT_TRUE(makeSparseFile(dir.file("long.raw"), {0xFF, 0x03}, 80 * frameBytes));
    const std::string hdr = dir.write("long.hdr", header("<WIDTH>1024</WIDTH><HEIGHT>1024</HEIGHT>"));
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "memory taken" : "memory kept");
        script.messages.clear();
        script.progresses.clear();
        int looks = 0;
        // Admitted against 32 GB; from the second step on, 8 MB past the reserve are left.
        ScopedMemoryStatus memory([&] {
            return memoryOf(total, looks++ == 0 || !taken ? uint64_t(32) << 30 : reserve + (8 << 20));
        });
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.ReadRawHeader(hdr));
        EXPECT_EQ(looks, 2);
        EXPECT_EQ(doc.HasFrames(), !taken);
        if (!taken) {
            EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
            continue;
        }
        const std::string says =
            "it no longer fits: after 64 of its 80 frames, the rest need 16 MB of memory, "
            "more than the 8192 KB an import may take now";
        EXPECT_EQ(script.lastMessage().find("Could not read the Cytoscan raw file " + dir.file("long") +
                                            ".raw: " + says),
                  0u)
            << script.lastMessage();
        EXPECT_TRUE(log.contains("importRaw " + dir.file("long.raw") + ": " + says));
        EXPECT_EQ(doc.Movie()->slotCount(), 0);
        EXPECT_EQ(doc.GetImage(), nullptr);
    }
}

TEST_F(CytoscanImportTest, TheCommandImportsFromDiskAndTheImportSavesAsAVideo) {
    dir.write("s.raw", raw(16, 8, 3));
    const std::string hdr = dir.write("s.hdr", header("<WIDTH>16</WIDTH><HEIGHT>8</HEIGHT>"));
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    script.answerDialog<COpenCytoscanDlg>(
        [](COpenCytoscanDlg& d) { EXPECT_EQ(d.m_source, COpenCytoscanDlg::kLocal); });
    script.openFileAnswers.push_back(hdr);
    doc.OpenCytoscanFile();
    EXPECT_EQ(script.openFileSpecs.back().filter, "cytoscan files (*.hdr)|*.hdr||");
    EXPECT_EQ(script.openFileSpecs.back().defaultExt, "hdr");
    ASSERT_EQ(doc.Movie()->frameCount(), 3);

    ASSERT_TRUE(doc.OnSaveDocument(dir.file("s.dvt")));
    InContext<CDynaCapDoc> reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(dir.file("s.dvt")));
    ASSERT_TRUE(reopened.HasFrames());
    EXPECT_EQ(reopened.Movie()->frameCount(), 3);
    EXPECT_EQ(reopened.GetImage()->row(0)[1], uint8_t(((7 + 3) >> 2) & 255));
    // The raw file and the header stay as they were.
    EXPECT_EQ(dir.read("s.raw")->size(), size_t(16 * 8 * 3 * 2));
}

TEST_F(CytoscanImportTest, CancelledChoicesAndTheHeaderExtensionFromTheSettings) {
    theProfile.WriteString("ftp", "header", "xml");
    AppContext context;
    CDocTemplate videoTemplate(10002, "\nVideo\n\nVideos (*.dvt)\n.dvt\n\n\n", RUNTIME_CLASS(CDynaCapDoc));
    videoTemplate.setContext(&context);
    auto* doc = dynamic_cast<CDynaCapDoc*>(videoTemplate.OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    // Cancelling where the recording lies leaves the new document open and empty.
    script.dialogs.push_back([](DialogData&) { return IDCANCEL; });
    doc->OpenCytoscanFile();
    EXPECT_EQ(videoTemplate.documents().size(), 1u);
    EXPECT_TRUE(script.openFileSpecs.empty());
    // Cancelling the file closes it.
    script.answerDialog<COpenCytoscanDlg>([](COpenCytoscanDlg&) {});
    doc->OpenCytoscanFile();
    EXPECT_EQ(script.openFileSpecs.back().filter, "cytoscan files (*.xml)|*.xml||");
    // The dialog previews the header under the cursor.
    ASSERT_TRUE(script.openFileSpecs.back().preview);
    TempDir dir;
    EXPECT_EQ(script.openFileSpecs.back().preview(dir.write("p.xml", "?><a>1</a>")),
              std::optional<std::string>("\r\na=1\r\n"));
    EXPECT_TRUE(videoTemplate.documents().empty());
}

} // namespace
