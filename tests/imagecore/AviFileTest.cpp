// AVI files: uncompressed grey and colour frames written and read back, random access into
// an H.264 file, files with B-frames written by FFmpeg's own encoders read against its own
// decode, the same frames read from memory as from the file, damaged headers refused
// or bounded, files without their index, cut short or with an index cut off or calling
// every frame a key frame read against that decode too, damaged or lost frames named as
// their pictures show them, the same bytes written and the same frames named on one
// processor as on all and by the check shared out as by its single pass, and a failed
// write that leaves the older file in place.

#include <gtest/gtest.h>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AviTestSupport.h"
#include "imagecore/AviFile.h"
#include "imagecore/ColourWeights.h"
#include "imagecore/ZZimage.h"
#include "platform/framework/ArchiveStream.h"
#include "support/AviDecodedAlone.h"
#include "support/AviExportTestSupport.h"
#include "support/LogCapture.h"
#include "support/OneCpu.h"
#include "support/SpecialFiles.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

std::string writeGreyFrames(const TempDir& dir, const std::string& name, int width, int height, int count,
                            const CAviWriter::Settings& settings = {}) {
    const std::string path = dir.file(name);
    CAviWriter writer;
    EXPECT_TRUE(writer.open(path, width, height, ZZ_GREY, 25, 1, settings)) << writer.error();
    CZZimage frame;
    for (int i = 0; i < count; ++i) {
        barFrame(frame, width, height, i);
        EXPECT_TRUE(writer.writeFrame(&frame)) << writer.error();
    }
    EXPECT_TRUE(writer.close()) << writer.error();
    return path;
}

class AviFile : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(AviFile, GreyFramesComeBackByteIdenticalWithTheGreyPalette) {
    // 130 wide: the rows of the file are padded to 132 bytes, those of the image too.
    const std::string path = writeGreyFrames(dir, "grey.avi", 130, 101, 5);
    const std::vector<uint8_t> bytes = *dir.readBytes("grey.avi");
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), palette.begin(), palette.end()), bytes.end());
    // Written beside the target first, the file still gets a new file's rights.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    CAviReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.frameCount(), 5);
    EXPECT_EQ(reader.width(), 130);
    EXPECT_EQ(reader.height(), 101);
    EXPECT_EQ(reader.rate(), 25);
    EXPECT_EQ(reader.scale(), 1);
    for (int i : {0, 1, 2, 3, 4, 2, 0}) {
        CZZimage want, got;
        barFrame(want, 130, 101, i);
        ASSERT_TRUE(reader.readFrame(i, &got, ColourWeights{})) << "frame " << i;
        EXPECT_EQ(rowsOf(got), rowsOf(want)) << "frame " << i;
        EXPECT_EQ(got.colourMode(), ZZ_GREY);
    }
    CZZimage untouched;
    barFrame(untouched, 3, 3, 0);
    EXPECT_FALSE(reader.readFrame(5, &untouched, ColourWeights{}));
    EXPECT_FALSE(reader.readFrame(-1, &untouched, ColourWeights{}));
    EXPECT_EQ(untouched.width(), 3);
}

TEST_F(AviFile, ColourFramesTurnGreyAsTheBitmapReaderMakesThem) {
    CZZimage colour;
    Rows rows(7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9 * 3; ++x)
            rows[y].push_back(uint8_t((x * 37 + y * 91) % 256));
    rows[0][0] = rows[0][1] = rows[0][2] = 255; // white: the bitmap reader's 254
    makeImage(colour, ZZ_RGB, rows);

    const std::string path = dir.file("colour.avi");
    CAviWriter writer;
    ASSERT_TRUE(writer.open(path, 9, 7, ZZ_RGB, 30000, 1001, {}));
    ASSERT_TRUE(writer.writeFrame(&colour));
    ASSERT_TRUE(writer.close());

    CMemStream bmp;
    ASSERT_TRUE(colour.savebmp(&bmp, DisplayContrast{}));
    bmp.rewind();
    CZZimage want; // grey
    ASSERT_TRUE(want.loadbmp(&bmp, ColourWeights{}));

    CAviReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.rate(), 30000);
    EXPECT_EQ(reader.scale(), 1001);
    CZZimage got;
    ASSERT_TRUE(reader.readFrame(0, &got, ColourWeights{}));
    EXPECT_EQ(rowsOf(got), rowsOf(want));
    EXPECT_EQ(got.row(0)[0], 254);
}

TEST_F(AviFile, H264FramesAreFoundByIndexAndReadOnWithoutSeeking) {
    CAviWriter::Settings x264;
    x264.encoder = "libx264";
    x264.keyframe = 10;
    const std::string path = writeGreyFrames(dir, "x264.avi", 160, 120, 30, x264);
    CAviReader reader;
    ASSERT_TRUE(reader.open(path));
    ASSERT_EQ(reader.frameCount(), 30);
    auto check = [&](int i) {
        CZZimage frame;
        ASSERT_TRUE(reader.readFrame(i, &frame, ColourWeights{})) << "frame " << i;
        EXPECT_EQ(frame.width(), 160);
        EXPECT_EQ(frame.height(), 120);
        const int bar = brightestColumn(frame);
        EXPECT_GE(bar, 4 * i) << "frame " << i;
        EXPECT_LT(bar, 4 * i + 4) << "frame " << i;
    };
    for (int i : {17, 3, 29, 0, 12})
        check(i);
    // 12, 13, ... 21 runs over the key frame at 20 without going back to the index.
    const int seeks = reader.seekCount();
    for (int i = 13; i <= 21; ++i)
        check(i);
    EXPECT_EQ(reader.seekCount(), seeks);
    check(5); // backwards: one seek
    EXPECT_EQ(reader.seekCount(), seeks + 1);
}

TEST_F(AviFile, BytesInMemoryGiveTheFramesOfTheirFile) {
    CAviWriter::Settings x264;
    x264.encoder = "libx264";
    x264.keyframe = 8;
    for (const CAviWriter::Settings& settings : {CAviWriter::Settings{}, x264}) {
        const std::string path = writeGreyFrames(dir, "memory.avi", 64, 48, 20, settings);
        std::vector<uint8_t> bytes = *dir.readBytes("memory.avi");
        CAviReader fromFile, fromMemory;
        fromMemory.setDecoderThreads(1); // as the fuzz target reads
        ASSERT_TRUE(fromFile.open(path)) << settings.encoder;
        ASSERT_TRUE(fromMemory.open(bytes)) << settings.encoder;
        std::fill(bytes.begin(), bytes.end(), 0); // the reader holds its own copy
        EXPECT_EQ(fromMemory.frameCount(), 20) << settings.encoder;
        EXPECT_EQ(fromMemory.width(), fromFile.width()) << settings.encoder;
        EXPECT_EQ(fromMemory.height(), fromFile.height()) << settings.encoder;
        EXPECT_EQ(fromMemory.rate(), 25) << settings.encoder;
        EXPECT_EQ(fromMemory.scale(), 1) << settings.encoder;
        // Out of order: backwards and across key frames, so the memory is sought in too.
        for (int i : {0, 1, 19, 5, 12, 13, 9, 18}) {
            CZZimage want, got;
            ASSERT_TRUE(fromFile.readFrame(i, &want, ColourWeights{})) << settings.encoder << " frame " << i;
            ASSERT_TRUE(fromMemory.readFrame(i, &got, ColourWeights{})) << settings.encoder << " frame " << i;
            EXPECT_EQ(rowsOf(got), rowsOf(want)) << settings.encoder << " frame " << i;
        }
        EXPECT_EQ(fromMemory.seekCount(), fromFile.seekCount()) << settings.encoder;
    }
}

