// The video document: its ".dvt" block byte for byte in every version, damaged blocks
// refused, the linked movie found beside a moved document, imports of ".mve" and AVI
// files, saving with its movie, and the small settings commands.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sys/stat.h>

#include "imagecore/AviFile.h"
#include "imagedoc/RgbWeightingDlg.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/Bytes.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"

namespace {

// The video block as a file of a given version holds it; fields the version lacks are left out.
struct Block {
    uint32_t version = CDynaCapDoc::kVideoVersion;
    int32_t frameCount = 1800;
    int32_t skip = 0;
    int32_t interlaced = 0;
    std::string moviePath;
    int32_t direct2disc = 1;
    std::string tempFolder;
    int32_t code = 2;
    std::string resultsPath;
    std::vector<MovieFrameRecord> records;
    std::optional<uint32_t> recordBytes; // the stored byte count when it is not n x 16
    std::vector<double> flyingSpot;
    std::optional<int32_t> flyingCount;
    double fps = 30.0;
    std::vector<CPoint> offsets;

    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.u32(version)
            .i32(frameCount)
            .i32(skip)
            .i32(interlaced)
            .str(moviePath)
            .i32(direct2disc)
            .str(tempFolder);
        if (version > 1) b.i32(code);
        if (version > 2) b.str(resultsPath);
        if (version > 3) {
            b.u32(uint32_t(records.size())).u32(recordBytes.value_or(uint32_t(records.size() * 16)));
            for (const MovieFrameRecord& r : records)
                b.i32(r.fieldnumber).i32(r.interlace).i32(r.originx).i32(r.originy);
        }
        if (version > 4) {
            b.i32(flyingCount.value_or(int32_t(flyingSpot.size())));
            for (double v : flyingSpot)
                b.f64(v);
        }
        if (version > 5) b.f64(fps);
        b.u16(uint16_t(offsets.size()));
        for (const CPoint& p : offsets)
            b.i32(p.x).i32(p.y);
        return b.b;
    }
};

// The image-document part every ".dvt" begins with, as a new document writes it.
std::vector<uint8_t> imagePart() {
    InContext<ZBasicDoc> plain;
    return storeDoc(plain);
}

