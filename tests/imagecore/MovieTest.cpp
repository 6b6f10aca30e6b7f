// The movie store: recording rings, the movie file in its three forms, navigation,
// passes, saving and the raw import.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "imagecore/ByteOrder.h"
#include "imagecore/Movie.h"
#include "support/ImageTestSupport.h"
#include "support/ScopedMemoryStatus.h"
#include "support/ScriptedUi.h"
#include "support/SpecialFiles.h"

namespace {

// A grey frame whose every pixel is value, with a distinct first pixel so that frame
// order and stride mistakes both show.
void makeFrame(CZZimage& frame, int width, int height, uint8_t value) {
    fillGrey(frame, width, height, [&](int x, int y) { return (x + y) % 7 == 0 ? value ^ 0x55 : value; });
}

uint8_t valueOf(const CZZimage* image) {
    return image->row(0)[1];
}

// Records n frames of value 10, 20, ... into a movie (memory when path is empty).
std::vector<int> record(CZZMovie& movie, const std::string& path, int slots, int n, bool continuous,
                        int width = 8, int height = 4) {
    movie.setContinuous(continuous);
    EXPECT_TRUE(movie.Record(slots, path.c_str(), 0, 0, 0, width, height, nullptr, false));
    std::vector<int> results;
    CZZimage frame;
    for (int k = 0; k < n; ++k) {
        makeFrame(frame, width, height, uint8_t(10 * (k + 1)));
        frame.setFieldNumber(2 * k);
        results.push_back(movie.appendFrame(&frame, 0, true));
    }
    return results;
}

// A movie file at path of n frames recorded as record does, closed again.
void recordFile(const std::string& path, int slots, int n) {
    CZZMovie source;
    record(source, path, slots, n, false);
    source.stopRecording();
}

std::vector<int> frameValues(CZZMovie& movie) {
    std::vector<int> values;
    for (int i = 0; i < movie.frameCount(); ++i)
        values.push_back(valueOf(movie.setCurrentFrame(i)));
    return values;
}

std::pair<int32_t, int32_t> trailerOf(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    return {getLEi32(&bytes[n - 8]), getLEi32(&bytes[n - 4])};
}

// A movie file of `count` grey 3x2 frames with values 1, 2, ... written by hand.
std::vector<uint8_t> movieBytes(int32_t marker, int count, bool perFrameHeaders, bool trailer) {
    Bytes b;
    b.i32(marker);
    auto header = [&](int k) { b.i32(-2).i32(36).i32(2 * k).i32(0).i32(3).i32(2).i32(0).i32(0).i32(0); };
    if (!perFrameHeaders) header(0);
    for (int k = 0; k < count; ++k) {
        if (perFrameHeaders) header(k);
        for (int p = 0; p < 6; ++p)
            b.u8(uint8_t(k + 1));
    }
    if (trailer) b.i32(count).i32(0);
    return b.b;
}

// Files for every lettered output name of stem.
void takeEveryLetter(const TempDir& dir, const std::string& stem) {
    for (const char* letters : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"})
        for (const char* c = letters; *c; ++c)
            dir.write(stem + *c + ".mve", "x");
}

} // namespace

TEST(Movie, NonContinuousRecordingEndsWhenTheRingIsFull) {
    LogCapture log;
    TempDir dir;
    const std::string path = dir.file("r.mve");
    CZZMovie movie;
    EXPECT_EQ(record(movie, path, 3, 3, false), (std::vector<int>{1, 2, -1}));
    movie.stopRecording();
    EXPECT_EQ(movie.mode(), MOVIE_FILE);
    EXPECT_EQ(trailerOf(*dir.readBytes("r.mve")), std::make_pair(3, 0));
    EXPECT_EQ(frameValues(movie), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(movie.frameRecord(1)->fieldnumber, 2);
    EXPECT_TRUE(log.contains("count=3,oldest=0\n"));
}

TEST(Movie, ContinuousRecordingKeepsTheNewestFramesOldestFirst) {
    LogCapture log;
    TempDir dir;
    const std::string path = dir.file("c.mve");
    {
        CZZMovie movie;
        record(movie, path, 3, 5, true);
        movie.stopRecording();
        EXPECT_TRUE(movie.wrapped());
        EXPECT_TRUE(log.contains("was filled imagecount=3"));
    }
    EXPECT_EQ(trailerOf(*dir.readBytes("c.mve")), std::make_pair(3, 2));
    CZZMovie reopened;
    ASSERT_TRUE(reopened.open(path.c_str()));
    EXPECT_EQ(frameValues(reopened), (std::vector<int>{30, 40, 50}));
}

TEST(Movie, AnUnwrappedRecordingKeepsItsOldestSlotAsWritten) {
    // Two frames into three slots: the trailer says count 2, oldest slot 2 (the slot
    // written next). Reading it back, that is not wrapped, and the value stays as read.
    TempDir dir;
    const std::string path = dir.file("u.mve");
    {
        CZZMovie movie;
        record(movie, path, 3, 2, true);
        movie.stopRecording();
    }
    EXPECT_EQ(trailerOf(*dir.readBytes("u.mve")), std::make_pair(2, 2));
    CZZMovie reopened;
    ASSERT_TRUE(reopened.open(path.c_str()));
    EXPECT_FALSE(reopened.wrapped());
    EXPECT_EQ(reopened.oldestSlot(), 2);
    EXPECT_EQ(frameValues(reopened), (std::vector<int>{10, 20}));
}

TEST(Movie, MemoryRecordingUsesTheSameRing) {
    CZZMovie movie;
    record(movie, "", 3, 5, true);
    movie.stopRecording();
    EXPECT_EQ(movie.mode(), MOVIE_MEMORY);
    EXPECT_TRUE(movie.modified());
    EXPECT_EQ(frameValues(movie), (std::vector<int>{30, 40, 50}));
    // Frames in memory are views: moving re-points, the pixels stay in their slots.
    CZZimage copy;
    EXPECT_EQ(movie.getFrame(2, &copy), 2);
    EXPECT_EQ(valueOf(&copy), 50);
    EXPECT_EQ(copy.fieldNumber(), 8);
}

TEST(Movie, RecordingRefusesAnEmptySizeAndCutsTheWidthToFour) {
    LogCapture log;
    CZZMovie movie;
    EXPECT_FALSE(movie.Record(3, "", 0, 0, 0, 0, 4, nullptr, false));
    EXPECT_TRUE(log.contains("negative size!w=0,h=4\n"));
    EXPECT_TRUE(movie.Record(3, "", 0, 0, 0, 10, 4, nullptr, false));
    EXPECT_EQ(movie.currentImage()->width(), 8);
}

TEST(Movie, OutOfRangeIndicesReadFrameZero) {
    CZZMovie movie;
    record(movie, "", 4, 4, false);
    movie.stopRecording();
    CZZimage image;
    for (int i : {-5, 4}) {
        EXPECT_EQ(movie.getFrame(i, &image), 0) << i;
        EXPECT_EQ(valueOf(&image), 10) << i;
    }
    movie.goToFrame(3);
    EXPECT_EQ(movie.nextFrame(-1), 0); // from the last frame
    movie.goToFrame(1);
    EXPECT_EQ(movie.nextFrame(2), 0); // the next frame is the stop
    EXPECT_EQ(movie.nextFrame(3), 1);
}

TEST(Movie, FileFormsAreReadByTheirMarker) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"count marker, frames with headers", movieBytes(3, 3, true, false)},
        {"older marker, frames with headers and trailer", movieBytes(-1, 3, true, true)},
        {"current marker", movieBytes(kMovieMarker, 3, false, true)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("f.mve", c.bytes);
        CZZMovie movie;
        ASSERT_TRUE(movie.open(path.c_str())) << c.name;
        EXPECT_EQ(movie.frameCount(), 3) << c.name;
        CZZimage* image = movie.setCurrentFrame(2);
        EXPECT_EQ(image->width(), 3) << c.name;
        EXPECT_EQ(image->height(), 2) << c.name;
        EXPECT_EQ(image->row(1)[2], 3) << c.name;
        EXPECT_EQ(image->fieldNumber(), 4) << c.name;
    }
}

