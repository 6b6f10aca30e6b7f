// Movies and AVI files: export of a frame range (canvas, offsets, step, compressor choice,
// report texts), AVI files opened as movies, and recordings written through H.264.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AviTestSupport.h"
#include "imagecore/AviCompressorData.h"
#include "imagecore/Movie.h"
#include "support/ScriptedUi.h"
#include "support/SpecialFiles.h"

namespace {

// Raw 16-bit samples that the raw import turns into exactly these grey frames.
std::string rawFrames(const TempDir& dir, int width, int height, int count) {
    // Two bytes per pixel, frames one after another, rows top to bottom, matching the width,
    // height and count handed to importRaw.
    std::vector<uint8_t> bytes;
    CZZimage frame;
    for (int i = 0; i < count; ++i) {
        barFrame(frame, width, height, i);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The 8-bit grey value is shifted up two bits and stored low byte first: a value
                // of 200 becomes 800, written as the bytes 0x20 then 0x03.
                const int sample = frame.row(y)[x] << 2;
                bytes.push_back(uint8_t(sample));
                bytes.push_back(uint8_t(sample >> 8));
            }
    }
    // The file's path comes back from dir.write, and importFrames passes it straight on to
    // importRaw.
    return dir.write("frames.raw", bytes);
}

// The codec of the file's first stream, or none.
AVCodecID codecOf(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    // A file libavformat cannot open gives AV_CODEC_ID_NONE, so the caller's comparison with a
    // real codec fails instead of touching a null context.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return AV_CODEC_ID_NONE;
    // Only stream 0 is looked at, and its codec id comes from the container's stream parameters; a
    // file with no streams also gives NONE.
    const AVCodecID id = fmt->nb_streams > 0 ? fmt->streams[0]->codecpar->codec_id : AV_CODEC_ID_NONE;
    // The context is closed before returning, so the file is no longer held open when a test
    // reopens it.
    avformat_close_input(&fmt);
    return id;
}

// Each test gets a fresh temporary folder, the scripted UI installed for its whole run, the movie
// it builds, and a second movie, back, that opens the exported file.
class MovieAvi : public ::testing::Test {
protected:
    // A memory movie of count bar frames.
    void importFrames(int width, int height, int count) {
        // An ASSERT in a helper ends only the helper, so a failed import still lets the calling
        // test run on.
        ASSERT_TRUE(movie.importRaw(rawFrames(dir, width, height, count).c_str(), width, height, count));
    }
    // The exported file opened as a second movie.
    void openExport(const std::string& path) { ASSERT_TRUE(back.open(path.c_str())); }

    TempDir dir;
    ScriptedUi user;
    // Declared after user, so it is built after user and destroyed before it, and the UI it
    // installs never outlives the script it refers to.
    ScopedUi scoped{user};
    CZZMovie movie;
    CZZMovie back;
};

TEST_F(MovieAvi, AnExportedGreyMovieReadsBackFrameForFrame) {
    importFrames(136, 102, 5);
    const std::string path = dir.file("out.avi");
    std::string report;
    // Rate 25, step 1, frames 0 to -1, which here means the whole movie; false skips the
    // compressor dialog, and the save writes uncompressed.
    ASSERT_TRUE(movie.saveAVI(path.c_str(), &report, 25, 1, 0, -1, false));
    // The report holds both stages, "not compressing" and then "ok", with no separator between
    // them.
    EXPECT_EQ(report, "saveAVI::not compressing.ok");
    openExport(path);
    EXPECT_EQ(back.mode(), MOVIE_AVI);
    EXPECT_EQ(back.frameCount(), 5);
    EXPECT_EQ(back.rateNumerator(), 25);
    EXPECT_EQ(back.rateDenominator(), 1);
    // The frames are read out of order, so a read-back that only works when decoding runs in
    // sequence would fail here.
    for (int i : {0, 3, 4, 1}) {
        CZZimage want, got;
        movie.getFrame(i, &want);
        back.getFrame(i, &got);
        EXPECT_EQ(rowsOf(got), rowsOf(want)) << "frame " << i;
        // Read-back frames carry field number 2 * i, two fields per frame.
        EXPECT_EQ(got.fieldNumber(), 2 * i);
        // goToFrame returns the frame it reached, and currentImage must then show the same pixels
        // that getFrame gave.
        EXPECT_EQ(back.goToFrame(i), i);
        EXPECT_EQ(rowsOf(*back.currentImage()), rowsOf(want)) << "frame " << i;
    }
}