TEST_F(AviFile, OddSizesArePaddedForTheEncoder) {
    CAviWriter::Settings x264;
    x264.encoder = "libx264";
    const std::string path = writeGreyFrames(dir, "odd.avi", 101, 75, 3, x264);
    CAviReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.width(), 102);
    EXPECT_EQ(reader.height(), 76);
    CZZimage frame;
    ASSERT_TRUE(reader.readFrame(2, &frame, ColourWeights{}));
    EXPECT_EQ(brightestColumn(frame) / 4, 2);
}

// Every frame of the file decoded by FFmpeg alone and made grey: a frame of 8-bit planar
// YUV whose chroma is all 128 is grey already, its luma taken at the range the stream
// declares (limited: 16..235 spread over 0..255); any other the way colour frames always
// were: converted to blue-green-red, then read as a 24-bit bitmap, into rows with room for
// blocks of 16 pixels. (The reader used to convert into the bitmap's own rows,
// where the converter left a row's last block out when the row had no room for all of
// it: the last 2 to 6 pixels of frames 82, 102, 130 ... wide stayed black.)
std::vector<Rows> greyAlone(const std::string& path, const ColourWeights& weights) {
    std::vector<Rows> out;
    SwsContext* sws = nullptr;
    decodeEveryFrame(path, [&](const AVFrame& frame) {
        if (isPlanarYuv8(frame) && chromaAll128(frame)) {
            out.push_back(greyOfLuma(frame));
            return;
        }
        const int w = frame.width, h = frame.height;
        sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame.format), w, h, AV_PIX_FMT_BGR24,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        // Rows with room for whole runs of 16 pixels, which the converter writes.
        const int stride = ((w + 15) & ~15) * 3;
        std::vector<uint8_t> bgr(size_t(stride) * size_t(h) + 64);
        uint8_t* planes[4] = {bgr.data(), nullptr, nullptr, nullptr};
        const int lines[4] = {stride, 0, 0, 0};
        sws_scale(sws, frame.data, frame.linesize, 0, h, planes, lines);
        CZZimage colour(w, h, 0, 0, ZZ_RGB);
        for (int y = 0; y < h; ++y)
            std::copy_n(bgr.data() + size_t(y) * size_t(stride), size_t(w) * 3, colour.row(y));
        CMemStream bmp;
        CZZimage grey;
        if (colour.savebmp(&bmp, DisplayContrast{})) {
            bmp.rewind();
            grey.loadbmp(&bmp, weights);
        }
        out.push_back(rowsOf(grey));
    });
    sws_freeContext(sws);
    return out;
}

// Every frame of a palette file decoded by FFmpeg alone, each index replaced by the grey
// of its palette entry; an entry that is not grey gives a frame of no rows.
std::vector<Rows> greyThroughPalette(const std::string& path) {
    std::vector<Rows> out;
    decodeEveryFrame(path, [&](const AVFrame& frame) {
        Rows rows(size_t(frame.height), std::vector<uint8_t>(size_t(frame.width)));
        bool grey = frame.format == AV_PIX_FMT_PAL8;
        for (int y = 0; grey && y < frame.height; ++y)
            for (int x = 0; grey && x < frame.width; ++x) {
                uint32_t argb = 0;
                std::memcpy(&argb, frame.data[1] + 4 * frame.data[0][y * frame.linesize[0] + x], 4);
                const uint8_t r = uint8_t(argb >> 16), g = uint8_t(argb >> 8), b = uint8_t(argb);
                grey = r == g && g == b;
                rows[size_t(y)][size_t(x)] = r;
            }
        out.push_back(grey ? rows : Rows{});
    });
    return out;
}

// The largest difference of two frames of one size; 256 when the sizes differ.
int maxDifference(const Rows& a, const Rows& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t y = 0; y < a.size(); ++y) {
        if (a[y].size() != b[y].size()) return 256;
        for (size_t x = 0; x < a[y].size(); ++x)
            most = std::max(most, std::abs(int(a[y][x]) - int(b[y][x])));
    }
    return most;
}

// H.264 frames of grey recordings have neutral chroma: their grey is their luma, whatever
// the colour weights (through colour, every step of the bitmap reader's weighting truncates
// and grey came back a level or two darker); frames with colour in them keep that
// conversion. Frames 102 wide (the converter's last block of a row does not fit the
// bitmap's row) are converted whole.
TEST_F(AviFile, H264GreyFramesAreTheirLumaColourFramesTakeTheColourPath) {
    CAviWriter::Settings x264;
    x264.encoder = "libx264";
    x264.keyframe = 4;
    struct Case {
        const char* name;
        int width, height, colourMode;
        ColourWeights weights;
    };
    const Case cases[] = {
        {"grey, default weights", 256, 64, ZZ_GREY, {}},
        {"grey, other weights", 256, 64, ZZ_GREY, {0.5, 0.3, 0.2}},
        {"grey, odd size padded", 101, 75, ZZ_GREY, {}},
        {"colour", 96, 48, ZZ_RGB, {}},
        {"colour, 102 wide", 102, 48, ZZ_RGB, {}},
    };
    for (const Case& c : cases) {
        const std::string path =
            dir.file(std::string(c.name).substr(0, 5) + std::to_string(c.width) + ".avi");
        CAviWriter writer;
        ASSERT_TRUE(writer.open(path, c.width, c.height, c.colourMode, 25, 1, x264)) << writer.error();
        for (int i = 0; i < 10; ++i) {
            // Every grey level across a row, moving, with the extremes held in a corner.
            CZZimage frame(c.width, c.height, 0, 0, c.colourMode);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width * CZZimage::bppFor(c.colourMode); ++x)
                    frame.row(y)[x] =
                        y < 4 ? (x < 8 ? 0 : 255) : uint8_t((x * 256 / c.width + 5 * i + y) % 256);
            ASSERT_TRUE(writer.writeFrame(&frame)) << writer.error();
        }
        ASSERT_TRUE(writer.close()) << writer.error();
        const std::vector<Rows> want = greyAlone(path, c.weights);
        ASSERT_EQ(want.size(), 10u) << c.name;
        CAviReader reader;
        reader.setDecoderThreads(1);
        ASSERT_TRUE(reader.open(path)) << c.name;
        int most = 0;
        for (int i = 0; i < 10; ++i) {
            CZZimage got;
            ASSERT_TRUE(reader.readFrame(i, &got, c.weights)) << c.name << " frame " << i;
            EXPECT_EQ(got.colourMode(), ZZ_GREY);
            most = std::max(most, maxDifference(rowsOf(got), want[size_t(i)]));
        }
        std::printf("%s: largest difference from the decoder's own %d\n", c.name, most);
        EXPECT_EQ(most, 0) << c.name;
    }
}