TEST(Movie, DamagedFilesOpenWhatTheyHoldOrNothing) {
    LogCapture log;
    TempDir dir;
    // A recording cut off by a crash: frames but no trailer. The last 8 pixel bytes
    // would read as a count of 0x03030303.
    std::vector<uint8_t> cut = movieBytes(kMovieMarker, 3, false, false);
    CZZMovie movie;
    ASSERT_TRUE(movie.open(dir.write("cut.mve", cut).c_str()));
    EXPECT_EQ(movie.frameCount(), 3);
    EXPECT_EQ(valueOf(movie.setCurrentFrame(2)), 3);
    EXPECT_TRUE(log.contains("does not fit the file"));

    // A count marker claiming more frames than the file holds.
    std::vector<uint8_t> claim = movieBytes(1000, 2, true, false);
    ASSERT_TRUE(movie.open(dir.write("claim.mve", claim).c_str()));
    EXPECT_EQ(movie.frameCount(), 2);

    for (const std::vector<uint8_t>& junk :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0xE9, 0xFF, 0xFF, 0xFF},
          movieBytes(kMovieMarker, 0, false, true)}) {
        EXPECT_FALSE(movie.open(dir.write("junk.mve", junk).c_str()));
        EXPECT_EQ(movie.mode(), MOVIE_CLOSED);
    }
    EXPECT_FALSE(movie.open(dir.file("missing.mve").c_str()));
}