TEST_F(MovieAvi, OffsetFramesLandOnAPaddedCanvasThatKeepsEarlierFrames) {
    importFrames(130, 101, 2);
    // Offset (2, 1) applies to frames 1 up to but not including 2, that is to frame 1 alone.
    movie.setOffsets(2, 1, 1, 2);
    const std::string path = dir.file("canvas.avi");
    std::string report;
    // The export runs from frame 0 to 2 at rate 10 and step 1.
    ASSERT_TRUE(movie.saveAVI(path.c_str(), &report, 10, 1, 0, 2, false));
    openExport(path);
    ASSERT_EQ(back.frameCount(), 2);
    CZZimage first, second, want0, want1;
    back.getFrame(0, &first);
    back.getFrame(1, &second);
    // The test expects 136 columns, although the offset frames reach only to column 132; every
    // column they do not cover stays 0.
    EXPECT_EQ(first.width(), 136);
    EXPECT_EQ(first.height(), 102);
    barFrame(want0, 130, 101, 0);
    barFrame(want1, 130, 101, 1);
    for (int y = 0; y < 102; ++y)
        for (int x = 0; x < 136; ++x) {
            // Frame 0 lies at the canvas origin; outside its 130 x 101 pixels the canvas is 0.
            const int at0 = x < 130 && y < 101 ? want0.row(y)[x] : 0;
            ASSERT_EQ(first.row(y)[x], at0) << x << "," << y;
            // Frame 1 sits at (2, 1); where it does not reach, frame 0 shows through.
            const bool on1 = x >= 2 && x < 132 && y >= 1;
            // For y from 1 to 101, the frame row is y - 1, running from 0 to 100, which covers all
            // 101 rows of frame 1.
            ASSERT_EQ(second.row(y)[x], on1 ? want1.row(y - 1)[x - 2] : at0) << x << "," << y;
        }
}

TEST_F(MovieAvi, EveryStepthFrameIsWrittenAndCounted) {
    importFrames(64, 16, 10);
    const std::string path = dir.file("step.avi");
    std::string report;
    // Rate 12, step 3, frames 0 up to 10.
    ASSERT_TRUE(movie.saveAVI(path.c_str(), &report, 12, 3, 0, 10, false));
    openExport(path);
    // 0, 3, 6 and 9: the length is the frames written, not (10 - 0) / 3.
    ASSERT_EQ(back.frameCount(), 4);
    EXPECT_EQ(back.rateNumerator(), 12);
    for (int k = 0; k < 4; ++k) {
        CZZimage got, want;
        back.getFrame(k, &got);
        movie.getFrame(3 * k, &want);
        EXPECT_EQ(rowsOf(got), rowsOf(want)) << "frame " << k;
    }
    // A step below 1 would divide by zero: it is taken as 1.
    back.closeAll();
    // Step 0 over frames 2 up to 5 writes frames 2, 3 and 4.
    ASSERT_TRUE(movie.saveAVI(path.c_str(), &report, 12, 0, 2, 5, false));
    openExport(path);
    EXPECT_EQ(back.frameCount(), 3);
}