std::vector<uint8_t> dvtBytes(const Block& block) {
    std::vector<uint8_t> out = imagePart();
    const std::vector<uint8_t> tail = block.bytes();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// A memory movie of count frames, w x h, recorded without a camera: frame i's pixel
// (x, y) = i * 40 + x + y, field number 2 i.
void fillDocMovie(CZZMovie& movie, int count, int w, int h) {
    ASSERT_TRUE(movie.Record(count, "", 0, 0, 0, w, h, nullptr, false));
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.row(y)[x] = uint8_t(i * 40 + x + y);
        frame.setFieldNumber(2 * i);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    ASSERT_EQ(movie.mode(), MOVIE_MEMORY);
    ASSERT_EQ(movie.frameCount(), count);
    movie.firstFrame();
}

int firstPixelOf(CZZMovie& movie, int frame) {
    return movie.setCurrentFrame(frame)->row(0)[0];
}

class DynaCapDocTest : public ZBasicDocFixture {
protected:
    // A new document holding a movie of 2 frames of 8 x 4; null when it cannot be made.
    std::unique_ptr<CDynaCapDoc> smallSequence() {
        auto doc = std::make_unique<InContext<CDynaCapDoc>>();
        if (!doc->OnNewDocument()) return nullptr;
        fillDocMovie(*doc->Movie(), 2, 8, 4);
        return doc;
    }
    // A ".mve" of count frames (8 x 4) at dir/name.
    std::string writeMve(const std::string& name, int count) {
        CZZMovie movie;
        fillDocMovie(movie, count, 8, 4);
        const std::string path = dir.file(name);
        EXPECT_TRUE(movie.save(path.c_str(), 0, -1));
        return path;
    }
    std::string writeAvi(const std::string& name, int count, int rate) {
        CZZMovie movie;
        fillDocMovie(movie, count, 16, 8);
        const std::string path = dir.file(name);
        std::string report;
        EXPECT_TRUE(movie.saveAVI(path.c_str(), &report, rate, 1, 0, -1, false)) << report;
        return path;
    }
};

TEST_F(DynaCapDocTest, StoresTheCurrentBlockAfterTheImageDocument) {
    InContext<CDynaCapDoc> doc;
    doc.m_frameCount = 300;
    doc.m_skip = 2;
    doc.m_interlaced = 1;
    doc.m_moviePath = "/data/x.mve";
    doc.m_resultsPath = "/data/x.rst";
    doc.m_movie = std::make_unique<CZZMovie>();
    ASSERT_TRUE(doc.m_movie->createhdrs(2));
    doc.m_movie->frameRecords()[0] = {0, 1, 3, -4};
    doc.m_movie->frameRecords()[1] = {2, 1, 5, 6};
    doc.m_flyingSpot = {1.5, -2.25};
    doc.m_fps = 59.94;
    doc.m_offsets = {CPoint(1, 2), CPoint(-3, 4)};
    InContext<CDynaCapDoc> bare;
    // Every new video document empties the folder; the file holds the program's value.
    theTempFolder = "/work/tmp";

    Block want;
    want.frameCount = 300;
    want.skip = 2;
    want.interlaced = 1;
    want.moviePath = "/data/x.mve";
    want.tempFolder = "/work/tmp";
    want.resultsPath = "/data/x.rst";
    want.records = {{0, 1, 3, -4}, {2, 1, 5, 6}};
    want.flyingSpot = {1.5, -2.25};
    want.fps = 59.94;
    want.offsets = {CPoint(1, 2), CPoint(-3, 4)};
    EXPECT_EQ(storeDoc(doc), dvtBytes(want));

    // Without a movie there are no records; and what was written reads back the same.
    Block empty;
    empty.tempFolder = "/work/tmp";
    EXPECT_EQ(storeDoc(bare), dvtBytes(empty));

    InContext<CDynaCapDoc> back;
    EXPECT_EQ(theTempFolder, "");
    loadDoc(back, dvtBytes(want));
    EXPECT_EQ(back.m_frameCount, 300);
    EXPECT_EQ(back.m_moviePath, "/data/x.mve");
    EXPECT_EQ(back.m_resultsPath, "/data/x.rst");
    ASSERT_NE(back.m_movie, nullptr);
    ASSERT_EQ(back.m_movie->frameRecords().size(), 2u);
    EXPECT_EQ(back.m_movie->frameRecords()[0].originy, -4);
    EXPECT_EQ(back.m_movie->frameRecords()[1].fieldnumber, 2);
    EXPECT_EQ(back.m_flyingSpot, (std::vector<double>{1.5, -2.25}));
    EXPECT_DOUBLE_EQ(back.m_fps, 59.94);
    EXPECT_EQ(back.m_frameInterval, 16);
    EXPECT_EQ(back.m_offsets, (std::vector<CPoint>{CPoint(1, 2), CPoint(-3, 4)}));
}

TEST_F(DynaCapDocTest, ReadsEveryOlderVersion) {
    struct Case {
        uint32_t version;
        int32_t code;
        double fps;
        int32_t interval;
        bool results, records, flying;
    };
    const Case cases[] = {
        {1, 0, 25.0, 40, false, false, false},               // no code: counts as 50 fields a second
        {2, 59, 29.97002997002997, 33, false, false, false}, // the NTSC code
        {3, 50, 25.0, 40, true, false, false},
        {4, 100, 50.0, 20, true, true, false},
        {5, 60, 30.0, 33, true, true, true},
        {6, 2, 12.5, 80, true, true, true}, // the stored fps wins over the code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Block b;
        b.version = c.version;
        b.code = c.code;
        b.frameCount = 7;
        b.moviePath = "m.mve";
        b.resultsPath = "r.rst";
        b.records = {{4, 0, 1, 2}};
        b.flyingSpot = {3.0};
        b.fps = 12.5;
        b.offsets = {CPoint(9, 8)};
        InContext<CDynaCapDoc> doc;
        loadDoc(doc, dvtBytes(b));
        EXPECT_EQ(doc.m_frameCount, 7);
        EXPECT_EQ(doc.m_moviePath, "m.mve");
        EXPECT_DOUBLE_EQ(doc.m_fps, c.fps);
        EXPECT_EQ(doc.m_frameInterval, c.interval);
        EXPECT_EQ(doc.m_resultsPath, c.results ? "r.rst" : "");
        // A file without records leaves the movie to the records of its own file.
        EXPECT_EQ(doc.m_movie != nullptr, c.records);
        if (c.records) {
            EXPECT_EQ(doc.m_movie->frameRecords()[0].fieldnumber, 4);
        }
        EXPECT_EQ(doc.m_flyingSpot.size(), c.flying ? 1u : 0u);
        EXPECT_EQ(doc.m_offsets, std::vector<CPoint>{CPoint(9, 8)});
    }
    EXPECT_TRUE(log.contains("fieldspersec=59 "));
}

TEST_F(DynaCapDocTest, RefusesDamagedBlocks) {
    struct Case {
        const char* what;
        Block block;
    };
    auto with = [](auto change) {
        Block b;
        b.records = {{0, 0, 0, 0}};
        change(b);
        return b;
    };
    const Case cases[] = {
        // The byte count must describe the records exactly: more would overrun the table.
        {"bytes beyond the records", with([](Block& b) { b.recordBytes = 4096; })},
        {"bytes short of the records", with([](Block& b) { b.recordBytes = 8; })},
        {"records the file does not hold", with([](Block& b) {
             b.records.clear();
             b.recordBytes = 0;
             b.version = 4;
         })},
        // The flying spot sizes one value per frame: a count it could not save is refused.
        {"negative frame count", with([](Block& b) { b.frameCount = -1; })},
        {"frame count past the flying-spot values", with([](Block& b) { b.frameCount = (1 << 24) + 1; })},
        {"frame count of two thousand million", with([](Block& b) { b.frameCount = 2000000000; })},
        {"negative flying-spot count", with([](Block& b) { b.flyingCount = -1; })},
        {"flying-spot values the file does not hold", with([](Block& b) { b.flyingCount = 1 << 20; })},
        {"zero frame rate", with([](Block& b) { b.fps = 0.0; })},
        {"negative frame rate", with([](Block& b) { b.fps = -25.0; })},
        {"not a number", with([](Block& b) { b.fps = std::nan(""); })},
        {"rate too small for a frame interval", with([](Block& b) { b.fps = 1e-300; })},
        {"zero code of an old file", with([](Block& b) {
             b.version = 2;
             b.code = 0;
         })},
        {"unknown version", with([](Block& b) { b.version = 7; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = dvtBytes(c.block);
        if (std::string(c.what) == "records the file does not hold") {
            // n = 1 000 000 with a matching byte count, and nothing behind it.
            bytes.resize(imagePart().size());
            Bytes b;
            b.u32(4).i32(1).i32(0).i32(0).str("").i32(0).str("").i32(2).str("").u32(1000000).u32(16000000);
            bytes.insert(bytes.end(), b.b.begin(), b.b.end());
        }
        InContext<CDynaCapDoc> doc;
        EXPECT_THROW(loadDoc(doc, bytes), CArchiveException);
    }
}

TEST_F(DynaCapDocTest, FindsAMovedMovieBesideTheDocumentOrAsksForIt) {
    writeMve("m.mve", 3);
    // The folder it was written in is gone, on this system or on Windows.
    for (const char* stored : {"/gone/folder/m.mve", "C:\\exams\\old\\m.mve"}) {
        SCOPED_TRACE(stored);
        Block b;
        b.moviePath = stored;
        const std::string path = dir.write("a.dvt", dvtBytes(b));
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.m_moviePath, dir.file("m.mve"));
        ASSERT_NE(doc.GetImage(), nullptr);
        EXPECT_EQ(doc.Movie()->frameCount(), 3);
        EXPECT_EQ(doc.GetImage(), doc.Movie()->currentImage());
        EXPECT_TRUE(script.messages.empty());
    }

    // Not beside it either: the user is asked, and may point at it elsewhere.
    const std::string elsewhere = writeMve("other.mve", 2);
    Block b;
    b.moviePath = "/gone/lost.mve";
    const std::string path = dir.write("b.dvt", dvtBytes(b));
    {
        InContext<CDynaCapDoc> doc;
        script.openFileAnswers.push_back(elsewhere);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // The message names the missing movie.
        EXPECT_EQ(script.messages.at(0).text,
                  "Cannot find image file /gone/lost.mve.\nPlease specify new location.");
        EXPECT_EQ(script.openFileSpecs.back().filter, "ZZ videos (*.mve)|*.mve|All files|*.*||");
        EXPECT_EQ(doc.m_moviePath, elsewhere);
        EXPECT_EQ(doc.Movie()->frameCount(), 2);
    }
    {
        // Cancelled: the open fails.
        InContext<CDynaCapDoc> doc;
        script.openFileAnswers.push_back(std::nullopt);
        EXPECT_FALSE(doc.OnOpenDocument(path));
    }
    {
        // Quiet: no question, and the open fails.
        script.messages.clear();
        InContext<CDynaCapDoc> doc;
        doc.m_quiet = 1;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_TRUE(script.messages.empty());
    }
}

// A movie that is there but no movie (or the ".dvt" itself, which would read as a movie of
// archive bytes) fails the open and says so.
TEST_F(DynaCapDocTest, AMovieThatIsNoMovieFailsTheOpenAndSaysSo) {
    struct Case {
        const char* name;
        bool itself;
        const char* told;
    };
    const Case cases[] = {
        {"not a movie", false, "The file %1 is not a movie: the video cannot be opened."},
        {"the document itself", true,
         "The video names itself (%1) as its movie: the video cannot be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.messages.clear();
        const std::string path = dir.file("v.dvt");
        Block b;
        b.moviePath = c.itself ? path : dir.write("notes.mve", "these are no frames at all");
        dir.write("v.dvt", dvtBytes(b));
        InContext<CDynaCapDoc> doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text, FormatString1(c.told, b.moviePath));
        EXPECT_EQ(doc.Movie() ? doc.Movie()->frameCount() : 0, 0);
    }
}

// A video refused for its movie says why once, through File > Open: its results table is
// not opened after it (a second box when the table is gone too), and the table in use stays.
TEST_F(DynaCapDocTest, ARefusedVideoGivesOneMessageAndLeavesTheResultsTable) {
    CVantrelApp app;
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    app.context().resultsTemplate = &results;
    app.context().resultsTemplate->setContext(&app.context());
    app.AddDocTemplate(new CDocTemplate(10021, LoadStringText(10021), RUNTIME_CLASS(CDynaCapDoc)));
    app.docManager().templates().back()->setContext(&app.context());
    app.context().OpenMeasurementResults(nullptr);
    CResultDoc* inUse = app.context().measurementResults;
    ASSERT_NE(inUse, nullptr);

    const std::string notAMovie = dir.write("notes.mve", "these are no frames at all");
    struct Case {
        const char* name;
        std::string moviePath;
        std::string told;
    };
    const Case cases[] = {
        {"movie missing, not chosen", "/gone/lost.mve",
         "Cannot find image file /gone/lost.mve.\nPlease specify new location."},
        {"movie damaged", notAMovie,
         FormatString1("The file %1 is not a movie: the video cannot be opened.", notAMovie)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.messages.clear();
        Block b;
        b.moviePath = c.moviePath;
        b.resultsPath = dir.file("gone.rst");
        const std::string path = dir.write("v.dvt", dvtBytes(b));
        script.openFileAnswers.push_back(std::nullopt);
        EXPECT_EQ(app.OpenDocumentFile(path), nullptr);
        script.discardPending();
        ASSERT_EQ(script.messages.size(), 1u) << script.lastMessage();
        EXPECT_EQ(script.messages[0].text, c.told);
        EXPECT_EQ(app.context().measurementResults, inUse);
        EXPECT_TRUE(app.docManager().allDocuments().empty());
    }
    inUse->OnCloseDocument();
}

TEST_F(DynaCapDocTest, ImportsAMovieFileKeepingCountAndRate) {
    const std::string path = writeMve("in.mve", 4);
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.m_offsets = {CPoint(3, 3), CPoint(1, 1)};
    script.openFileAnswers.push_back(path);
    doc.OnImportMve();
    EXPECT_EQ(script.openFileSpecs.back().filter, "Movies (*.mve)|*.mve|All files (*.*)|*.*||");
    EXPECT_EQ(doc.m_moviePath, path);
    EXPECT_EQ(doc.m_captureSource, "imported");
    EXPECT_EQ(doc.m_offsets, (std::vector<CPoint>{CPoint(0, 0), CPoint(0, 0)}));
    EXPECT_EQ(doc.m_frameCount, 1800);
    EXPECT_DOUBLE_EQ(doc.m_fps, 30.0);
    ASSERT_EQ(doc.Movie()->frameCount(), 4);
    EXPECT_EQ(doc.GetImage()->row(0)[0], 0);
    EXPECT_EQ(firstPixelOf(*doc.Movie(), 3), 120);

    // A file that is no movie says so and leaves no frames.
    script.openFileAnswers.push_back(dir.write("junk.mve", "junk"));
    doc.OnImportMve();
    EXPECT_TRUE(script.shown("Could not read the movie file"));
    EXPECT_FALSE(doc.HasFrames());
}

TEST_F(DynaCapDocTest, OpensAnAviAsAVideoDocument) {
    const std::string avi = writeAvi("clip.avi", 5, 20);
    InContext<CDynaCapDoc> doc;
    doc.m_offsets = {CPoint(2, 2)};
    ASSERT_TRUE(doc.OnOpenDocument(avi));
    doc.SetPathName(avi, false); // as the template does after the open
    EXPECT_EQ(doc.GetPathName(), avi + ".dvt");
    EXPECT_EQ(doc.GetTitle(), avi + ".dvt");
    EXPECT_EQ(doc.m_frameCount, 5);
    EXPECT_DOUBLE_EQ(doc.m_fps, 20.0);
    EXPECT_EQ(doc.m_interlaced, 0);
    EXPECT_EQ(doc.m_moviePath, avi);
    EXPECT_EQ(doc.m_captureSource, "imported avi");
    EXPECT_EQ(doc.m_notes, avi + " imported\r\n");
    EXPECT_EQ(doc.m_offsets, std::vector<CPoint>{CPoint(0, 0)});
    EXPECT_TRUE(doc.IsModified());
    ASSERT_NE(doc.GetImage(), nullptr);
    EXPECT_EQ(doc.GetImage()->width(), 16);
    EXPECT_TRUE(log.contains("importing avi file=" + avi));

    // File/Import AVI... does the same into an open document.
    InContext<CDynaCapDoc> other;
    ASSERT_TRUE(other.OnNewDocument());
    script.openFileAnswers.push_back(avi);
    other.OnImportAvi();
    EXPECT_EQ(script.openFileSpecs.back().filter, "Movies (*.avi)|*.avi|All files (*.*)|*.*||");
    EXPECT_EQ(other.Movie()->frameCount(), 5);
}

// The colour weights are the program's: a change made in the weights dialog of any image
// window reaches a colour AVI already open, at the next frame it reads and at one it read
// before.
TEST_F(DynaCapDocTest, AnOpenAviFollowsTheColourWeightsSetInTheDialog) {
    CVantrelApp app;
    const std::string avi = dir.file("blue.avi");
    CAviWriter writer;
    ASSERT_TRUE(writer.open(avi, 8, 4, ZZ_RGB, 25, 1, CAviWriter::Settings{})) << writer.error();
    CZZimage blue(8, 4, 0, 0, ZZ_RGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* bgr = blue.row(y) + 3 * x;
            bgr[0] = 200, bgr[1] = 0, bgr[2] = 0;
        }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.writeFrame(&blue)) << writer.error();
    ASSERT_TRUE(writer.close()) << writer.error();

    InContext<CDynaCapDoc> video;
    ASSERT_TRUE(video.OnOpenDocument(avi));
    ASSERT_NE(video.GetImage(), nullptr);
    EXPECT_EQ(video.GetImage()->row(0)[0], 22); // 200 x 0.114, truncated

    InContext<ZBasicDoc> image;
    script.answerDialog<CRgbWeightingDlg>([](CRgbWeightingDlg& d) {
        d.m_red = 0.0;
        d.m_green = 0.0;
        d.m_blue = 1.0;
    });
    ASSERT_TRUE(image.OnCmdMsg(ID_SETTINGS_COLOUR_WEIGHTING, nullptr));
    EXPECT_EQ(firstPixelOf(*video.Movie(), 1), 200);
    EXPECT_EQ(firstPixelOf(*video.Movie(), 0), 200);
}

// File/Import AVI... into a window that holds a sequence: changes not saved are offered for
// saving first (Cancel keeps everything), and the window then is the AVI's document, named
// and counted after it. A file that cannot be read asks nothing and replaces nothing.
TEST_F(DynaCapDocTest, ImportAviOffersUnsavedChangesForSavingAndTakesTheAvisName) {
    const std::string avi = writeAvi("new.avi", 5, 20);
    const std::string bad = dir.write("bad.avi", "RIFF....AVI nothing more");
    const std::string old = dir.file("old.dvt");
    struct Case {
        const char* what;
        bool modified;
        std::string chosen;
        std::optional<int> answer; // to "Save changes to ...?"; none: not asked
        bool replaced;
        bool savedFirst;
    };
    const Case cases[] = {
        {"unsaved, Cancel", true, avi, IDCANCEL, false, false},
        {"unsaved, No", true, avi, IDNO, true, false},
        {"unsaved, Yes", true, avi, IDYES, true, true},
        {"saved", false, avi, std::nullopt, true, false},
        {"unsaved, no AVI", true, bad, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(old.c_str());
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        fillDocMovie(*doc.Movie(), 3, 8, 4);
        doc.UpdateCurrentImage();
        doc.m_frameCount = 3;
        doc.SetPathName(old, false);
        doc.SetModifiedFlag(c.modified);
        script.messages.clear();
        script.openFileAnswers.push_back(c.chosen);
        if (c.answer) script.answers.push_back(*c.answer);
        if (c.savedFirst) script.saveFileAnswers.push_back(old); // never saved: asked where
        doc.OnImportAvi();

        const bool asked = script.shown("Save changes to " + old + "?");
        ASSERT_NE(doc.GetImage(), nullptr);
        EXPECT_EQ(asked, c.answer.has_value());
        EXPECT_EQ(dir.exists("old.dvt"), c.savedFirst);
        if (c.replaced) {
            EXPECT_EQ(doc.GetTitle(), avi + ".dvt");
            EXPECT_EQ(doc.GetPathName(), avi + ".dvt");
            EXPECT_EQ(doc.m_frameCount, 5);
            EXPECT_EQ(doc.Movie()->frameCount(), 5);
            EXPECT_DOUBLE_EQ(doc.m_fps, 20.0);
            EXPECT_EQ(doc.GetImage()->width(), 16);
            EXPECT_TRUE(doc.IsModified());
        } else {
            EXPECT_EQ(doc.GetTitle(), "old.dvt");
            EXPECT_EQ(doc.GetPathName(), old);
            EXPECT_EQ(doc.m_frameCount, 3);
            EXPECT_EQ(doc.Movie()->frameCount(), 3);
            EXPECT_EQ(doc.GetImage()->width(), 8);
            EXPECT_TRUE(doc.IsModified());
        }
        if (c.chosen == bad)
            EXPECT_EQ(script.lastMessage(), "Could not read the AVI file " + bad + ": it holds no streams.");
        script.discardPending();
    }
}

TEST_F(DynaCapDocTest, TheAviTemplateOpensAnAviUnderItsVideoDocumentName) {
    const std::string avi = writeAvi("t.avi", 3, 25);
    CDocTemplate aviTemplate(10001, "\nAVI Video\n\nAVI videos (*.avi)\n.avi\n\n\n",
                             RUNTIME_CLASS(CDynaCapDoc));
    AppContext context;
    aviTemplate.setContext(&context);
    CDocument* opened = aviTemplate.OpenDocumentFile(avi);
    ASSERT_NE(opened, nullptr);
    auto* doc = dynamic_cast<CDynaCapDoc*>(opened);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), avi + ".dvt");
    EXPECT_EQ(doc->GetTitle(), avi + ".dvt");
    EXPECT_EQ(doc->Movie()->frameCount(), 3);

    // Saved under that name, it keeps its link to the AVI and writes no movie of its own.
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_TRUE(dir.exists("t.avi.dvt"));
    EXPECT_EQ(doc->m_moviePath, avi);
    EXPECT_EQ(dir.list().size(), 2u);
    doc->OnCloseDocument();

    // A file that is no AVI opens nothing.
    EXPECT_EQ(aviTemplate.OpenDocumentFile(dir.write("no.avi", "x")), nullptr);
    EXPECT_TRUE(script.shown("Could not read the AVI file"));
}

// The recent files offer what is on disc: the AVI that was opened, not the ".dvt" it is
// known by until a save writes that; a close without saving leaves the name off the list.
TEST_F(DynaCapDocTest, AnOpenedAviIsOfferedAgainAndItsVideoNameOnlyOnceSaved) {
    const std::string avi = writeAvi("rec1.avi", 3, 25);
    CVantrelApp app;
    app.AddDocTemplate(
        new CDocTemplate(10001, "\nAVI Video\n\nAVI videos (*.avi)\n.avi\n\n\n", RUNTIME_CLASS(CDynaCapDoc)));
    app.docManager().templates().back()->setContext(&app.context());
    app.docManager().LoadRecentFileList(dir.file("vantrel.recent"));

    CDocument* opened = app.OpenDocumentFile(avi);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->GetPathName(), avi + ".dvt");
    EXPECT_EQ(app.docManager().recentFiles(), std::vector<std::string>{avi});
    script.answers.push_back(IDNO); // Save changes?
    opened->OnFileClose();
    EXPECT_TRUE(script.shown("Save changes to"));
    EXPECT_TRUE(app.docManager().allDocuments().empty());
    EXPECT_FALSE(dir.exists("rec1.avi.dvt"));
    EXPECT_EQ(app.docManager().recentFiles(), std::vector<std::string>{avi});

    // Saved, its video document is a file to open again.
    opened = app.OpenDocumentFile(avi);
    ASSERT_NE(opened, nullptr);
    script.saveFileAnswers.push_back(avi + ".dvt");
    ASSERT_TRUE(opened->DoFileSave());
    EXPECT_TRUE(dir.exists("rec1.avi.dvt"));
    EXPECT_EQ(app.docManager().recentFiles(), (std::vector<std::string>{avi + ".dvt", avi}));
    opened->OnCloseDocument();
}

TEST_F(DynaCapDocTest, AnUnreadableAviFailsTheOpenWithAMessage) {
    const std::string bad = dir.write("bad.AVI", "RIFF....AVI nothing more");
    InContext<CDynaCapDoc> doc;
    doc.m_frameCount = 77;
    EXPECT_FALSE(doc.OnOpenDocument(bad));
    EXPECT_TRUE(script.shown("Could not read the AVI file " + bad));
    EXPECT_EQ(doc.m_frameCount, 77);
    EXPECT_EQ(doc.GetImage(), nullptr);

    // The import command says so too.
    InContext<CDynaCapDoc> other;
    ASSERT_TRUE(other.OnNewDocument());
    script.openFileAnswers.push_back(bad);
    script.messages.clear();
    other.OnImportAvi();
    EXPECT_EQ(script.lastMessage(), "Could not read the AVI file " + bad + ": it holds no streams.");
    EXPECT_FALSE(other.HasFrames());
}

TEST_F(DynaCapDocTest, SavingWritesTheMovieBesideTheDocumentOnce) {
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    fillDocMovie(*doc.Movie(), 3, 8, 4);
    doc.UpdateCurrentImage();
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("S.anything")));
    EXPECT_TRUE(dir.exists("S.mve"));
    EXPECT_TRUE(dir.exists("S.dvt"));
    EXPECT_EQ(doc.GetTitle(), dir.file("S.dvt")); // the stem as given, with ".dvt"
    EXPECT_EQ(doc.m_moviePath, dir.file("S.mve"));
    EXPECT_EQ(doc.m_notes, "images -1 to -1 saved as " + dir.file("S.mve") + "\r\n");

    // Again under the same name: the movie is not copied onto itself.
    struct stat before {};
    ASSERT_EQ(::stat(dir.file("S.mve").c_str(), &before), 0);
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("S.dvt")));
    struct stat after {};
    ASSERT_EQ(::stat(dir.file("S.mve").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    // The saved document opens with its frames.
    InContext<CDynaCapDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(dir.file("S.dvt")));
    ASSERT_EQ(back.Movie()->frameCount(), 3);
    EXPECT_EQ(firstPixelOf(*back.Movie(), 2), 80);
}