TEST(Movie, GreyFramesOfWidth130KeepTheirPlaces) {
    // 130 is not a multiple of 4: memory rows are padded, file rows are not.
    TempDir dir;
    CZZMovie movie;
    record(movie, "", 4, 4, false);
    movie.stopRecording();
    ASSERT_TRUE(movie.create(4, 130, 3));
    ASSERT_EQ(movie.mode(), MOVIE_MEMORY);
    for (int i = 0; i < 4; ++i) {
        CZZimage* frame = movie.setCurrentFrame(i);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 130; ++x)
                frame->row(y)[x] = uint8_t(i * 50 + x + y);
    }
    const std::string path = dir.file("w.mve");
    ASSERT_TRUE(movie.save(path.c_str(), 0, -1));
    CZZMovie reopened;
    ASSERT_TRUE(reopened.open(path.c_str()));
    ASSERT_EQ(reopened.frameCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CZZimage* frame = reopened.setCurrentFrame(i);
        ASSERT_EQ(frame->width(), 130);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 130; ++x)
                ASSERT_EQ(frame->row(y)[x], uint8_t(i * 50 + x + y)) << i << "," << x << "," << y;
    }
}

TEST(Movie, DosaveWritesExactlyTheRange) {
    TempDir dir;
    CZZMovie movie;
    record(movie, "", 6, 6, false);
    movie.stopRecording();
    const std::string path = dir.file("part.mve");
    ASSERT_TRUE(movie.dosave(path.c_str(), 2, 5));
    EXPECT_EQ(movie.path(), path);
    EXPECT_TRUE(movie.derived());
    EXPECT_EQ(frameValues(movie), (std::vector<int>{30, 40, 50}));
    EXPECT_EQ(movie.frameRecord(0)->fieldnumber, 4);
    EXPECT_EQ(trailerOf(*dir.readBytes("part.mve")), std::make_pair(3, 0));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"part.mve"}); // no temporary left beside it
}

TEST(Movie, AShorterMovieOverALongerOneLeavesNoOldTail) {
    TempDir dir;
    const std::string path = dir.file("out.mve");
    CZZMovie movie;
    record(movie, "", 6, 6, false);
    movie.stopRecording();
    ASSERT_TRUE(movie.dosave(path.c_str(), 0, 6));
    const size_t longer = dir.readBytes("out.mve")->size();
    CZZMovie other;
    record(other, "", 2, 2, false);
    other.stopRecording();
    ASSERT_TRUE(other.dosave(path.c_str(), 0, 2));
    const std::vector<uint8_t> bytes = *dir.readBytes("out.mve");
    EXPECT_EQ(bytes.size(), 40 + 2 * 32 + 8u);
    EXPECT_LT(bytes.size(), longer);
    EXPECT_EQ(trailerOf(bytes), std::make_pair(2, 0));
}

TEST(Movie, PassOutputsTakeTheFirstFreeLetter) {
    TempDir dir;
    const std::string path = dir.file("a.mve");
    recordFile(path, 3, 2);
    dir.write("aA.mve", "taken");
    CZZMovie movie;
    ASSERT_TRUE(movie.open(path.c_str()));
    movie.firstFrame();
    ASSERT_TRUE(movie.openprocessing(false, nullptr));
    movie.nextFrame(-1);
    movie.firstFrame();
    movie.closeprocessing();
    EXPECT_EQ(movie.path(), dir.file("aB.mve"));
    EXPECT_EQ(*dir.read("aA.mve"), "taken");
    EXPECT_TRUE(dir.exists("a.mve"));
    EXPECT_EQ(movie.frameCount(), 2);
}