TEST_F(MovieAvi, ARangeShorterThanAStepFailsBeforeAskingAnything) {
    importFrames(8, 4, 6);
    struct Case {
        int step, from, to;
    };
    // The three ranges are an empty one (3 to 3), three frames against a step of 4, and a reversed
    // one (6 to 2).
    for (const Case c : {Case{1, 3, 3}, Case{4, 1, 4}, Case{1, 6, 2}}) {
        // Starting with old text shows that the report is replaced, not appended to.
        std::string report = "old text";
        EXPECT_FALSE(movie.saveAVI(dir.file("none.avi").c_str(), &report, 25, c.step, c.from, c.to, true));
        EXPECT_EQ(report, "saveAVI::failed:n<1");
    }
    // The dialog is requested (true) yet never shown: the range check comes first.
    EXPECT_TRUE(user.dialogsShown.empty());
    // Nothing is created on a failure this early.
    EXPECT_FALSE(dir.exists("none.avi"));
}

TEST_F(MovieAvi, TheCompressorChoiceDecidesTheCoding) {
    importFrames(64, 48, 3);
    struct Case {
        const char* what;
        // Scripts the answer to the next compressor dialog before the save that shows it.
        std::function<void(ScriptedUi&)> answer;
        const char* report;
        AVCodecID codec;
    };
    const Case cases[] = {
        {"cancelled", [](ScriptedUi& u) { u.cancelDialog<AviCompressorData>(); },
         "saveAVI::not compressing.ok", AV_CODEC_ID_RAWVIDEO},
        {"uncompressed chosen",
         [](ScriptedUi& u) { u.answerDialog<AviCompressorData>([](AviCompressorData& d) { d.chosen = 0; }); },
         "saveAVI::not compressing.ok", AV_CODEC_ID_RAWVIDEO},
        {"x264 chosen",
         [](ScriptedUi& u) {
             u.answerDialog<AviCompressorData>([](AviCompressorData& d) {
                 // libx264 is found by its name in the list the dialog offers, not by a fixed
                 // position.
                 const auto it = std::find_if(d.encoders.begin(), d.encoders.end(),
                                              [](const AviEncoderInfo& e) { return e.name == "libx264"; });
                 // This ASSERT ends only the lambda; the save then runs with the dialog's default
                 // choice, and the codec check reports the failure.
                 ASSERT_NE(it, d.encoders.end());
                 // chosen is an index into encoders.
                 d.chosen = int(it - d.encoders.begin());
                 d.quality = 90;
                 d.keyframe = 2;
             });
         },
         "saveAVI::ok", AV_CODEC_ID_H264},
    };
    for (const Case& c : cases) {
        c.answer(user);
        const std::string path = dir.file(std::string(c.what) + ".avi");
        std::string report;
        // Every save asks (true), so each one uses up the answer scripted just before it.
        EXPECT_TRUE(movie.saveAVI(path.c_str(), &report, 25, 1, 0, 3, true)) << c.what;
        EXPECT_EQ(report, c.report) << c.what;
        EXPECT_EQ(codecOf(path), c.codec) << c.what;
        CZZMovie reread;
        ASSERT_TRUE(reread.open(path.c_str())) << c.what;
        ASSERT_EQ(reread.frameCount(), 3) << c.what;
        CZZimage frame;
        reread.getFrame(2, &frame);
        // Dividing the brightest column by 4 gives the bar frame's number, which survives the
        // lossy H.264 case as well.
        EXPECT_EQ(brightestColumn(frame) / 4, 2) << c.what;
    }
    // The cancelled dialog counts too: one dialog per case.
    EXPECT_EQ(user.dialogCount<AviCompressorData>(), 3);
}

TEST_F(MovieAvi, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
    importFrames(8, 4, 2);
    std::string report;
    // The parent folder "missing" does not exist, so the open fails.
    EXPECT_FALSE(movie.saveAVI(dir.file("missing/out.avi").c_str(), &report, 25, 1, 0, 2, false));
    EXPECT_EQ(report, "saveAVI::not compressing.failed AVI file open");
    const std::string old = dir.write("old.avi", std::string("keep me"));
    // A rate of 0 passes the open but fails when the format is set.
    EXPECT_FALSE(movie.saveAVI(old.c_str(), &report, 0, 1, 0, 2, false)); // no rate
    EXPECT_EQ(report, "saveAVI::not compressing.failed AVI set format");
    // A save that failed at the format stage leaves the earlier file's bytes as they were.
    EXPECT_EQ(dir.read("old.avi"), "keep me");
    // Offsets far apart would need a canvas no file can hold.
    movie.setOffsets(1000000, 0, 1, 2);
    EXPECT_FALSE(movie.saveAVI(old.c_str(), &report, 25, 1, 0, 2, false));
    EXPECT_EQ(report, "saveAVI::not compressing.failed:canvas too large");
    EXPECT_EQ(dir.read("old.avi"), "keep me");
}