TEST_F(DynaCapDocTest, AFailedMovieSaveFailsTheSaveAndKeepsTheOldFiles) {
    const std::string path = dir.write("v.dvt", "old document");
    // No movie file can be written where a folder has its name.
    ASSERT_EQ(::mkdir(dir.file("v.mve").c_str(), 0755), 0);
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    fillDocMovie(*doc.Movie(), 2, 8, 4);
    doc.UpdateCurrentImage();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(dir.read("v.dvt"), "old document");
    EXPECT_EQ(doc.m_moviePath, "");
    EXPECT_EQ(doc.m_notes, "") << "no note of a save that did not happen";
    EXPECT_TRUE(script.shown("Could not write the movie file " + dir.file("v.mve")));
    EXPECT_TRUE(doc.HasFrames());
}

TEST_F(DynaCapDocTest, SaveAsAsksWhetherToKeepTheMovieLink) {
    const std::string movie = writeMve("linked.mve", 2);
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.OpenMovie(movie), 1);
    // Answering No makes the save write a copy beside the new name; the framework's
    // Save As then asks for that name (cancelled here).
    script.answers.push_back(IDNO);
    doc.OnFileSaveAs();
    EXPECT_TRUE(script.shown(movie + " yes = keep link to this movie file, no = make a copy with new name."));
    EXPECT_EQ(doc.m_moviePath, "");

    // With a range selected nothing is asked.
    script.messages.clear();
    doc.m_firstSelected = 0;
    doc.OnFileSaveAs();
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(DynaCapDocTest, PropertiesSetPathAndRateAndMarkTheDocumentModified) {
    const auto doc = smallSequence();
    ASSERT_TRUE(doc);
    script.answerDialog<CVideoPropertiesDlg>([](CVideoPropertiesDlg& d) {
        EXPECT_DOUBLE_EQ(d.m_fps, 30.0);
        d.m_moviePath = "p.mve";
        d.m_fps = 12.0;
        d.m_rate = 24;
        d.m_scale = 2;
    });
    doc->OnProperties();
    EXPECT_EQ(doc->m_moviePath, "p.mve");
    EXPECT_DOUBLE_EQ(doc->m_fps, 12.0);
    EXPECT_EQ(doc->Movie()->rateNumerator(), 24);
    EXPECT_EQ(doc->Movie()->rateDenominator(), 2);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DynaCapDocTest, PropertiesRefuseRatesThatWouldDivideByZero) {
    for (auto [fps, rate, scale] : {std::tuple{0.0, 1, 1}, {-5.0, 1, 1}, {25.0, 0, 1}, {25.0, 1, 0}}) {
        CVideoPropertiesDlg d;
        d.m_fps = fps;
        d.m_rate = rate;
        d.m_scale = scale;
        EXPECT_TRUE(d.validate().has_value()) << fps << " " << rate << "/" << scale;
    }
}