// Two passes over one movie running at once (two windows, or two programs on a shared
// folder): the first output is not on disc until its pass ends, yet the second takes
// another letter, so neither output replaces the other.
TEST(Movie, PassesRunningAtOnceTakeLettersOfTheirOwn) {
    TempDir dir;
    const std::string path = dir.file("a.mve");
    recordFile(path, 3, 3);
    CZZMovie first, second;
    for (CZZMovie* movie : {&first, &second}) {
        ASSERT_TRUE(movie->open(path.c_str()));
        movie->firstFrame();
        ASSERT_TRUE(movie->openprocessing(true, nullptr));
    }
    for (auto [movie, value] : {std::pair{&first, 100}, std::pair{&second, 200}}) {
        for (int i = 0; i < 3; ++i) {
            movie->goToFrame(i);
            movie->currentImage()->row(0)[1] = uint8_t(value + i);
        }
        movie->firstFrame(); // leaving the last frame writes it
    }
    first.closeprocessing();
    second.closeprocessing();
    EXPECT_EQ(first.path(), dir.file("aA.mve"));
    EXPECT_EQ(second.path(), dir.file("aB.mve"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.mve", "aA.mve", "aB.mve"}));
    for (auto [name, values] : {std::pair{"aA.mve", std::vector<int>{100, 101, 102}},
                                std::pair{"aB.mve", std::vector<int>{200, 201, 202}}}) {
        CZZMovie back;
        ASSERT_TRUE(back.open(dir.file(name).c_str())) << name;
        EXPECT_EQ(frameValues(back), values) << name;
    }
}

TEST(Movie, NoFreeLetterFailsInsteadOfOverwriting) {
    LogCapture log;
    ScriptedUi script;
    ScopedUi scoped(script);
    TempDir dir;
    const std::string path = dir.file("a.mve");
    recordFile(path, 2, 2);
    takeEveryLetter(dir, "a");
    CZZMovie movie;
    ASSERT_TRUE(movie.open(path.c_str()));
    EXPECT_FALSE(movie.openprocessing(false, nullptr));
    EXPECT_EQ(script.lastMessage(), "Could not open processing output file.");
    EXPECT_EQ(*dir.read("az.mve"), "x");
    EXPECT_EQ(movie.path(), path);
}

TEST(Movie, SaveCopiesRenamesOrRefuses) {
    LogCapture log;
    TempDir dir;
    const std::string path = dir.file("m.mve");
    recordFile(path, 3, 3);
    CZZMovie movie;
    ASSERT_TRUE(movie.open(path.c_str()));
    movie.goToFrame(1);
    EXPECT_FALSE(movie.save(path.c_str(), 0, -1)); // its own path

    // Opened by name: the whole movie is copied, the original stays.
    const std::string copy = dir.file("copy.mve");
    ASSERT_TRUE(movie.save(copy.c_str(), 0, -1));
    EXPECT_TRUE(log.contains("czzmovie::save copy"));
    EXPECT_TRUE(dir.exists("m.mve"));
    EXPECT_EQ(movie.path(), copy);
    EXPECT_EQ(movie.currentFrame(), 1);

    // A pass output is moved by a rename.
    movie.firstFrame();
    ASSERT_TRUE(movie.openprocessing(false, nullptr));
    movie.nextFrame(-1);
    movie.nextFrame(-1);
    movie.firstFrame();
    movie.closeprocessing();
    const std::string output = movie.path();
    EXPECT_EQ(output, dir.file("copyA.mve"));
    ASSERT_TRUE(movie.save(dir.file("final.mve").c_str(), 0, -1));
    EXPECT_TRUE(log.contains("czzmovie::save rename"));
    EXPECT_FALSE(dir.exists("copyA.mve"));
    EXPECT_EQ(frameValues(movie), (std::vector<int>{10, 20, 30}));
}

TEST(Movie, APassInPlaceRewritesItsOwnOutput) {
    TempDir dir;
    CZZMovie movie;
    record(movie, "", 3, 3, false);
    movie.stopRecording();
    ASSERT_TRUE(movie.dosave(dir.file("d.mve").c_str(), 0, 3));
    ASSERT_TRUE(movie.derived());
    movie.firstFrame();
    ASSERT_TRUE(movie.openprocessing(true, nullptr));
    for (int i = 0; i < 3; ++i) {
        movie.goToFrame(i);
        movie.currentImage()->row(0)[1] = uint8_t(100 + i);
    }
    movie.firstFrame(); // leaving the last frame writes it
    movie.closeprocessing();
    EXPECT_EQ(movie.path(), dir.file("d.mve"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"d.mve"}));
    EXPECT_EQ(frameValues(movie), (std::vector<int>{100, 101, 102}));
}

TEST(Movie, RawImportMakesFramesFromSixteenBitSamples) {
    TempDir dir;
    Bytes raw;
    for (int k = 0; k < 12; ++k)
        raw.u16(k == 4 ? 400 : uint16_t(4 * k));
    const std::string path = dir.write("r.raw", raw.b);
    CZZMovie movie;
    ASSERT_TRUE(movie.importRaw(path.c_str(), 2, 2, 0));
    EXPECT_EQ(movie.frameCount(), 3);
    EXPECT_TRUE(movie.modified());
    CZZimage* frame = movie.setCurrentFrame(1);
    EXPECT_EQ(frame->row(0)[0], 100);
    EXPECT_EQ(frame->row(1)[1], 7);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(movie.frameRecord(k)->fieldnumber, k);
        EXPECT_EQ(movie.setCurrentFrame(k)->originX(), 0);
    }
}