TEST_F(MovieAvi, AFileWithoutVideoDoesNotOpen) {
    // Collects the log lines written during this test.
    LogCapture log;
    const std::string path = dir.file("sound.avi");
    // An AVI that holds only an audio stream.
    writeAudioOnlyAvi(path);
    EXPECT_FALSE(movie.open(path.c_str()));
    EXPECT_EQ(movie.mode(), MOVIE_CLOSED);
    EXPECT_EQ(movie.frameCount(), 0);
    const std::string text = log.text();
    // The log line names the file it tried to open.
    EXPECT_NE(text.find("openAVI: " + path), std::string::npos);
    // These three log lines must appear together and in this order.
    EXPECT_NE(text.find("skipping non-video stream\nget stream failed.\nopenAVI done\n"), std::string::npos)
        << text;
}

TEST_F(MovieAvi, ARecordingGoesThroughH264AndReopensAsTheMovie) {
    const bool compressed = true;
    movie.setCompressedOutput(&compressed);
    const std::string path = dir.file("rec.avi");
    // Four slots, a 96 x 64 frame size and no callback; the final false differs from the camera
    // test further down, which passes true.
    ASSERT_TRUE(movie.Record(4, path.c_str(), 0, 0, 0, 96, 64, nullptr, false));
    EXPECT_EQ(movie.mode(), MOVIE_RECORD_AVI);
    CZZimage frame;
    for (int i = 0; i < 4; ++i) {
        barFrame(frame, 96, 64, i);
        movie.appendFrame(&frame, 0, true);
    }
    // Stopping closes the recording and turns the movie into an AVI movie read from the file just
    // written.
    movie.stopRecording();
    EXPECT_EQ(movie.mode(), MOVIE_AVI);
    EXPECT_EQ(codecOf(path), AV_CODEC_ID_H264);
    ASSERT_EQ(movie.frameCount(), 4);
    // The rate read back is kNoCameraFps, since no camera supplied a rate.
    EXPECT_DOUBLE_EQ(movie.rate(), kNoCameraFps);
    for (int i : {3, 0, 2}) {
        movie.goToFrame(i);
        EXPECT_EQ(brightestColumn(*movie.currentImage()) / 4, i) << "frame " << i;
    }
}