// One reader while the weights change between reads (the weights dialog used while a
// recording is open): each colour frame is what the colour path gives under the weights of
// its own read, a frame read again included.
TEST_F(AviFile, H264ColourFramesFollowWeightsChangedBetweenReads) {
    CAviWriter::Settings x264;
    x264.encoder = "libx264";
    x264.keyframe = 4;
    const std::string path = dir.file("weights.avi");
    CAviWriter writer;
    ASSERT_TRUE(writer.open(path, 64, 16, ZZ_RGB, 25, 1, x264)) << writer.error();
    for (int i = 0; i < 4; ++i) {
        CZZimage frame(64, 16, 0, 0, ZZ_RGB);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64 * 3; ++x)
                frame.row(y)[x] = uint8_t((x * 4 + 7 * i + y) % 256);
        ASSERT_TRUE(writer.writeFrame(&frame)) << writer.error();
    }
    ASSERT_TRUE(writer.close()) << writer.error();
    const ColourWeights weights[] = {{}, {0.25, 0.25, 0.25}};
    const std::vector<Rows> want[] = {greyAlone(path, weights[0]), greyAlone(path, weights[1])};
    ASSERT_EQ(want[0].size(), 4u);
    ASSERT_EQ(want[1].size(), 4u);
    ASSERT_NE(want[0][0], want[1][0]);
    CAviReader reader;
    reader.setDecoderThreads(1);
    ASSERT_TRUE(reader.open(path));
    for (int i = 0; i < 4; ++i)
        for (size_t k : {0u, 1u, 0u}) {
            CZZimage got;
            ASSERT_TRUE(reader.readFrame(i, &got, weights[k])) << "frame " << i;
            EXPECT_EQ(rowsOf(got), want[k][size_t(i)]) << "frame " << i << " weights " << k;
        }
}

// An AVI written by FFmpeg's own encoder and muxer, as other programs write it: grey
// frames of planar YUV (of full range for Motion JPEG), frame i a band of its own grey
// level on a moving ramp, coded with up to maxB B-frames in a row. The raw encoder writes
// the same grey as palette indices into a palette of grey entries out of order (index k
// shows grey 167 k mod 256), as a grey source made into a palette file comes out. False
// when the encoder is missing or refuses.
bool writeForeignAvi(const std::string& path, const char* encoder, int maxB, int count) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr) return false;
    constexpr int kW = 64, kH = 48;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()) < 0) return false;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = enc && st && frame && packet;
    if (ok) {
        enc->width = kW;
        enc->height = kH;
        enc->pix_fmt = codec->id == AV_CODEC_ID_RAWVIDEO ? AV_PIX_FMT_PAL8
                       : codec->id == AV_CODEC_ID_MJPEG  ? AV_PIX_FMT_YUVJ420P
                                                         : AV_PIX_FMT_YUV420P;
        enc->time_base = {1, 25};
        enc->framerate = {25, 1};
        enc->gop_size = 12;
        enc->max_b_frames = maxB;
        enc->thread_count = 1;
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    }
    if (ok) {
        st->time_base = enc->time_base;
        ok = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(fmt, nullptr) >= 0;
    }
    // The Xvid library packs a B-frame into the chunk of the frame after it and leaves an
    // empty frame in its own place, one chunk a packet, as Xvid files are; its packets'
    // times would have the muxer put empty chunks before them.
    const bool packed = codec->id == AV_CODEC_ID_MPEG4 && std::string(encoder) == "libxvid" && maxB > 0;
    int64_t written = 0;
    const auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, st->time_base);
            if (packed) packet->pts = packet->dts = written++;
            packet->stream_index = st->index;
            ok = av_interleaved_write_frame(fmt, packet) >= 0 && ok;
        }
    };
    for (int i = 0; ok && i < count; ++i) {
        frame->format = enc->pix_fmt;
        frame->width = kW;
        frame->height = kH;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int y = 0; ok && y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                frame->data[0][y * frame->linesize[0] + x] =
                    uint8_t(y < 16 ? 20 + 5 * i : 40 + (x + 2 * y + 3 * i) % 120);
        if (ok && enc->pix_fmt == AV_PIX_FMT_PAL8) {
            uint8_t indexOf[256];
            for (uint32_t k = 0; k < 256; ++k) {
                const uint32_t grey = (167 * k) % 256;
                const uint32_t argb = 0xFF000000u | grey * 0x010101u;
                std::memcpy(frame->data[1] + 4 * k, &argb, 4);
                indexOf[grey] = uint8_t(k);
            }
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    uint8_t& p = frame->data[0][y * frame->linesize[0] + x];
                    p = indexOf[p];
                }
        }
        for (int c = 1; ok && enc->pix_fmt != AV_PIX_FMT_PAL8 && c < 3; ++c)
            for (int y = 0; y < kH / 2; ++y)
                std::fill_n(frame->data[c] + y * frame->linesize[c], kW / 2, uint8_t(128));
        frame->pts = i;
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        av_frame_unref(frame);
        drain();
    }
    if (ok) {
        avcodec_send_frame(enc, nullptr);
        drain();
        ok = av_write_trailer(fmt) >= 0 && ok;
    }
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    return ok;
}

// Reads every frame of the file on fresh readers, in order, backwards and at random (a fixed
// seed), against want: the frames FFmpeg's decoder alone shows reading the file in order.
// For each order, the frames that do not come or differ by more than tolerance.
struct WrongInOrder {
    const char* order;
    std::vector<int> wrong;
};
std::vector<WrongInOrder> wrongInEachOrder(const std::string& path, const std::vector<Rows>& want,
                                           int tolerance) {
    const int count = int(want.size());
    std::vector<int> forward(static_cast<size_t>(count)), backward, shuffled;
    for (int i = 0; i < count; ++i)
        forward[size_t(i)] = i;
    backward.assign(forward.rbegin(), forward.rend());
    shuffled = forward;
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const std::pair<const char*, const std::vector<int>*> orders[] = {
        {"in order", &forward}, {"backwards", &backward}, {"at random", &shuffled}};
    std::vector<WrongInOrder> answer;
    for (const auto& [order, indices] : orders) {
        CAviReader reader;
        EXPECT_TRUE(reader.open(path)) << path;
        EXPECT_EQ(reader.frameCount(), count) << path;
        WrongInOrder read{order, {}};
        for (int i : *indices) {
            CZZimage got;
            if (!reader.readFrame(i, &got, ColourWeights{}) ||
                maxDifference(rowsOf(got), want[size_t(i)]) > tolerance)
                read.wrong.push_back(i);
        }
        answer.push_back(read);
    }
    return answer;
}

std::string describe(const WrongInOrder& read) {
    std::string text =
        std::string("read ") + read.order + ": " + std::to_string(read.wrong.size()) + " wrong";
    for (size_t k = 0; k < read.wrong.size() && k < 12; ++k)
        text += (k ? ", " : ": ") + std::to_string(read.wrong[k]);
    return text;
}

