// What the video document hands the AVI reader: never a named pipe, and of a huge file
// whose header sends the reader looking through all of it, only its head.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "support/SpecialFiles.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"

namespace {

class AviInput : public ZBasicDocFixture {};

TEST_F(AviInput, ANamedPipeIsRefusedWithoutWaiting) {
    const std::string fifo = dir.file("pipe.avi");
    ASSERT_TRUE(makeFifo(fifo));
    CDynaCapDoc doc;
    EXPECT_TRUE(returnsWithoutWaitingOn(fifo, [&] { EXPECT_FALSE(doc.OnOpenDocument(fifo)); }));
    EXPECT_TRUE(script.shown("Could not read the AVI file " + fifo));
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
    CDynaCapDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(hollow));
    EXPECT_EQ(doc.m_frameCount, 3);
    EXPECT_TRUE(log.contains("AVI file: no frame within 16777216 bytes, read no further")) << log.text();
}

} // namespace