TEST_F(DynaCapDocTest, SelectImagesSetsTheRange) {
    const auto doc = smallSequence();
    ASSERT_TRUE(doc);
    script.answerDialog<CSelectImagesDlg>([](CSelectImagesDlg& d) {
        d.m_first = 1;
        d.m_last = 2;
    });
    doc->OnSelectImages();
    EXPECT_EQ(doc->m_firstSelected, 1);
    EXPECT_EQ(doc->m_lastSelected, 2);
}

TEST_F(DynaCapDocTest, PlaybackIntervalOffersTheFrameTimeOfTheRate) {
    const auto doc = smallSequence();
    ASSERT_TRUE(doc);
    script.answerDialog<CVideoPropertiesDlg>([](CVideoPropertiesDlg& d) { d.m_fps = 12.0; });
    doc->OnProperties();
    script.answerDialog<CPlaybackDlg>([](CPlaybackDlg& d) {
        EXPECT_EQ(d.m_interval, 83) << "1000 ms / 12 frames a second";
        d.m_interval = 100;
    });
    doc->OnPlaybackInterval();
    EXPECT_EQ(doc->m_frameInterval, 100);
}

TEST_F(DynaCapDocTest, DirectoriesSetTheTemporaryFolderAndKeepIt) {
    const auto doc = smallSequence();
    ASSERT_TRUE(doc);
    script.folderAnswers.push_back(std::string("/scratch"));
    doc->OnDirectories();
    EXPECT_EQ(theTempFolder, "/scratch");
    EXPECT_EQ(theProfile.GetStringStd("directories", "tempdir", ""), "/scratch");
}