// Files with B-frames store frames in decoding order: every frame read, in order, backwards
// and at random, is the frame FFmpeg's own decoder shows at that place of the file. A
// palette file shows the grey of its palette entries, not its indices.
TEST_F(AviFile, BFrameFilesGiveEachFrameInItsPlace) {
    struct Case {
        const char* encoder;
        int maxB;
    };
    const Case cases[] = {{"libx264", 3}, {"libx264", 0}, {"mpeg4", 2},   {"mpeg4", 0},
                          {"libxvid", 2}, {"libxvid", 0}, {"rawvideo", 0}};
    constexpr int kFrames = 40;
    for (const Case& c : cases) {
        const std::string what = std::string(c.encoder) + " with " + std::to_string(c.maxB) + " B-frames";
        const std::string path = dir.file(std::string(c.encoder) + std::to_string(c.maxB) + ".avi");
        ASSERT_TRUE(writeForeignAvi(path, c.encoder, c.maxB, kFrames)) << what;
        const bool palette = std::string(c.encoder) == "rawvideo";
        const std::vector<Rows> want = palette ? greyThroughPalette(path) : greyAlone(path, ColourWeights{});
        // The Xvid library gives up the B-frames it still holds at the end.
        ASSERT_GE(want.size(), size_t(kFrames - c.maxB)) << what;

        if (palette) {
            ASSERT_FALSE(want[0].empty()) << what << ": the palette is not grey";
            ASSERT_EQ(want[3][0][0], 35) << what << ": the palette does not show the source";
        }
        {
            CAviReader reader;
            ASSERT_TRUE(reader.open(path)) << what;
            EXPECT_EQ(reader.undecodableFrames(), std::vector<int>{}) << what;
        }
        for (const WrongInOrder& read : wrongInEachOrder(path, want, palette ? 0 : 1))
            EXPECT_TRUE(read.wrong.empty()) << what << ", " << describe(read);
    }
}

// Offset of the first occurrence of a four-character code.
size_t chunkAt(const std::vector<uint8_t>& bytes, const char* fourcc) {
    const auto it = std::search(bytes.begin(), bytes.end(), fourcc, fourcc + 4);
    return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

TEST_F(AviFile, DamagedFilesAreRefusedOrBounded) {
    const std::string good = writeGreyFrames(dir, "good.avi", 16, 8, 3);
    const std::vector<uint8_t> bytes = *dir.readBytes("good.avi");
    const size_t strf = chunkAt(bytes, "strf");
    const size_t strh = chunkAt(bytes, "strh");
    const size_t avih = chunkAt(bytes, "avih");
    ASSERT_NE(strf, std::string::npos);
    ASSERT_NE(strh, std::string::npos);
    ASSERT_NE(avih, std::string::npos);
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = bytes;
        for (int k = 0; k < 4; ++k)
            b[at + k] = uint8_t(value >> (8 * k));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* logged;
    };
    const Case refused[] = {
        {"empty file", {}, "failed AVI file open."},
        {"not an AVI", std::vector<uint8_t>(200, 'x'), "failed AVI file open."},
        {"cut after the headers", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(strf + 20)), ""},
        {"huge width", patched(strf + 12, 0x7FFFFFFF), ""},
        {"zero height", patched(strf + 16, 0), ""},
        {"huge height", patched(strf + 16, 100000), "bad stream format.\n"},
    };
    // The bytes read from memory are judged as the file is.
    auto sameFromMemory = [](const std::vector<uint8_t>& file, const CAviReader& fromFile, const char* what) {
        CAviReader fromMemory;
        EXPECT_EQ(fromMemory.open(file), fromFile.isOpen()) << what;
        EXPECT_EQ(fromMemory.frameCount(), fromFile.frameCount()) << what;
        EXPECT_EQ(fromMemory.width(), fromFile.width()) << what;
    };
    for (const Case& c : refused) {
        LogCapture log;
        const std::string path = dir.write("bad.avi", c.file);
        CAviReader reader;
        CZZimage image;
        if (reader.open(path)) {
            // A reader that opens must still give frames of a sane size, or none.
            EXPECT_LE(reader.width(), CAviReader::kMaxSide) << c.what;
            for (int i = 0; i < reader.frameCount(); ++i) {
                if (reader.readFrame(i, &image, ColourWeights{})) {
                    EXPECT_EQ(image.width(), reader.width()) << c.what;
                }
            }
        }
        EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
        sameFromMemory(c.file, reader, c.what);
    }
    // A stream length far beyond the frames there are: the count comes from the index.
    for (size_t at : {strh + 8 + 32, avih + 8 + 16}) {
        const std::vector<uint8_t> file = patched(at, 0x7FFFFFF0);
        const std::string path = dir.write("long.avi", file);
        CAviReader reader;
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.frameCount(), 3);
        sameFromMemory(file, reader, "long stream");
    }
    // Without the index, the frames its movie list holds; where no chunk can be told there
    // either, from the file's length: a frame takes at least 8 bytes.
    const size_t idx1 = chunkAt(bytes, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    std::vector<uint8_t> unindexed = patched(strh + 8 + 32, 0x7FFFFFF0);
    unindexed.resize(idx1);
    std::vector<uint8_t> nameless = unindexed;
    const auto chunks = aviVideoChunks(nameless);
    ASSERT_EQ(chunks.size(), 3u);
    std::fill_n(nameless.begin() + long(chunks[0].first - 8), 4, uint8_t(0));
    const std::pair<const std::vector<uint8_t>*, int> counted[] = {{&unindexed, 3},
                                                                   {&nameless, int(idx1 / 8)}};
    for (const auto& [file, count] : counted) {
        CAviReader reader;
        ASSERT_TRUE(reader.open(dir.write("unindexed.avi", *file)));
        EXPECT_EQ(reader.frameCount(), count);
        sameFromMemory(*file, reader, "without index");
    }
}

// Every refusal says why, in words a user can act on.
TEST_F(AviFile, RefusalsSayWhy) {
    const std::string good = writeGreyFrames(dir, "good.avi", 16, 8, 3);
    const std::vector<uint8_t> bytes = *dir.readBytes("good.avi");
    const size_t strf = chunkAt(bytes, "strf");
    const size_t strh = chunkAt(bytes, "strh");
    ASSERT_NE(strf, std::string::npos);
    ASSERT_NE(strh, std::string::npos);
    auto patched = [&](std::vector<std::pair<size_t, const char*>> at) {
        std::vector<uint8_t> b = bytes;
        for (const auto& [offset, value] : at)
            std::copy_n(value, 4, b.begin() + long(offset));
        return b;
    };
    writeAudioOnlyAvi(dir.file("sound.avi"));
    const std::string fifo = dir.file("pipe.avi");
    ASSERT_TRUE(makeFifo(fifo));
    struct Case {
        const char* what;
        std::string path;
        const char* cause;
    };
    const Case cases[] = {
        {"empty file", dir.write("empty.avi", std::string()), "the file is empty"},
        {"not an AVI", dir.write("text.avi", std::string(200, 'x')),
         "it is not an AVI file, or its headers are damaged"},
        {"a named pipe", fifo, "it cannot be opened: not a regular file (a named pipe)"},
        {"sound only", dir.file("sound.avi"), "it holds no video stream"},
        {"huge height", dir.write("tall.avi", patched({{strf + 16, "\xA0\x86\x01\x00"}})),
         "its video stream declares frames of 16 x 100000 pixels, which cannot be read"},
        {"unknown codec", dir.write("codec.avi", patched({{strh + 12, "QQQQ"}, {strf + 24, "QQQQ"}})),
         "no decoder is installed for its video codec"},
    };
    for (const Case& c : cases) {
        CAviReader reader;
        EXPECT_FALSE(reader.open(c.path)) << c.what;
        EXPECT_EQ(reader.failure().substr(0, std::strlen(c.cause)), c.cause) << c.what;
    }
    CAviReader reader;
    ASSERT_TRUE(reader.open(good));
    EXPECT_EQ(reader.failure(), "");
}

