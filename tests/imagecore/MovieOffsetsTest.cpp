// Frame offsets of a movie: setting, moving, shifting, exporting, and the covering and
// common areas of the frames at their offsets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "support/ImageTestSupport.h"

namespace {

// A memory movie of n grey width x height frames, every record read with origin (0, 0).
void greyMovie(CZZMovie& movie, int n, int width = 100, int height = 80) {
    // An empty path records into memory; n slots, each frame width x height.
    movie.Record(n, "", 0, 0, 0, width, height, nullptr, false);
    CZZimage frame;
    for (int k = 0; k < n; ++k) {
        fillGrey(frame, width, height, [&](int x, int y) { return (x + y + k) % 251; });
        // Field number 2 * k, the same rule the other movie tests use.
        frame.setFieldNumber(2 * k);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
}

// Writes straight into the frame records and bypasses setOffsets, so the image in hand is not
// updated.
void setOrigins(CZZMovie& movie, const std::vector<CPoint>& origins) {
    for (size_t i = 0; i < origins.size(); ++i) {
        movie.frameRecord(int(i))->originx = origins[i].x;
        movie.frameRecord(int(i))->originy = origins[i].y;
    }
}

// The records' origins in frame order, for comparing whole lists.
std::vector<CPoint> origins(CZZMovie& movie) {
    std::vector<CPoint> out;
    for (int i = 0; i < movie.frameCount(); ++i)
        out.emplace_back(movie.frameRecord(i)->originx, movie.frameRecord(i)->originy);
    return out;
}

} // namespace

TEST(MovieOffsets, BoundsCoverAndIntersectTheFramesAtTheirOrigins) {
    CZZMovie movie;
    greyMovie(movie, 3);
    setOrigins(movie, {{0, 0}, {5, -2}, {-3, 4}});
    int width = 0, height = 0, x = 0, y = 0;
    // Union over frames 0 to the end: x runs from -3 to 5 + 100, giving width 108; y runs from -2
    // to 4 + 80, giving height 86.
    EXPECT_TRUE(movie.offsetBounds(&width, &height, &x, &y, 0, -1));
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(width, 108);
    EXPECT_EQ(height, 86);
    // Intersection: x from the largest origin, 5, to the smallest right edge, min(100, 105, 97) =
    // 97, giving 92; y from 4 to min(80, 78, 84) = 78, giving 74.
    EXPECT_TRUE(movie.overlapBounds(&width, &height, &x, &y, 0, -1));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(width, 92);
    EXPECT_EQ(height, 74);
    // Only the range counts.
    EXPECT_FALSE(movie.offsetBounds(&width, &height, &x, &y, 0, 1));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 80);
}

