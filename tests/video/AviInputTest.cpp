// What the video document hands the AVI reader: never a named pipe, and of a huge file
// whose header sends the reader looking through all of it, only its head. What it tells the
// user: why a file was refused, which frames could not be decoded, and what an incomplete
// file lacks.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "imagecore/AviFile.h"
#include "imagecore/Movie.h"
#include "support/AviExportTestSupport.h"
#include "support/InContext.h"
#include "support/SpecialFiles.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"

namespace {

class AviInput : public ZBasicDocFixture {};

TEST_F(AviInput, ANamedPipeIsRefusedWithoutWaiting) {
    const std::string fifo = dir.file("pipe.avi");
    ASSERT_TRUE(makeFifo(fifo));
    InContext<CDynaCapDoc> doc;
    EXPECT_TRUE(returnsWithoutWaitingOn(fifo, [&] { EXPECT_FALSE(doc.OnOpenDocument(fifo)); }));
    EXPECT_TRUE(script.shown("Could not read the AVI file " + fifo +
                             ": it cannot be opened: not a regular file (a named pipe)."));
    EXPECT_TRUE(log.contains("not a regular file (a named pipe)")) << log.text();
}

TEST_F(AviInput, AHollowFileOfGigabytesIsReadOnlyAsFarAsItsHead) {
    CZZMovie movie;
    ASSERT_TRUE(movie.create(3, 16, 8));
    std::string report;
    const std::string good = dir.file("good.avi");
    ASSERT_TRUE(movie.saveAVI(good.c_str(), &report, 25, 1, 0, -1, false)) << report;
    std::vector<uint8_t> bytes = *dir.readBytes("good.avi");
    // Its index gone, 4 GiB of hole after the frames is searched for one.
    const char idx1[] = "idx1";
    const auto at = std::search(bytes.begin(), bytes.end(), idx1, idx1 + 4);
    ASSERT_NE(at, bytes.end());
    std::fill(at, bytes.end(), 0);
    const std::string hollow = dir.file("hollow.avi");
    ASSERT_TRUE(makeSparseFile(hollow, bytes, 4LL << 30));
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnOpenDocument(hollow));
    EXPECT_EQ(doc.m_frameCount, 3);
    EXPECT_TRUE(log.contains("AVI file: no frame within 16777216 bytes, read no further")) << log.text();
}

// Whichever road reaches a file that is no AVI (File > Open, File > Import AVI, a video
// linking it), one message names the file and why, and the log says it too.
TEST_F(AviInput, ARefusedAviIsNamedWithItsCause) {
    const std::string avi = dir.file("clip.avi");
    {
        CZZMovie movie;
        ASSERT_TRUE(movie.create(3, 16, 8));
        std::string report;
        ASSERT_TRUE(movie.saveAVI(avi.c_str(), &report, 25, 1, 0, -1, false)) << report;
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnOpenDocument(avi));
        ASSERT_TRUE(doc.OnSaveDocument(avi + ".dvt"));
        ASSERT_EQ(doc.m_moviePath, avi);
    }
    dir.write("clip.avi", std::string(300, 'x'));
    const std::string told =
        "Could not read the AVI file " + avi + ": it is not an AVI file, or its headers are damaged (";
    const std::function<bool(CDynaCapDoc&)> roads[] = {
        [&](CDynaCapDoc& doc) { return doc.OnOpenDocument(avi); },
        [&](CDynaCapDoc& doc) {
            EXPECT_TRUE(doc.OnNewDocument());
            script.openFileAnswers.push_back(avi);
            doc.OnImportAvi();
            return doc.HasFrames();
        },
        [&](CDynaCapDoc& doc) { return doc.OnOpenDocument(avi + ".dvt"); },
    };
    for (size_t k = 0; k < std::size(roads); ++k) {
        SCOPED_TRACE(k);
        script.messages.clear();
        InContext<CDynaCapDoc> doc;
        EXPECT_FALSE(roads[k](doc));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text.substr(0, told.size()), told);
        EXPECT_TRUE(log.contains("cannot be read: it is not an AVI file")) << log.text();
    }
    EXPECT_TRUE(script.messages[0].text.ends_with(". The video cannot be opened."))
        << script.messages[0].text;
}