// What FFmpeg's decoder alone shows of a file of writeForeignAvi, reading it in order.
std::vector<Rows> decodedAlone(const std::string& path, const std::string& encoder) {
    return encoder == "rawvideo" ? greyThroughPalette(path) : greyAlone(path, ColourWeights{});
}

// A file without its index (a capture that ended before writing it) is read through its
// chunks: every frame asked for, in order, backwards or at random, is the one FFmpeg's
// decoder alone shows reading the file in order, a frame that refers to others decoded from
// the key frame before it, and the check finds them whole. Codecs whose key frames a
// parser tells (H.264 with and without B-frames, MPEG-4 part 2), codecs it cannot (FFV1,
// Microsoft MPEG-4), and codecs of key frames alone.
TEST_F(AviFile, AFileWithoutItsIndexGivesEachFrameInItsPlace) {
    struct Case {
        const char* encoder;
        int maxB;
    };
    const Case cases[] = {{"libx264", 0}, {"libx264", 3}, {"mpeg4", 2},   {"ffv1", 0},
                          {"msmpeg4", 0}, {"mjpeg", 0},   {"rawvideo", 0}};
    constexpr int kFrames = 50;
    for (const Case& c : cases) {
        const std::string name = std::string(c.encoder) + std::to_string(c.maxB);
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeForeignAvi(dir.file(name + ".avi"), c.encoder, c.maxB, kFrames));
        const std::vector<uint8_t> cut = withoutIndex(*dir.readBytes(name + ".avi"));
        ASSERT_FALSE(cut.empty());
        const std::string path = dir.write(name + "-unindexed.avi", cut);
        const std::vector<Rows> want = decodedAlone(path, c.encoder);
        ASSERT_EQ(want.size(), size_t(kFrames));
        {
            CAviReader reader;
            ASSERT_TRUE(reader.open(path));
            EXPECT_EQ(reader.undecodableFrames(), std::vector<int>{});
        }
        for (const WrongInOrder& read :
             wrongInEachOrder(path, want, c.encoder == std::string("rawvideo") ? 0 : 1))
            EXPECT_TRUE(read.wrong.empty()) << describe(read);
    }
}

// An index that calls every frame a key frame, as some writers make it: a seek to a frame
// that refers to earlier ones finds no picture there, and decoding starts again from an
// earlier frame, so that every frame read in any order is still the one FFmpeg's decoder
// alone shows there.
TEST_F(AviFile, AnIndexOfKeyFramesInNameOnlyStillGivesEachFrameInItsPlace) {
    for (int maxB : {0, 3}) {
        SCOPED_TRACE(std::to_string(maxB) + " B-frames");
        const std::string name = "x264-" + std::to_string(maxB);
        ASSERT_TRUE(writeForeignAvi(dir.file(name + ".avi"), "libx264", maxB, 50));
        std::vector<uint8_t> bytes = *dir.readBytes(name + ".avi");
        const size_t idx1 = chunkAt(bytes, "idx1");
        ASSERT_NE(idx1, std::string::npos);
        uint32_t indexBytes = 0;
        std::memcpy(&indexBytes, bytes.data() + idx1 + 4, 4);
        ASSERT_EQ(indexBytes, 50u * 16);
        for (size_t at = idx1 + 8; at < idx1 + 8 + indexBytes; at += 16)
            bytes[at + 4] |= 0x10; // AVIIF_KEYFRAME
        const std::string path = dir.write(name + "-allkeys.avi", bytes);
        const std::vector<Rows> want = greyAlone(path, ColourWeights{});
        ASSERT_EQ(want.size(), 50u);
        for (const WrongInOrder& read : wrongInEachOrder(path, want, 1))
            EXPECT_TRUE(read.wrong.empty()) << describe(read);
    }
}

// A capture cut short: no index, and the file ends part way through a frame's chunk. It
// opens with the frames whose chunks are whole, each the frame FFmpeg's decoder alone shows
// of those chunks read in order, and says how many of the frames its headers promise it holds.
TEST_F(AviFile, ACaptureCutShortOpensWithTheFramesItsDataHold) {
    struct Case {
        const char* encoder;
        int maxB;
    };
    const Case cases[] = {{"libx264", 0}, {"libx264", 3}, {"mjpeg", 0}};
    constexpr int kFrames = 50;
    for (const Case& c : cases) {
        const std::string name = std::string(c.encoder) + std::to_string(c.maxB);
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeForeignAvi(dir.file(name + ".avi"), c.encoder, c.maxB, kFrames));
        std::vector<uint8_t> bytes = withoutIndex(*dir.readBytes(name + ".avi"));
        ASSERT_FALSE(bytes.empty());
        const auto chunks = aviVideoChunks(bytes);
        ASSERT_EQ(chunks.size(), size_t(kFrames));
        // 60 % of the way through the frames' bytes, inside a frame's chunk.
        const size_t from = chunks.front().first, to = chunks.back().first + chunks.back().second;
        const size_t at = from + (to - from) * 6 / 10;
        size_t whole = 0;
        while (chunks[whole].first + chunks[whole].second <= at)
            ++whole;
        bytes.resize(std::max(at, chunks[whole].first + 1));
        const std::string path = dir.write(name + "-cut.avi", bytes);
        // The reference: the chunks that are whole, decoded in order.
        const std::string wholePath =
            dir.write(name + "-whole.avi",
                      std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(chunks[whole - 1].first +
                                                                               chunks[whole - 1].second)));
        const std::vector<Rows> want = decodedAlone(wholePath, c.encoder);
        ASSERT_EQ(want.size(), whole);
        {
            CAviReader reader;
            ASSERT_TRUE(reader.open(path));
            EXPECT_EQ(reader.frameCount(), int(whole));
            EXPECT_EQ(reader.notice(),
                      "holds only " + std::to_string(whole) + " of the 50 frames its headers promise");
            EXPECT_EQ(reader.undecodableFrames(), std::vector<int>{});
        }
        for (const WrongInOrder& read : wrongInEachOrder(path, want, 1))
            EXPECT_TRUE(read.wrong.empty()) << describe(read);
    }
}

