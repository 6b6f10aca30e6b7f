// Recordings from the camera, whose frames the movie writes on a thread of its own: the file
// is byte for byte the one a recording written as the frames come makes, full discs and
// rings included, and a movie closed while it records writes what it was handed first. And
// how the movie file hands what it wrote to the disc early.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "support/ImageTestSupport.h"
#include "support/SpecialFiles.h"

namespace {

constexpr int kWidth = 256, kHeight = 128;
constexpr rlim_t kHeaderBytes = 4 + 36;
constexpr rlim_t kFrameBytes = rlim_t(kWidth) * kHeight;

// Frame k of a test: random pixels, field number 2k.
void makeFrame(CZZimage& frame, int k) {
    std::mt19937 random(uint32_t(77 + k));
    fillGrey(frame, kWidth, kHeight, [&](int, int) { return random(); });
    frame.setFieldNumber(2 * k);
}

std::vector<uint8_t> pixelsOf(const CZZimage* image) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < image->height(); ++y)
        bytes.insert(bytes.end(), image->row(y), image->row(y) + image->rowBytes());
    return bytes;
}

struct Outcome {
    bool started = false;
    int appended = 0; // frames offered until the movie took no more
    std::optional<std::vector<uint8_t>> file;
    int mode = MOVIE_CLOSED, count = 0, oldest = 0, error = 0;
    bool wrapped = false, failed = false;
    std::vector<int> fields; // of the frames read back, oldest first
    std::vector<std::vector<uint8_t>> frames;
};

// Records up to n frames into slots (as the camera would when fromCamera), stops, and reads
// back what the movie then is.
Outcome record(const TempDir& dir, const std::string& name, bool fromCamera, int slots, int n,
               bool continuous, std::optional<rlim_t> limit) {
    Outcome out;
    CZZMovie movie;
    movie.setContinuous(continuous);
    {
        std::optional<ScopedFileSizeLimit> full;
        if (limit) full.emplace(*limit);
        // Made beforehand, so frames come faster than the disc takes them.
        std::vector<CZZimage> frames(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            makeFrame(frames[size_t(k)], k);
        out.started =
            movie.Record(slots, dir.file(name).c_str(), 0, 0, 0, kWidth, kHeight, nullptr, fromCamera);
        for (; out.started && out.appended < n;)
            if (movie.appendFrame(&frames[size_t(out.appended++)], 0, true) == -1) break;
        if (out.started) movie.stopRecording();
    }
    out.file = dir.readBytes(name);
    out.mode = movie.mode();
    out.count = movie.frameCount();
    out.oldest = movie.oldestSlot();
    out.wrapped = movie.wrapped();
    out.error = movie.recordError();
    out.failed = movie.writeFailed();
    for (int i = 0; i < out.count; ++i) {
        out.frames.push_back(pixelsOf(movie.setCurrentFrame(i)));
        out.fields.push_back(movie.frameRecord(i)->fieldnumber);
    }
    return out;
}

} // namespace