TEST(MovieOffsets, TheCommonAreaOfFramesThatDoNotMeetIsEmpty) {
    CZZMovie movie;
    greyMovie(movie, 2);
    // Frame 1 lies beyond frame 0's 100 x 80, so the frames share no pixel.
    setOrigins(movie, {{0, 0}, {150, -90}});
    int width = -1, height = -1, x = 0, y = 0;
    EXPECT_TRUE(movie.overlapBounds(&width, &height, &x, &y, 0, -1));
    // The sizes were preset to -1, so these 0s were written by overlapBounds, not left over.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST(MovieOffsets, SetAndShiftChangeTheRecordsAndTheCurrentImage) {
    CZZMovie movie;
    greyMovie(movie, 5);
    movie.setCurrentFrame(2);
    // Frames 1 up to 3 exclusive, that is 1 and 2; the current frame, 2, is among them.
    movie.setOffsets(7, -4, 1, 3);
    EXPECT_EQ(origins(movie), (std::vector<CPoint>{{0, 0}, {7, -4}, {7, -4}, {0, 0}, {0, 0}}));
    EXPECT_EQ(movie.currentFrame(), 2);
    EXPECT_EQ(movie.currentImage()->originX(), 7);
    EXPECT_EQ(movie.currentImage()->originY(), -4);

    // offsetFollowing adds (1, 2) to the current offset of each frame after the current one: frame
    // 3 goes from (0, 0) to (1, 2).
    movie.offsetFollowing(1, 2, 4); // frames 3 only: after the current one, before 4
    EXPECT_EQ(origins(movie), (std::vector<CPoint>{{0, 0}, {7, -4}, {7, -4}, {1, 2}, {0, 0}}));
    // With -1 as the end it runs to the last frame: frame 3 becomes (2, 3) and frame 4 becomes (1,
    // 1).
    movie.offsetFollowing(1, 1, -1);
    EXPECT_EQ(origins(movie), (std::vector<CPoint>{{0, 0}, {7, -4}, {7, -4}, {2, 3}, {1, 1}}));

    // moveCurrent adds to the current frame, 2: (7, -4) + (-2, 3) = (5, -1).
    movie.moveCurrent(-2, 3);
    EXPECT_EQ(movie.frameRecord(2)->originx, 5);
    EXPECT_EQ(movie.frameRecord(2)->originy, -1);

    // offsetAll adds (10, 20) to every record, for example (5, -1) becomes (15, 19).
    movie.offsetAll(10, 20);
    EXPECT_EQ(origins(movie), (std::vector<CPoint>{{10, 20}, {17, 16}, {15, 19}, {12, 23}, {11, 21}}));
    // The frame in hand moved with its record, so writing it back keeps the shift.
    EXPECT_EQ(movie.currentImage()->originX(), movie.frameRecord(movie.currentFrame())->originx);
    EXPECT_EQ(movie.currentImage()->originY(), movie.frameRecord(movie.currentFrame())->originy);
}

TEST(MovieOffsets, AMovieMadeEmptyGetsRecordsThatHoldTheOrigin) {
    CZZMovie movie;
    movie.Record(1, "", 0, 0, 0, 8, 4, nullptr, false);
    movie.stopRecording();
    // create replaces the recorded movie with 3 fresh 8 x 4 frames, whose records setOffsets must
    // then reach.
    ASSERT_TRUE(movie.create(3, 8, 4));
    movie.setOffsets(2, 3, 0, -1);
    movie.setCurrentFrame(1);
    EXPECT_EQ(movie.currentImage()->originX(), 2);
    EXPECT_EQ(movie.currentImage()->originY(), 3);
}

TEST(MovieOffsets, ExportAppendsTheFramesAfterTheFirst) {
    TempDir dir;
    CZZMovie movie;
    greyMovie(movie, 5);
    setOrigins(movie, {{0, 0}, {5, -2}, {-3, 4}, {1000, 1}, {9, 9}});
    const std::string path = dir.write("offsets.txt", "before\n");
    // The export appends after "before" and lists frames 1 to 3, which follow the first one; x is
    // scaled by 2.0 and y by 1.0, so frame 3's x of 1000 becomes 2000, printed as 2e+03.
    movie.exportOffsets(path.c_str(), 0, 3 + 1, 2.0, 1.0);
    EXPECT_EQ(*dir.read("offsets.txt"), "before\n"
                                        "file=\n"
                                        "image, offsetx, offsety\n"
                                        "00001,           10,           -2\n"
                                        "00002,           -6,            4\n"
                                        "00003,        2e+03,            1\n");
    // Nothing is written, and the missing folder is not created.
    movie.exportOffsets(dir.file("no/such/folder.txt").c_str(), 0, -1, 1.0, 1.0);
    EXPECT_FALSE(dir.exists("no"));
}

TEST(MovieOffsets, ExportOverFramesZeroToThreeListsOneAndTwo) {
    TempDir dir;
    CZZMovie movie;
    greyMovie(movie, 5);
    setOrigins(movie, {{0, 0}, {5, -2}, {-3, 4}, {8, 8}, {9, 9}});
    const std::string path = dir.file("o.txt");
    // An end of 3 leaves frame 3 out: only frames 1 and 2 are listed.
    movie.exportOffsets(path.c_str(), 0, 3, 2.0, 1.0);
    EXPECT_EQ(*dir.read("o.txt"), "file=\nimage, offsetx, offsety\n"
                                  "00001,           10,           -2\n"
                                  "00002,           -6,            4\n");
}