// An index cut off half way (its size still that of the whole index) lists half the frames:
// the others are found in the data, every frame is read in its place, and the reader says
// the index was short.
TEST_F(AviFile, AnIndexCutShortStillGivesEveryFrame) {
    struct Case {
        const char* encoder;
        int maxB;
    };
    const Case cases[] = {{"libx264", 3}, {"libx264", 0}, {"mjpeg", 0}};
    constexpr int kFrames = 36;
    for (const Case& c : cases) {
        const std::string name = std::string(c.encoder) + std::to_string(c.maxB);
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeForeignAvi(dir.file(name + ".avi"), c.encoder, c.maxB, kFrames));
        std::vector<uint8_t> bytes = *dir.readBytes(name + ".avi");
        const size_t idx1 = chunkAt(bytes, "idx1");
        ASSERT_NE(idx1, std::string::npos);
        bytes.resize(idx1 + 8 + 16 * (kFrames / 2));
        const std::string path = dir.write(name + "-halfindex.avi", bytes);
        const std::vector<Rows> want = decodedAlone(path, c.encoder);
        ASSERT_EQ(want.size(), size_t(kFrames));
        {
            CAviReader reader;
            ASSERT_TRUE(reader.open(path));
            EXPECT_EQ(reader.notice(),
                      "lists only 18 of its 36 frames in its index; the others were found in its data");
            EXPECT_EQ(reader.undecodableFrames(), std::vector<int>{});
        }
        for (const WrongInOrder& read : wrongInEachOrder(path, want, 1))
            EXPECT_TRUE(read.wrong.empty()) << describe(read);
    }
}

// Grey 16 x 8 frames written raw by FFmpeg's muxer into the given places of the stream;
// the places between stay empty, as frames a recorder dropped.
bool writeRawAt(const std::string& path, const std::vector<int>& places) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()) < 0) return false;
    AVStream* st = avformat_new_stream(fmt, nullptr);
    AVPacket* packet = av_packet_alloc();
    bool ok = st && packet;
    if (ok) {
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
        st->codecpar->format = AV_PIX_FMT_GRAY8;
        st->codecpar->codec_tag = MKTAG('Y', '8', '0', '0');
        st->codecpar->width = 16;
        st->codecpar->height = 8;
        st->time_base = {1, 25};
        ok = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(fmt, nullptr) >= 0;
    }
    for (int place : places) {
        ok = ok && av_new_packet(packet, 16 * 8) >= 0;
        if (!ok) break;
        std::fill_n(packet->data, 16 * 8, uint8_t(10 * place));
        packet->pts = packet->dts = place;
        packet->stream_index = 0;
        packet->flags |= AV_PKT_FLAG_KEY;
        ok = av_write_frame(fmt, packet) >= 0;
        av_packet_unref(packet);
    }
    ok = ok && av_write_trailer(fmt) >= 0;
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    av_packet_free(&packet);
    avformat_free_context(fmt);
    return ok;
}

// What FFmpeg's decoder alone, on one thread, makes of each frame of a file of writeBars:
// how far its picture is from the one drawn (the mean difference in grey levels, -1 for a
// frame that gave none), and which frames are key frames.
struct BarsDecoded {
    std::vector<double> error;
    std::vector<int> keys;
};
BarsDecoded decodeBars(const std::string& path, int count) {
    BarsDecoded got{std::vector<double>(size_t(count), -1.0), {}};
    decodeEveryFrame(path, [&](const AVFrame& frame) {
        const int64_t i = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
        if (i < 0 || i >= count) return;
        const Rows grey = greyOfLuma(frame);
        double sum = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                sum += std::abs(int(grey[size_t(y)][size_t(x)]) - int(barsPixel(int(i), x, y)));
        got.error[size_t(i)] = sum / (160 * 120);
        if (frame.key_frame) got.keys.push_back(int(i));
    });
    return got;
}

// A picture further from the one drawn than this (in mean grey levels) is wrong: the
// coders' own loss stays below 5 on these frames, a damaged picture is 13 or more off.
constexpr double kWrongPicture = 9;

// The frames whose picture is wrong or missing.
std::vector<int> wrongPictures(const BarsDecoded& decoded) {
    std::vector<int> wrong;
    for (size_t i = 0; i < decoded.error.size(); ++i)
        if (decoded.error[i] < 0 || decoded.error[i] > kWrongPicture) wrong.push_back(int(i));
    return wrong;
}

std::string errorsOf(const BarsDecoded& decoded) {
    std::string text;
    for (size_t i = 0; i < decoded.error.size(); ++i)
        text += std::to_string(i) + ": " + std::to_string(decoded.error[i]).substr(0, 5) + "\n";
    return text;
}

// Frames whose chunks are damaged are named by a check of the whole stream, with the
// frames decoded from them up to the next key frame: the frames whose pictures are wrong.
// An intact file has none, the answer is the same on one processor as on all of them,
// and frames read after the check are still the right ones.
TEST_F(AviFile, DamagedFramesAreNamedByTheCheck) {
    // Frames the file leaves out are no damage.
    const std::string gaps = dir.file("gaps.avi");
    ASSERT_TRUE(writeRawAt(gaps, {0, 1, 4, 5}));
    {
        CAviReader reader;
        ASSERT_TRUE(reader.open(gaps));
        EXPECT_EQ(reader.frameCount(), 6);
        EXPECT_EQ(reader.undecodableFrames(), std::vector<int>{});
    }
    struct Case {
        std::string encoder;
        std::vector<int> wrong; // frames whose pictures are wrong with 12, 13 and 25 damaged
    };
    const Case cases[] = {
        // 14 to 19 refer to 12 and 13, 26 to 29 to 25; key frames at 0, 10 and 20.
        {"libx264", {12, 13, 14, 15, 16, 17, 18, 19, 25, 26, 27, 28, 29}},
        // Every frame a key frame: nothing carries on.
        {"mjpeg", {12, 13, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoder);
        const std::string path = writeBars(dir.file(c.encoder + ".avi"), 30, {}, c.encoder);
        const std::string damaged =
            writeBars(dir.file(c.encoder + "-damaged.avi"), 30, {12, 13, 25}, c.encoder);
        ASSERT_FALSE(path.empty());
        ASSERT_FALSE(damaged.empty());
        const BarsDecoded intact = decodeBars(path, 30);
        ASSERT_EQ(wrongPictures(intact), std::vector<int>{}) << errorsOf(intact);
        if (c.encoder == "libx264") EXPECT_EQ(intact.keys, (std::vector<int>{0, 10, 20}));
        const BarsDecoded decoded = decodeBars(damaged, 30);
        ASSERT_EQ(wrongPictures(decoded), c.wrong) << errorsOf(decoded);
        {
            CAviReader reader;
            ASSERT_TRUE(reader.open(path));
            EXPECT_EQ(reader.undecodableFrames(), std::vector<int>{});
        }
        for (bool alone : {false, true}) {
            SCOPED_TRACE(alone ? "on one processor" : "on all processors");
            std::optional<OneCpu> one;
            if (alone) ASSERT_TRUE(one.emplace().held());
            CAviReader reader;
            ASSERT_TRUE(reader.open(damaged));
            EXPECT_EQ(reader.undecodableFrames(), c.wrong) << errorsOf(decoded);
            // Frames of the intact part read as ever once the check has run.
            for (int i : {5, 20, 0, 11}) {
                CZZimage frame;
                ASSERT_TRUE(reader.readFrame(i, &frame, ColourWeights{})) << i;
                EXPECT_EQ(brightestColumn(frame) / 4, i) << i;
            }
        }
    }
}

// Overwrites the chunks of the frames named, from `before` bytes before each frame's bytes
// (8: its chunk header too), as a damaged disc leaves them.
bool overwriteChunks(const TempDir& dir, const std::string& name, const std::vector<int>& frames,
                     size_t before = 0) {
    std::vector<uint8_t> bytes = *dir.readBytes(name);
    const auto chunks = aviVideoChunks(bytes);
    for (int k : frames) {
        if (size_t(k) >= chunks.size()) return false;
        std::fill_n(bytes.begin() + long(chunks[size_t(k)].first - before), chunks[size_t(k)].second + before,
                    uint8_t(0x5A));
    }
    dir.write(name, bytes);
    return true;
}

// The frames first .. last of each run.
std::vector<int> framesOf(const std::vector<std::pair<int, int>>& runs) {
    std::vector<int> frames;
    for (const auto& [first, last] : runs)
        for (int i = first; i <= last; ++i)
            frames.push_back(i);
    return frames;
}

// Frames the index lists whose chunks are lost, headers and all (a file overwritten from
// some frame on), give no picture wherever they are read from: the check names them.
TEST_F(AviFile, TheCheckNamesFramesWhoseChunksAreLost) {
    const std::string path = writeBars(dir.file("lost.avi"), 30, {});
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(overwriteChunks(dir, "lost.avi", framesOf({{20, 29}}), 8));
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        CAviReader reader;
        reader.setCheckWorkers(workers);
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.undecodableFrames(), framesOf({{20, 29}}));
        CZZimage frame;
        EXPECT_FALSE(reader.readFrame(25, &frame, ColourWeights{}));
    }
}