TEST(Movie, RawImportWritesEveryByteOfItsFramesPaddingIncluded) {
    // The import does not clear its memory first, so what the heap hands back from a
    // movie before (0xEE everywhere here) must not show through the rows' padding.
    TempDir dir;
    Bytes raw;
    for (int k = 0; k < 3 * 2 * 4; ++k)
        raw.u16(uint16_t(4 * (k + 1)));
    const std::string path = dir.write("r.raw", raw.b);
    CZZMovie movie;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(movie.importRaw(path.c_str(), 3, 2, 0));
        ASSERT_EQ(movie.frameCount(), 4);
        for (int k = 0; k < 4; ++k) {
            CZZimage* f = movie.setCurrentFrame(k);
            ASSERT_EQ(f->stride(), 4);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(f->row(y)[x], x < 3 ? k * 6 + y * 3 + x + 1 : 0) << k << " " << x << "," << y;
            for (int y = 0; y < 2; ++y)
                std::fill_n(f->row(y), 4, uint8_t(0xEE));
        }
    }
    // Frames a memory movie gains are black.
    ASSERT_EQ(movie.mode(), MOVIE_MEMORY);
    ASSERT_TRUE(movie.create(9, 3, 2));
    for (int k = 4; k < 9; ++k)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(movie.setCurrentFrame(k)->row(y)[x], 0) << k;
}

TEST(Movie, LargeRawImportReadsItsBandsOfFramesIntoTheirOwnPlaces) {
    // Above 64 MB the frames are read in bands side by side: an odd count of frames whose
    // rows are padded, every frame telling its number, read whole and short of the end.
    constexpr int w = 643, h = 512, held = 103;
    const auto sample = [](int k, int y, int x) { return uint8_t((k * 7 + y * 3 + x) & 255); };
    TempDir dir;
    std::vector<uint16_t> samples(size_t(w) * h * held);
    for (int k = 0; k < held; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                samples[(size_t(k) * h + size_t(y)) * w + size_t(x)] = uint16_t(sample(k, y, x) * 4);
    const std::string path = dir.file("large.raw");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(samples.data(), 2, samples.size(), f), samples.size());
        std::fclose(f);
    }
    for (const int asked : {0, 101}) {
        CZZMovie movie;
        ASSERT_TRUE(movie.importRaw(path.c_str(), w, h, asked));
        ASSERT_EQ(movie.frameCount(), asked == 0 ? held : asked);
        for (int k = 0; k < movie.frameCount(); ++k) {
            const CZZimage* f = movie.setCurrentFrame(k);
            for (const int y : {0, h / 2, h - 1}) {
                for (const int x : {0, 1, w / 2, w - 1})
                    ASSERT_EQ(f->row(y)[x], sample(k, y, x)) << "frame " << k << " at " << x << "," << y;
                for (int x = w; x < f->stride(); ++x)
                    ASSERT_EQ(f->row(y)[x], 0) << "padding of frame " << k;
            }
        }
    }
}

TEST(Movie, RawImportRefusesSizesTheFileCannotHold) {
    LogCapture log;
    TempDir dir;
    const std::string path = dir.write("r.raw", std::string(24, '\0'));
    CZZMovie movie;
    struct Case {
        int w, h, n;
    };
    for (const Case c :
         {Case{0, 2, 0}, Case{2, -1, 0}, Case{2, 2, 4}, Case{100, 100, 0}, Case{2, 2, 1 << 30}}) {
        EXPECT_FALSE(movie.importRaw(path.c_str(), c.w, c.h, c.n)) << c.w << "x" << c.h << " n=" << c.n;
        EXPECT_EQ(movie.frameCount(), 0);
    }
    EXPECT_FALSE(movie.importRaw(dir.file("none.raw").c_str(), 2, 2, 0));
}