// The compressed-output switch goes from the settings into the context the template hands
// the new document: the constructor has no context yet.
TEST_F(DynaCapDocTest, ATemplatesVideoDocumentLoadsTheOutputSwitchIntoItsContext) {
    theProfile.WriteInt("Dynamic settings", "compressoutput", 1);
    AppContext context;
    CDocTemplate videos(10021, LoadStringText(10021), RUNTIME_CLASS(CDynaCapDoc));
    videos.setContext(&context);
    CDocument* doc = videos.OpenDocumentFile(std::string());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(context.compressVideoOutput);
    doc->OnCloseDocument();
}

TEST_F(DynaCapDocTest, CompressOutputTogglesItsCheckAndSetting) {
    const auto doc = smallSequence();
    ASSERT_TRUE(doc);
    AppContext context;
    doc->SetContext(&context);
    CCmdUI cmd(ID_SETTINGS_COMPRESS_VIDEO);
    doc->OnCompressOutput();
    doc->OnUpdateCompressOutput(&cmd);
    EXPECT_TRUE(context.compressVideoOutput);
    EXPECT_EQ(cmd.m_nCheck, 1);
    EXPECT_EQ(theProfile.GetInt("Dynamic settings", "compressoutput", -1), 1);
    doc->OnCompressOutput();
    EXPECT_EQ(theProfile.GetInt("Dynamic settings", "compressoutput", -1), 0);
}