// A check's answer on so many workers, from the file or from its bytes in memory, and whether
// it was shared out to them to the end (the log says when it falls back to the single pass).
struct CheckAnswer {
    std::vector<int> named;
    bool sharedOut = false;
};
CheckAnswer checkOn(const TempDir& dir, const std::string& name, int workers, bool fromMemory) {
    LogCapture log;
    CAviReader reader;
    reader.setCheckWorkers(workers);
    const bool opened = fromMemory ? reader.open(*dir.readBytes(name)) : reader.open(dir.file(name));
    EXPECT_TRUE(opened) << name;
    CheckAnswer answer{reader.undecodableFrames(), false};
    answer.sharedOut =
        log.contains("AVI check: ") && log.contains(" runs on ") && !log.contains("single pass");
    return answer;
}

// Shared out in runs between the key frames of the index, each on a decoder of its own, the
// check names exactly the frames the single pass names, on any number of workers and from a
// file or its bytes: damage at the start (in the key frame that holds the stream's parameter
// sets), in a later key frame, between key frames and in the last frame. Where a run's own
// decoder cannot be shown to decode as the single pass (frames reordered, a chunk header
// lost so that the frames after it are numbered otherwise, an index that calls every frame
// a key frame, no index) the check is the single pass.
TEST_F(AviFile, TheCheckSharedOutNamesWhatTheSinglePassNames) {
    const std::vector<int> damage = {0, 1, 20, 33, 34, 59};
    enum Road { kSharedOut, kSinglePass, kEither };
    struct Case {
        std::string name;
        Road road;
        std::vector<int> named; // empty: as the single pass names them
    };
    std::vector<Case> cases = {
        // Key frames every 10: the damage carries on to the next one.
        {"x264.avi", kSharedOut, framesOf({{0, 9}, {20, 29}, {33, 39}, {59, 59}})},
        {"mjpeg.avi", kSharedOut, damage},
        // The decoder patches the damaged key frame 20 up from the frames before it.
        {"mpeg4.avi", kEither, {}},
        {"bframes.avi", kSinglePass, {}},
        {"header.avi", kSinglePass, {}},
        // As some writers do: a run would start at a frame that refers to earlier ones.
        {"allkeys.avi", kSinglePass, {}},
        {"unindexed.avi", kSinglePass, {}},
    };
    ASSERT_FALSE(writeBars(dir.file("x264.avi"), 60, damage).empty());
    ASSERT_FALSE(writeBars(dir.file("mjpeg.avi"), 60, damage, "mjpeg").empty());
    ASSERT_FALSE(writeBars(dir.file("mpeg4.avi"), 60, damage, "mpeg4").empty());
    ASSERT_TRUE(writeForeignAvi(dir.file("bframes.avi"), "libx264", 3, 60));
    ASSERT_TRUE(overwriteChunks(dir, "bframes.avi", {2, 15, 28, 41, 54}));
    ASSERT_FALSE(writeBars(dir.file("header.avi"), 60, {}).empty());
    ASSERT_TRUE(overwriteChunks(dir, "header.avi", {15}, 8));
    std::vector<uint8_t> bytes = *dir.readBytes("x264.avi");
    const size_t idx1 = chunkAt(bytes, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    uint32_t indexBytes = 0;
    std::memcpy(&indexBytes, bytes.data() + idx1 + 4, 4);
    ASSERT_EQ(indexBytes, 60u * 16);
    for (size_t at = idx1 + 8; at < idx1 + 8 + indexBytes; at += 16)
        bytes[at + 4] |= 0x10; // AVIIF_KEYFRAME
    dir.write("allkeys.avi", bytes);
    bytes.resize(idx1);
    dir.write("unindexed.avi", bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckAnswer single = checkOn(dir, c.name, 1, false);
        EXPECT_FALSE(single.sharedOut);
        if (!c.named.empty()) EXPECT_EQ(single.named, c.named);
        if (c.name != "header.avi") EXPECT_FALSE(single.named.empty());
        for (int workers : {2, 3, 8})
            for (bool fromMemory : {false, true}) {
                SCOPED_TRACE(std::to_string(workers) + (fromMemory ? " workers, from memory" : " workers"));
                const CheckAnswer shared = checkOn(dir, c.name, workers, fromMemory);
                EXPECT_EQ(shared.named, single.named);
                if (c.road != kEither) EXPECT_EQ(shared.sharedOut, c.road == kSharedOut);
            }
    }
}

// A check stopped part way names the damaged frames before the last done it heard, as the
// check run to the end names them, in a single pass (which hears of every 25th picture) or
// shared out (of each run joined, in order); frames read afterwards are the right ones.
TEST_F(AviFile, AStoppedCheckNamesTheFramesItJudged) {
    const std::string path = writeBars(dir.file("x264.avi"), 60, {0, 1, 20, 33, 34, 59});
    ASSERT_FALSE(path.empty());
    CAviReader reader;
    ASSERT_TRUE(reader.open(path));
    const std::vector<int> whole = reader.undecodableFrames();
    ASSERT_EQ(whole, framesOf({{0, 9}, {20, 29}, {33, 39}, {59, 59}}));
    for (int workers : {1, 3})
        for (int stopFrom : {1, 25, 35}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, stopped from " + std::to_string(stopFrom));
            reader.setCheckWorkers(workers);
            std::vector<int> heard;
            const std::vector<int> named = reader.undecodableFrames([&](int done, int total) {
                EXPECT_EQ(total, 60);
                heard.push_back(done);
                return done < stopFrom;
            });
            ASSERT_FALSE(heard.empty());
            EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
            const int judged = heard.back();
            EXPECT_GE(judged, stopFrom);
            EXPECT_LT(judged, 60);
            std::vector<int> want;
            std::copy_if(whole.begin(), whole.end(), std::back_inserter(want),
                         [&](int i) { return i < judged; });
            EXPECT_EQ(named, want);
            for (int i : {15, 31}) {
                CZZimage frame;
                ASSERT_TRUE(reader.readFrame(i, &frame, ColourWeights{})) << i;
                EXPECT_EQ(brightestColumn(frame) / 4, i) << i;
            }
        }
}

TEST_F(AviFile, OnlyARegularFileIsOpenedAndOnlyItsHeadIsReadBeforeAFrame) {
    const std::string fifo = dir.file("pipe.avi");
    ASSERT_TRUE(makeFifo(fifo));
    LogCapture log;
    CAviReader fromPipe;
    EXPECT_TRUE(returnsWithoutWaitingOn(fifo, [&] { EXPECT_FALSE(fromPipe.open(fifo)); }));
    EXPECT_TRUE(log.contains("failed AVI file open: not a regular file (a named pipe)")) << log.text();

    // Without its index, followed by 4 GiB of hole: the index is looked for chunk by chunk
    // after the frames, through the whole of the file.
    writeGreyFrames(dir, "good.avi", 16, 8, 3);
    std::vector<uint8_t> bytes = *dir.readBytes("good.avi");
    const size_t idx1 = chunkAt(bytes, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    std::fill(bytes.begin() + long(idx1), bytes.end(), 0);
    const std::string hollow = dir.file("hollow.avi");
    ASSERT_TRUE(makeSparseFile(hollow, bytes, 4LL << 30));
    CAviReader reader;
    ASSERT_TRUE(reader.open(hollow));
    EXPECT_LT(reader.bytesRead(), 64LL << 20);
    EXPECT_TRUE(log.contains("no frame within")) << log.text();
    CZZimage frame, want;
    ASSERT_TRUE(reader.readFrame(0, &frame, ColourWeights{}));
    barFrame(want, 16, 8, 0);
    EXPECT_EQ(rowsOf(frame), rowsOf(want));
    EXPECT_LT(reader.bytesRead(), 64LL << 20);

    // An intact file is read without a limit once its first frame is out.
    const std::string big = writeGreyFrames(dir, "big.avi", 1024, 1024, 60);
    CAviReader whole;
    ASSERT_TRUE(whole.open(big));
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(whole.readFrame(i, &frame, ColourWeights{})) << i;
    barFrame(want, 1024, 1024, 59);
    EXPECT_EQ(rowsOf(frame), rowsOf(want));
    EXPECT_GT(whole.bytesRead(), 60LL << 20);
}

TEST_F(AviFile, AFailedWriteLeavesTheOlderFileAlone) {
    const std::string path = dir.write("keep.avi", std::string("older file"));
    {
        CAviWriter writer;
        ASSERT_TRUE(writer.open(path, 16, 8, ZZ_GREY, 25, 1, {}));
        CZZimage frame;
        barFrame(frame, 16, 8, 0);
        EXPECT_TRUE(writer.writeFrame(&frame));
        barFrame(frame, 17, 8, 0);
        EXPECT_FALSE(writer.writeFrame(&frame)); // another size
        CZZimage colour(16, 8, -1, 0, ZZ_RGB);
        EXPECT_FALSE(writer.writeFrame(&colour)); // the uncompressed file is grey
        EXPECT_EQ(writer.framesWritten(), 1);
        writer.discard();
    }
    EXPECT_EQ(dir.read("keep.avi"), "older file");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"keep.avi"});
    {
        CAviWriter writer; // dropped without close
        ASSERT_TRUE(writer.open(path, 16, 8, ZZ_GREY, 25, 1, {}));
    }
    EXPECT_EQ(dir.read("keep.avi"), "older file");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"keep.avi"});

    CAviWriter writer;
    EXPECT_FALSE(writer.open(dir.file("no/such/folder/x.avi"), 16, 8, ZZ_GREY, 25, 1, {}));
    EXPECT_EQ(writer.failure(), CAviWriter::kFileOpen);
    CAviWriter::Settings missing;
    missing.encoder = "no-such-encoder";
    EXPECT_FALSE(writer.open(path, 16, 8, ZZ_GREY, 25, 1, missing));
    EXPECT_EQ(writer.failure(), CAviWriter::kCompressStart);
    EXPECT_FALSE(writer.open(path, 16, 8, ZZ_GREY, 0, 1, {}));
    writer.discard();
    EXPECT_EQ(dir.read("keep.avi"), "older file");
}