TEST(MovieRecording, FramesFromTheCameraMakeTheFileThatFramesWrittenAsTheyComeMake) {
    struct Case {
        const char* name;
        int slots, frames;
        bool continuous;
        std::optional<rlim_t> limit;
        std::vector<int> kept; // the frames read back, oldest first
    };
    const Case cases[] = {
        {"a ring that fills", 3, 5, false, std::nullopt, {0, 1, 2}},
        {"a ring that goes round", 3, 8, true, std::nullopt, {5, 6, 7}},
        {"a ring not yet full", 5, 2, true, std::nullopt, {0, 1}},
        {"many frames", 40, 40, false, std::nullopt, {}},
        {"a disc full after two frames", 8, 6, true, kHeaderBytes + 5 * kFrameBytes / 2, {0, 1}},
        {"a ring handed round a disc full after two frames",
         3,
         8,
         true,
         kHeaderBytes + 5 * kFrameBytes / 2,
         {0, 1}},
        {"a disc full at the first frame", 8, 3, false, kHeaderBytes + 100, {}},
        {"a disc full at the trailer", 4, 4, false, kHeaderBytes + 4 * kFrameBytes + 4, {0, 1, 2, 3}},
        {"no room for the header", 4, 2, false, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TempDir dir;
        const Outcome direct = record(dir, "direct.mve", false, c.slots, c.frames, c.continuous, c.limit);
        const Outcome threaded = record(dir, "camera.mve", true, c.slots, c.frames, c.continuous, c.limit);
        EXPECT_EQ(threaded.started, direct.started);
        EXPECT_EQ(threaded.file.has_value(), direct.file.has_value());
        if (threaded.file && direct.file) EXPECT_TRUE(*threaded.file == *direct.file) << "the files differ";
        EXPECT_EQ(threaded.mode, direct.mode);
        EXPECT_EQ(threaded.count, direct.count);
        EXPECT_EQ(threaded.oldest, direct.oldest);
        EXPECT_EQ(threaded.wrapped, direct.wrapped);
        EXPECT_EQ(threaded.error, direct.error);
        EXPECT_EQ(threaded.failed, direct.failed);
        EXPECT_EQ(threaded.fields, direct.fields);

        std::vector<int> kept = c.kept;
        if (c.name == std::string("many frames"))
            for (int k = 0; k < c.frames; ++k)
                kept.push_back(k);
        ASSERT_EQ(threaded.frames.size(), kept.size());
        CZZimage frame;
        for (size_t i = 0; i < kept.size(); ++i) {
            makeFrame(frame, kept[i]);
            EXPECT_TRUE(threaded.frames[i] == pixelsOf(&frame)) << "frame " << i;
        }
        if (c.limit && c.kept.size() < size_t(c.frames) && threaded.started) {
            EXPECT_EQ(threaded.error, EFBIG);
            // The log is a file too, held to the same limit.
            if (*c.limit > kFrameBytes) EXPECT_TRUE(log.contains("movie frame write failed")) << log.text();
        }
    }
}

TEST(MovieRecording, AMovieClosedWhileItRecordsFromTheCameraWritesWhatItWasHandedFirst) {
    TempDir dir;
    const std::string path = dir.file("closed.mve");
    const int n = 12;
    {
        CZZMovie movie;
        ASSERT_TRUE(movie.Record(50, path.c_str(), 0, 0, 0, kWidth, kHeight, nullptr, true));
        CZZimage frame;
        for (int k = 0; k < n; ++k) {
            makeFrame(frame, k);
            ASSERT_EQ(movie.appendFrame(&frame, 0, true), k + 1);
        }
        EXPECT_EQ(movie.frameCount(), n);
        EXPECT_EQ(movie.currentFrame(), n);
    } // gone without a stop: its writer finishes first
    CZZMovie back;
    ASSERT_TRUE(back.open(path.c_str()));
    ASSERT_EQ(back.frameCount(), n);
    CZZimage frame;
    for (int k = 0; k < n; ++k) {
        makeFrame(frame, k);
        EXPECT_TRUE(pixelsOf(back.setCurrentFrame(k)) == pixelsOf(&frame)) << "frame " << k;
    }
    EXPECT_EQ(back.droppedFrames(), 0);
}

// What a recording's file is asked to write out, in stretches of 10 bytes and a window of 30
// on their way: each stretch handed over once written, the oldest waited for once more than
// the window is on its way, a ring's jump back a stretch of its own, and a system that
// cannot do it asked no more.
TEST(DiscWriteback, HandsStretchesToTheDiscAndWaitsForTheOldestBeyondTheWindow) {
    struct Call {
        uint64_t offset, length;
        bool wait;
        bool operator==(const Call&) const = default;
    };
    struct Write {
        uint64_t offset, length;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        int refusedCall; // the call the system refuses (ENOSYS), -1 none
        std::vector<Call> calls;
    };
    const Case cases[] = {
        {"frames in a row",
         {{0, 4},
          {4, 4},
          {8, 4},
          {12, 4},
          {16, 4},
          {20, 4},
          {24, 4},
          {28, 4},
          {32, 4},
          {36, 4},
          {40, 4},
          {44, 4}},
         -1,
         {{0, 12, false}, {12, 12, false}, {24, 12, false}, {0, 12, true}, {36, 12, false}, {12, 12, true}}},
        {"large frames", {{0, 25}, {25, 25}}, -1, {{0, 25, false}, {25, 25, false}, {0, 25, true}}},
        {"a ring going back to its start",
         {{0, 4}, {4, 4}, {0, 4}, {4, 4}, {8, 4}},
         -1,
         {{0, 8, false}, {0, 12, false}}},
        {"a system without it", {{0, 12}, {12, 12}, {24, 12}}, 0, {{0, 12, false}}},
        {"a wait refused",
         {{0, 16}, {16, 16}, {32, 16}, {48, 16}},
         2,
         {{0, 16, false}, {16, 16, false}, {0, 16, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Call> calls;
        CDiscWriteback writeback(
            [&](uint64_t offset, uint64_t length, bool wait) {
                calls.push_back({offset, length, wait});
                return int(calls.size()) - 1 == c.refusedCall ? ENOSYS : 0;
            },
            10, 30);
        for (const Write& w : c.writes)
            writeback.written(w.offset, w.length);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(writeback.failure(), c.refusedCall >= 0 ? ENOSYS : 0);
    }
}

TEST(DiscWriteback, AMovieFileWritesItsBytesOut) {
    TempDir dir;
    CMovieFile file;
    EXPECT_EQ(file.writeOut(0, 4, false), EBADF);
    ASSERT_TRUE(file.open(dir.file("w.mve"), CMovieFile::createTruncate));
    const std::vector<uint8_t> bytes(1 << 16, 0x5A);
    ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(file.writeOut(0, bytes.size(), false), 0);
    EXPECT_EQ(file.writeOut(0, bytes.size(), true), 0);
    EXPECT_TRUE(file.close());
    EXPECT_EQ(dir.readBytes("w.mve"), bytes);
}