// An H.264 AVI with damaged frames opens, and says once which frames could not be decoded:
// those damaged and those decoded from them up to the next key frame (AviFileTest finds
// these frames' pictures wrong); an intact one says nothing.
TEST_F(AviInput, UndecodableFramesAreListedOnceWhenTheAviOpens) {
    const std::string avi = writeBars(dir.file("rec.avi"), 30, {});
    const std::string damaged = writeBars(dir.file("damaged.avi"), 30, {12, 13, 25});
    ASSERT_FALSE(avi.empty());
    ASSERT_FALSE(damaged.empty());
    struct Case {
        std::string path;
        std::string told; // empty: nothing
    };
    const Case cases[] = {
        {avi, ""},
        {damaged, "Some frames of the AVI file " + damaged +
                      " could not be decoded (13 of 30): 12-19, 25-29. " +
                      "They show a neighbouring frame or a damaged picture."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        script.messages.clear();
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnOpenDocument(c.path));
        EXPECT_EQ(doc.m_frameCount, 30);
        if (c.told.empty()) {
            EXPECT_TRUE(script.messages.empty());
        } else {
            ASSERT_EQ(script.messages.size(), 1u);
            EXPECT_EQ(script.messages[0].text, c.told);
            EXPECT_TRUE(
                log.contains("avi " + c.path + ": 13 of 30 frames could not be decoded: 12-19, 25-29\n"))
                << log.text();
        }
        // Moving through the frames says nothing more.
        CZZimage shown;
        for (int i = 0; i < 30; ++i)
            doc.Movie()->getFrame(i, &shown);
        EXPECT_LE(script.messages.size(), 1u);
    }
}

// A capture cut short (no index, its last chunk cut off) and a file whose index was cut off
// half way open with the frames their data hold, each read back (backwards, so from key
// frames) as itself, and one message and a log line say what the file lacks.
TEST_F(AviInput, AnIncompleteAviSaysWhatItHolds) {
    const std::string avi = writeBars(dir.file("rec.avi"), 30, {});
    ASSERT_FALSE(avi.empty());
    const std::vector<uint8_t> bytes = *dir.readBytes("rec.avi");
    std::vector<uint8_t> cut = withoutIndex(bytes);
    const auto chunks = aviVideoChunks(cut);
    ASSERT_EQ(chunks.size(), 30u);
    cut.resize(chunks[18].first + chunks[18].second / 2);
    const char idx1[] = "idx1";
    std::vector<uint8_t> halfIndex = bytes;
    const auto index = std::search(halfIndex.begin(), halfIndex.end(), idx1, idx1 + 4);
    ASSERT_NE(index, halfIndex.end());
    halfIndex.erase(index + 8 + 16 * 15, halfIndex.end());
    struct Case {
        std::string name;
        std::vector<uint8_t> file;
        int frames;
        std::string told;
    };
    const Case cases[] = {
        {"cut.avi", cut, 18, "holds only 18 of the 30 frames its headers promise"},
        {"halfindex.avi", halfIndex, 30,
         "lists only 15 of its 30 frames in its index; the others were found in its data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.file);
        script.messages.clear();
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.m_frameCount, c.frames);
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text, "The AVI file " + path + " " + c.told + ".");
        EXPECT_TRUE(log.contains("avi " + path + " " + c.told + "\n")) << log.text();
        for (int i = c.frames - 1; i >= 0; --i) {
            CZZimage shown;
            doc.Movie()->getFrame(i, &shown);
            ASSERT_EQ(shown.width(), 160);
            int bar = 0;
            for (int x = 0; x < 160; ++x)
                if (shown.row(60)[x] > 200 && shown.row(61)[x] > 200) bar = x;
            EXPECT_EQ(bar / 4, i);
        }
        EXPECT_EQ(script.messages.size(), 1u);
    }
}

// A long file's check shows in a progress window and may be stopped: it then tells only
// of the frames it reached.
TEST_F(AviInput, ALongFilesCheckShowsItsProgressAndMayBeStopped) {
    const std::string avi = writeBars(dir.file("long.avi"), 600, {570});
    ASSERT_FALSE(avi.empty());
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        script.messages.clear();
        script.progresses.clear();
        if (stopped) script.stopAfterChecks = 2;
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnOpenDocument(avi));
        EXPECT_EQ(doc.m_frameCount, 600);
        ASSERT_EQ(script.progresses.size(), 1u);
        EXPECT_EQ(script.progresses[0]->caption, "Checking the frames of the AVI file");
        EXPECT_TRUE(script.progresses[0]->closed);
        if (stopped) {
            EXPECT_TRUE(script.messages.empty());
        } else {
            ASSERT_EQ(script.messages.size(), 1u);
            EXPECT_NE(script.messages[0].text.find("(10 of 600): 570-579."), std::string::npos)
                << script.messages[0].text;
        }
    }
}

} // namespace