// The switch belongs to the context: a document's movie, open before the switch changes,
// writes what the switch says when it saves.
TEST_F(DynaCapDocTest, AnOpenMovieSavesAsTheContextsSwitchSaysAtTheTime) {
    AppContext context;
    InContext<CDynaCapDoc> doc;
    doc.SetContext(&context);
    ASSERT_TRUE(doc.OnNewDocument());
    fillDocMovie(*doc.Movie(), 2, 16, 8);
    struct Case {
        bool compressed;
        const char* name;
        const char* start; // the file's first bytes
    };
    for (const Case& c : {Case{true, "first.avi", "RIFF"}, Case{false, "second.mve", "\xE9\xFF\xFF\xFF"},
                          Case{true, "third.avi", "RIFF"}}) {
        SCOPED_TRACE(c.name);
        context.compressVideoOutput = c.compressed;
        ASSERT_EQ(doc.SaveMovieRange(dir.file(c.name)), 1);
        const std::optional<std::string> bytes = dir.read(c.name);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->substr(0, 4), std::string(c.start, 4));
    }
}

TEST_F(DynaCapDocTest, CalculateVelocitiesTogglesItsCheck) {
    const auto doc = smallSequence();
    ASSERT_TRUE(doc);
    CCmdUI cmd(ID_SETTINGS_COMPRESS_VIDEO);
    doc->OnCalculateVelocities();
    doc->OnUpdateCalculateVelocities(&cmd);
    EXPECT_EQ(doc->m_calculateVelocities, 0);
    EXPECT_EQ(cmd.m_nCheck, 0);
}

TEST_F(DynaCapDocTest, SteppingNeedsAnOpenMovie) {
    const auto doc = smallSequence();
    ASSERT_TRUE(doc);
    CCmdUI step(ID_STEP_FORWARD);
    doc->OnUpdateStep(&step);
    EXPECT_TRUE(step.m_bEnabled);
    doc->Movie()->closeAll();
    CCmdUI closed(ID_STEP_FORWARD);
    doc->OnUpdateStep(&closed);
    EXPECT_FALSE(closed.m_bEnabled);
}

TEST_F(DynaCapDocTest, MovementRegionsAreLabelledWithTheirFrame) {
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    fillDocMovie(*doc.Movie(), 4, 8, 4);
    doc.Movie()->goToFrame(3);
    doc.SetCurrentListIndex(7);
    const int32_t index = doc.AddDimension(CPoint(1, 1), CDimList::rectangle);
    const CPoint corner(100, 100);
    doc.AddDimensionPoint(index, &corner);
    EXPECT_EQ(doc.CurrentList().GetAt(index)->label, "3");
    EXPECT_EQ(doc.AddDimensionPoint(99, &corner), -1);
}

} // namespace