// While it lives, the next file this process opens is the last it may have open.
class OneMoreFileHandle {
public:
    OneMoreFileHandle() {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest);
        const rlimit one{rlim_t(lowest + 1), m_old.rlim_max};
        m_set = lowest >= 0 && ::setrlimit(RLIMIT_NOFILE, &one) == 0;
    }
    ~OneMoreFileHandle() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    OneMoreFileHandle(const OneMoreFileHandle&) = delete;
    OneMoreFileHandle& operator=(const OneMoreFileHandle&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

TEST(Movie, RawImportWhoseBandsCannotBeReadLeavesNoMovie) {
    // Above 64 MB the bands beside the first read through handles of their own, on one core as
    // on many; when those cannot be opened the frames are half read and must not become a movie.
    TempDir dir;
    constexpr int w = 1024, h = 64, frames = 520; // 68 MB of samples, a hole on the disc
    const std::string path = dir.file("bands.raw");
    ASSERT_TRUE(makeSparseFile(path, {}, 2LL * w * h * frames));
    // The file reads whole while the handles are there. (Read first: the undefined-behaviour
    // checker needs a pipe of its own to look at a type it has not met yet, and gets none
    // under the limit below.)
    {
        CZZMovie whole;
        ASSERT_TRUE(whole.importRaw(path.c_str(), w, h, 0));
        EXPECT_EQ(whole.frameCount(), frames);
    }
    CZZMovie movie;
    {
        // Memory figures of the test's own: without a handle the system's cannot be read, and
        // the import would end there, before any band. (The log cannot open its file
        // meanwhile either.)
        ScopedMemoryStatus memory(memoryOf(uint64_t(16) << 30, uint64_t(8) << 30));
        OneMoreFileHandle limit;
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(movie.importRaw(path.c_str(), w, h, 0));
    }
    EXPECT_EQ(movie.importFailure(), "its frames could not be read");
    EXPECT_EQ(movie.mode(), MOVIE_CLOSED);
    EXPECT_EQ(movie.slotCount(), 0);
    EXPECT_EQ(movie.frameCount(), 0);
    EXPECT_FALSE(movie.modified());
    // Once the handles are back, the same movie reads it whole.
    ASSERT_TRUE(movie.importRaw(path.c_str(), w, h, 0));
    EXPECT_EQ(movie.frameCount(), frames);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(Movie, RawImportOfFramesWithoutRoomForTheirRecordsFails) {
    // Tiny frames: twenty million of them need 80 MB of pixels but 320 MB of records, more
    // than the process may have. The frames' memory alone must not make a movie.
    TempDir dir;
    constexpr long long frames = 20000000;
    const std::string path = dir.file("tiny.raw");
    ASSERT_TRUE(makeSparseFile(path, {}, 2LL * 4 * frames));
    EXPECT_TRUE(runsWithinMemory(256LL << 20, [&] {
        CZZMovie movie;
        return !movie.importRaw(path.c_str(), 4, 1, 0) && movie.mode() == MOVIE_CLOSED &&
               movie.slotCount() == 0 && movie.frameCount() == 0;
    }));
}
#endif

TEST(Movie, RecordTableKeepsLeadingEntriesAndFillsNewOnesWithMinusOne) {
    LogCapture log;
    CZZMovie movie;
    ASSERT_TRUE(movie.createhdrs(2));
    movie.Record(2, "", 0, 0, 0, 4, 2, nullptr, false);
    *movie.frameRecord(1) = {7, 0, 3, 4};
    ASSERT_TRUE(movie.createhdrs(5));
    EXPECT_EQ(movie.frameRecord(1)->originx, 3);
    EXPECT_FALSE(movie.createhdrs(0));
    EXPECT_TRUE(log.contains("bad createhdrs\n"));
}

TEST(Movie, RecordedFileHoldsHeaderFramesAndTrailer) {
    TempDir dir;
    const std::string path = dir.file("g.mve");
    {
        CZZMovie movie;
        movie.Record(2, path.c_str(), 0, 0, 0, 4, 2, nullptr, false);
        CZZimage frame;
        for (int k = 0; k < 2; ++k) {
            fillGrey(frame, 4, 2, [&](int x, int y) { return 8 * k + 4 * y + x; });
            frame.setOrigin(3 - k, 0);
            frame.setframeoriginy(5);
            frame.setFieldNumber(10 + k);
            movie.appendFrame(&frame, 0, true);
        }
        movie.stopRecording();
        EXPECT_EQ(movie.rate(), kNoCameraFps);
    }
    const std::vector<uint8_t> bytes = *dir.readBytes("g.mve");
    ASSERT_EQ(bytes.size(), 4 + 36 + 2 * 8 + 8u);
    EXPECT_EQ(getLEi32(&bytes[0]), kMovieMarker);
    EXPECT_EQ(getLEi32(&bytes[4]), -2); // the 36-byte header form
    EXPECT_EQ(getLEi32(&bytes[20]), 4); // width
    EXPECT_EQ(getLEi32(&bytes[24]), 2); // stored rows
    EXPECT_EQ(getLEi32(&bytes[36]), 0); // grey
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[40 + i], i) << i;
    EXPECT_EQ(trailerOf(bytes), std::make_pair(2, 0));

    // Records written while recording are not stored in the file: a reopened file
    // numbers its frames by slot, with no offset.
    CZZMovie reopened;
    ASSERT_TRUE(reopened.open(path.c_str()));
    CZZimage* frame = reopened.setCurrentFrame(1);
    EXPECT_EQ(frame->fieldNumber(), 2);
    EXPECT_EQ(frame->originX(), 0);
}

TEST(Movie, RecordsCarryOffsetsIntoEveryRead) {
    CZZMovie movie;
    record(movie, "", 3, 3, false);
    movie.stopRecording();
    *movie.frameRecord(1) = {42, 0, -4, 6};
    CZZimage* current = movie.setCurrentFrame(1);
    EXPECT_EQ(current->originX(), -4);
    EXPECT_EQ(current->frameoriginy(), 6);
    EXPECT_EQ(current->fieldNumber(), 42);
    CZZimage copy;
    movie.getFrame(1, &copy);
    EXPECT_EQ(copy.originX(), -4);
    EXPECT_EQ(copy.frameoriginy(), 6);
    EXPECT_EQ(movie.elapsedFields(), 42);
}

TEST(Movie, ElapsedFieldsOfExtremeFieldNumbersSaturate) {
    // Field numbers come from the file; their difference must not overflow.
    TempDir dir;
    Bytes b;
    b.i32(2);
    for (int32_t field : {INT32_MIN, INT32_MAX}) {
        b.i32(-2).i32(36).i32(field).i32(0).i32(1).i32(1).i32(0).i32(0).i32(0);
        b.u8(9);
    }
    CZZMovie movie;
    ASSERT_TRUE(movie.open(dir.write("f.mve", b.b).c_str()));
    movie.goToFrame(1);
    EXPECT_EQ(movie.elapsedFields(), INT32_MAX);
}

TEST(Movie, AFailedFrameWriteStopsTheRecording) {
    // A file-size limit stands in for a full disk.
    LogCapture log;
    TempDir dir;
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 3 << 20;
    setrlimit(RLIMIT_FSIZE, &small);
    CZZMovie movie;
    movie.setContinuous(true);
    ASSERT_TRUE(movie.Record(8, dir.file("full.mve").c_str(), 0, 0, 0, 2048, 1024, nullptr, false));
    CZZimage frame;
    makeFrame(frame, 2048, 1024, 50);
    EXPECT_EQ(movie.appendFrame(&frame, 0, true), 1);
    EXPECT_EQ(movie.appendFrame(&frame, 0, true), -1);
    EXPECT_TRUE(movie.writeFailed());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(log.contains("movie frame write failed"));
}

TEST(Movie, ASaveThatCannotReachItsPathFailsAndKeepsTheMovie) {
    LogCapture log;
    ScriptedUi script;
    ScopedUi scoped(script);
    TempDir dir;
    CZZMovie movie;
    record(movie, "", 3, 3, false);
    movie.stopRecording();
    dir.write("taken.mve/x", "");
    // The target is a folder: the output is written but cannot be moved there.
    EXPECT_FALSE(movie.save(dir.file("taken.mve").c_str(), 0, -1));
    EXPECT_EQ(movie.mode(), MOVIE_MEMORY);
    EXPECT_TRUE(movie.modified());
    EXPECT_EQ(frameValues(movie), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(script.lastMessage(), "Could not open processing output file.");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"taken.mve"}));
}