TEST_F(AviFile, EncodersStartWithUncompressedAndIncludeX264) {
    ASSERT_TRUE(avcodec_find_encoder_by_name("libx264") != nullptr);
    const std::vector<AviEncoderInfo> encoders = AviEncoders();
    ASSERT_FALSE(encoders.empty());
    EXPECT_EQ(encoders.front().name, kAviUncompressed);
    EXPECT_TRUE(std::any_of(encoders.begin(), encoders.end(),
                            [](const AviEncoderInfo& e) { return e.name == "libx264"; }));
    // Every encoder listed writes a file that reads back.
    for (const AviEncoderInfo& e : encoders) {
        CAviWriter::Settings s;
        s.encoder = e.name;
        const std::string path = writeGreyFrames(dir, e.name + ".avi", 64, 48, 2, s);
        CAviReader reader;
        ASSERT_TRUE(reader.open(path)) << e.name;
        EXPECT_EQ(reader.frameCount(), 2) << e.name;
        CZZimage frame;
        ASSERT_TRUE(reader.readFrame(1, &frame, ColourWeights{})) << e.name;
        EXPECT_EQ(brightestColumn(frame) / 4, 1) << e.name;
    }
}

// Every encoder writes the same bytes on one processor as on all of them: the number of
// threads an encoder takes changes what x264 and the encoders coding slices side by side
// write, and a file must not depend on the machine that wrote it.
TEST_F(AviFile, EncodersWriteTheSameBytesOnAnyNumberOfProcessors) {
    const std::vector<AviEncoderInfo> encoders = AviEncoders();
    for (const char* threaded : {"libx264", "mpeg4"})
        ASSERT_TRUE(std::any_of(encoders.begin(), encoders.end(), [&](const AviEncoderInfo& e) {
            return e.name == threaded;
        })) << threaded;
    for (const AviEncoderInfo& e : encoders) {
        SCOPED_TRACE(e.name);
        CAviWriter::Settings s;
        s.encoder = e.name;
        // 15 rows of blocks, room for many threads.
        writeGreyFrames(dir, e.name + "-all.avi", 320, 240, 12, s);
        {
            OneCpu one;
            ASSERT_TRUE(one.held());
            ASSERT_EQ(OneCpu::usable(), 1);
            writeGreyFrames(dir, e.name + "-one.avi", 320, 240, 12, s);
        }
        const auto all = dir.readBytes(e.name + "-all.avi");
        const auto alone = dir.readBytes(e.name + "-one.avi");
        ASSERT_TRUE(all && alone);
        EXPECT_EQ(all->size(), alone->size());
        EXPECT_TRUE(*all == *alone) << "the bytes differ";
    }
}

} // namespace