// A disc that fills during an H.264 recording: the frames that reached it whole stay a
// movie that opens, cut after the last of them, and no temporary is left beside it.
TEST_F(MovieAvi, AnH264RecordingCutShortByAFullDiscKeepsTheFramesThatReachedIt) {
    const bool compressed = true;
    movie.setCompressedOutput(&compressed);
    const std::string path = dir.file("rec.avi");
    // The file-size limit makes writes past 40000 bytes fail with EFBIG, which recordError must
    // report afterwards.
    const rlim_t limit = 40000;
    // 5000 slots are far more than 40000 bytes can hold, so the loop is expected to end on a
    // failed append.
    const int slots = 5000;
    int offered = 0;
    {
        ScopedFileSizeLimit full(limit);
        ASSERT_TRUE(movie.Record(slots, path.c_str(), 0, 0, 0, 96, 64, nullptr, false));
        CZZimage frame;
        for (; offered < slots; ++offered) {
            // Bar frames repeat every 24, so frame i must show bar i % 24.
            barFrame(frame, 96, 64, offered % 24);
            // A negative result from appendFrame is the disc-full failure; offered then counts the
            // frames before it.
            if (movie.appendFrame(&frame, 0, true) < 0) break;
        }
        // If every slot was written, the limit never took effect and the rest of the test would
        // prove nothing.
        ASSERT_LT(offered, slots) << "the disc never filled";
        movie.stopRecording();
    }
    EXPECT_EQ(movie.recordError(), EFBIG);
    ASSERT_EQ(movie.mode(), MOVIE_AVI);
    const int kept = movie.frameCount();
    // More than 24 kept means at least one full cycle of bars reached the file.
    EXPECT_GT(kept, 24);
    // Fewer than offered: the frame that hit the limit is not part of the movie.
    EXPECT_LT(kept, offered);
    // The movie is cut so that its file stays within the limit.
    EXPECT_LE(std::filesystem::file_size(path), limit);
    for (int i : {kept - 1, 0, kept / 2, 1}) {
        movie.goToFrame(i);
        EXPECT_EQ(brightestColumn(*movie.currentImage()) / 4, i % 24) << "frame " << i;
    }
    movie.closeAll();
    // Exactly one entry in the folder: no temporary is left beside the movie.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "only the movie";
}

// The camera's frames go through the H.264 writer on a thread of their own: every frame in
// order on a disc with room, the frames that reached a disc that fills, kept and openable.
TEST_F(MovieAvi, AnH264RecordingFromTheCameraWritesOnItsOwnThread) {
    const bool compressed = true;
    // Two runs, one with no limit and one with a 40000-byte limit.
    for (const std::optional<rlim_t> limit : {std::optional<rlim_t>(), std::optional<rlim_t>(40000)}) {
        SCOPED_TRACE(limit ? "a disc that fills" : "room enough");
        CZZMovie rec;
        rec.setCompressedOutput(&compressed);
        // No more than the writer's pool holds: however slow the encoder, no frame is lost.
        const int slots = limit ? 1000 : 40;
        int offered = 0;
        {
            // The limit is set only in the second run and lifted when this scope ends.
            std::optional<ScopedFileSizeLimit> full;
            if (limit) full.emplace(*limit);
            // The final true sends frames through the writer's own thread.
            ASSERT_TRUE(rec.Record(slots, dir.file(limit ? "full.avi" : "room.avi").c_str(), 0, 0, 0, 96, 64,
                                   nullptr, true));
            CZZimage frame;
            while (offered < slots) {
                // offered is counted before the append, so on a break it includes the frame that
                // failed.
                barFrame(frame, 96, 64, offered++ % 24);
                if (rec.appendFrame(&frame, 0, true) < 0) break;
            }
            rec.stopRecording();
        }
        ASSERT_EQ(rec.mode(), MOVIE_AVI);
        const int kept = rec.frameCount();
        if (limit) {
            EXPECT_EQ(rec.recordError(), EFBIG);
            EXPECT_GT(kept, 24);
            EXPECT_LT(kept, offered);
        } else {
            EXPECT_EQ(rec.recordError(), 0);
            EXPECT_EQ(kept, 40);
        }
        // In both runs no frame was dropped before the writer wrote it or failed.
        EXPECT_EQ(rec.droppedFrames(), 0);
        // Every kept frame is checked, in order, against bar i % 24.
        for (int i = 0; i < kept; ++i) {
            rec.goToFrame(i);
            ASSERT_EQ(brightestColumn(*rec.currentImage()) / 4, i % 24) << "frame " << i;
        }
    }
}

TEST_F(MovieAvi, ARecordingThatCannotCreateItsFileFails) {
    const bool compressed = true;
    movie.setCompressedOutput(&compressed);
    LogCapture log;
    // The folder "missing" does not exist, so Record fails and says so in the log.
    EXPECT_FALSE(movie.Record(4, dir.file("missing/rec.avi").c_str(), 0, 0, 0, 96, 64, nullptr, false));
    EXPECT_TRUE(log.contains("failed AVI file")) << log.text();
}

} // namespace