TEST(Movie, APassNeverWritesOverTheFileAMemoryMovieCameFrom) {
    TempDir dir;
    Bytes raw;
    for (int k = 0; k < 8; ++k)
        raw.u16(uint16_t(4 * k));
    const std::string path = dir.write("cam.raw", raw.b);
    dir.write("cam.mve", "precious");
    CZZMovie movie;
    ASSERT_TRUE(movie.importRaw(path.c_str(), 2, 2, 0));
    movie.firstFrame();
    ASSERT_TRUE(movie.openprocessing(true, nullptr));
    movie.nextFrame(-1);
    movie.firstFrame();
    movie.closeprocessing();
    EXPECT_EQ(*dir.read("cam.mve"), "precious");
    EXPECT_EQ(raw.b, *dir.readBytes("cam.raw"));
    EXPECT_EQ(movie.path(), dir.file("camA.mve"));
    EXPECT_EQ(movie.frameCount(), 2);
}

TEST(Movie, AnAbandonedCompressedPassDoesNotBecomeALaterOutput) {
    LogCapture log;
    TempDir dir;
    const std::string path = dir.file("m.mve");
    recordFile(path, 2, 2);
    CZZMovie movie;
    ASSERT_TRUE(movie.open(path.c_str()));
    // The switch is read as each pass starts: the second one writes a movie file.
    bool compressed = true;
    movie.setCompressedOutput(&compressed);
    const bool opened = movie.openprocessing(false, nullptr);
    compressed = false;
    ASSERT_TRUE(opened);
    ASSERT_TRUE(movie.open(path.c_str())); // the pass is abandoned
    movie.firstFrame();
    ASSERT_TRUE(movie.openprocessing(false, nullptr));
    movie.nextFrame(-1);
    movie.firstFrame();
    movie.closeprocessing();
    EXPECT_TRUE(movie.passSucceeded());
    EXPECT_EQ(movie.path(), dir.file("mA.mve"));
    EXPECT_FALSE(dir.exists("mA.avi"));
    EXPECT_EQ(movie.frameCount(), 2);
}

TEST(Movie, ADerivedFileIsRewrittenInPlaceEvenWhenEveryLetterIsTaken) {
    TempDir dir;
    CZZMovie movie;
    record(movie, "", 2, 2, false);
    movie.stopRecording();
    ASSERT_TRUE(movie.dosave(dir.file("d.mve").c_str(), 0, 2));
    takeEveryLetter(dir, "d");
    movie.firstFrame();
    EXPECT_TRUE(movie.openprocessing(true, nullptr));
    movie.closeprocessing();
    EXPECT_EQ(movie.path(), dir.file("d.mve"));
}

TEST(Movie, ANewRecordingForgetsTheFieldsOfTheMovieBefore) {
    TempDir dir;
    Bytes field;
    field.i32(kMovieMarker).i32(-2).i32(36).i32(2).i32(1).i32(4).i32(1).i32(0).i32(0).i32(0);
    field.raw({1, 2, 3, 4}).i32(1).i32(0);
    CZZMovie movie;
    ASSERT_TRUE(movie.open(dir.write("field.mve", field.b).c_str()));
    ASSERT_EQ(movie.currentImage()->interlace(), 1);
    record(movie, dir.file("full.mve"), 2, 2, false, 4, 2);
    movie.stopRecording();
    const std::vector<uint8_t> bytes = *dir.readBytes("full.mve");
    EXPECT_EQ(getLEi32(&bytes[16]), 0); // interlace
    EXPECT_EQ(movie.setCurrentFrame(1)->frameheight(), 2);
}

TEST(Movie, AFrameOfAnotherColourModeStopsTheRecording) {
    LogCapture log;
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(3, "", 0, 0, 0, 4, 2, nullptr, false));
    CZZimage colour(4, 2, 0, 0, ZZ_RGB);
    EXPECT_EQ(movie.appendFrame(&colour, 0, true), -1);
    EXPECT_TRUE(log.contains("movie frame does not fit the recording"));
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(Movie, MemoryThatCannotBeHadLeavesTheStoreAsItWas) {
    LogCapture log;
    CZZMovie movie;
    record(movie, "", 3, 3, false);
    movie.stopRecording();
    movie.goToFrame(1);
    EXPECT_EQ(movie.createImages(1 << 30, 4096, 4096, ZZ_GREY), 0);
    EXPECT_TRUE(log.contains("failed to realloc"));
    EXPECT_EQ(movie.slotCount(), 3);
    EXPECT_EQ(valueOf(movie.currentImage()), 20);
    EXPECT_EQ(movie.currentImage()->width(), 8);
    EXPECT_EQ(frameValues(movie), (std::vector<int>{10, 20, 30}));
    // A recording that cannot have its ring says so.
    EXPECT_FALSE(movie.Record(1 << 30, "", 0, 0, 0, 4096, 4096, nullptr, false));
}
#endif
