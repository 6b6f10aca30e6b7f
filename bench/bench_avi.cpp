// AVI files on camera-sized frames (1024 x 768 grey): export of 500 frames uncompressed
// and through H.264, random access into both kinds of file, and, when the ffmpeg program
// is on the path, the same H.264 encoding done by it for comparison. Then playback of an
// H.264 recording at 2048 x 1536 on one core beside FFmpeg's decoder alone, and the check
// of a damaged H.264 recording for frames it cannot show, shared out to all cores beside
// its single pass on one.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "DidWork.h"
#include "PairedTiming.h"
#include "SmokeRun.h"
#include "imagecore/AviFile.h"
#include "imagecore/ZZimage.h"
#include "platform/framework/ArchiveStream.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
const int kFrames = steadyOrSmoke(500, 50);
constexpr int kPatterns = 25; // distinct frames, cycled

// A folder for the files of the run, removed at exit.
const std::string& workDir() {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string* dir = [] {
        char name[] = "/tmp/bench_avi_XXXXXX";
        const char* made = mkdtemp(name);
        auto* path = new std::string(made ? made : "/tmp/bench_avi");
        std::atexit([] { std::system(("rm -rf '" + workDir() + "'").c_str()); });
        return path;
    }();
    return *dir;
}

// Textured frames with a bar that moves, so the encoder has motion to find.
const std::vector<CZZimage>& patterns() {
    static const std::vector<CZZimage> frames = [] {
        std::vector<CZZimage> v(kPatterns);
        uint32_t seed = 12345;
        for (int i = 0; i < kPatterns; ++i) {
            v[size_t(i)].resize(kWidth, kHeight, 1);
            for (int y = 0; y < kHeight; ++y) {
                uint8_t* p = v[size_t(i)].row(y);
                for (int x = 0; x < kWidth; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const bool bar = x >= 30 * i && x < 30 * i + 20;
                    p[x] = bar ? 240 : uint8_t(((x + 2 * i) / 16 + (y + i) / 12) * 3 + (seed >> 29));
                }
            }
        }
        return v;
    }();
    return frames;
}

bool writeFrames(const std::string& path, const std::string& encoder, int keyframes = 0) {
    CAviWriter writer;
    CAviWriter::Settings settings;
    settings.encoder = encoder;
    settings.keyframe = keyframes;
    if (!writer.open(path, kWidth, kHeight, 0, 25, 1, settings)) return false;
    for (int i = 0; i < kFrames; ++i)
        if (!writer.writeFrame(&patterns()[size_t(i % kPatterns)])) return false;
    return writer.close();
}

// Our H.264 export rate of each repetition, for the comparison with ffmpeg.
std::vector<double> x264FramesPerSecond;

void exportFrames(benchmark::State& state, const std::string& encoder) {
    patterns();
    const std::string path = workDir() + "/export-" + encoder + ".avi";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!writeFrames(path, encoder)) state.SkipWithError("export failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    CAviReader written;
    if (!didWork(state, written.open(path) && written.frameCount() == kFrames, "every frame exported"))
        return;
    const double fps = double(kFrames) * double(state.iterations()) / seconds;
    state.counters["frames_per_s"] = fps;
    if (encoder == "libx264") x264FramesPerSecond.push_back(fps);
}

void BM_ExportUncompressed(benchmark::State& state) {
    exportFrames(state, kAviUncompressed);
}
BENCHMARK(BM_ExportUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportX264(benchmark::State& state) {
    exportFrames(state, "libx264");
}
BENCHMARK(BM_ExportX264)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 500-frame file written once (H.264: key frames as a recording places them), opened.
bool openRecording(benchmark::State& state, const std::string& encoder, CAviReader* reader) {
    const std::string path = workDir() + "/read-" + encoder + ".avi";
    if (access(path.c_str(), F_OK) != 0 && !writeFrames(path, encoder, kAviRecordingKeyframes)) {
        state.SkipWithError("could not write the file");
        return false;
    }
    if (!reader->open(path)) {
        state.SkipWithError("could not open the file");
        return false;
    }
    return true;
}

// Random frames.
void readRandom(benchmark::State& state, const std::string& encoder) {
    CAviReader reader;
    if (!openRecording(state, encoder, &reader)) return;
    std::mt19937 pick(7);
    std::uniform_int_distribution<int> frame(0, reader.frameCount() - 1);
    CZZimage image;
    for (auto _ : state) {
        if (!reader.readFrame(frame(pick), &image, ColourWeights{})) state.SkipWithError("frame not read");
        benchmark::DoNotOptimize(image.pixels());
    }
    didWork(state, image.width() == kWidth && image.height() == kHeight, "frames decoded");
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadRandomUncompressed(benchmark::State& state) {
    readRandom(state, kAviUncompressed);
}
BENCHMARK(BM_ReadRandomUncompressed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadRandomX264(benchmark::State& state) {
    readRandom(state, "libx264");
}
BENCHMARK(BM_ReadRandomX264)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames in order: each read decodes one more frame.
void BM_ReadSequentialX264(benchmark::State& state) {
    CAviReader reader;
    if (!openRecording(state, "libx264", &reader)) return;
    CZZimage image;
    int i = 0;
    for (auto _ : state) {
        if (!reader.readFrame(i, &image, ColourWeights{})) state.SkipWithError("frame not read");
        i = (i + 1) % reader.frameCount();
    }
    didWork(state, image.width() == kWidth && image.height() == kHeight, "frames decoded");
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadSequentialX264)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The ffmpeg program encoding the same frames from a raw file with the same settings
// (4:2:0, no B-frames); frames_per_s is its rate, and ours_time/ffmpeg_time our time per
// frame (at the median of our export's repetitions) over its time per frame: below 1 we
// are faster.
void BM_FfmpegProgramX264(benchmark::State& state) {
    const std::string raw = workDir() + "/frames.gray";
    if (access(raw.c_str(), F_OK) != 0) {
        FILE* f = std::fopen(raw.c_str(), "wb");
        for (int i = 0; f && i < kFrames; ++i)
            for (int y = 0; y < kHeight; ++y)
                std::fwrite(patterns()[size_t(i % kPatterns)].row(y), 1, kWidth, f);
        if (f) std::fclose(f);
    }
    const std::string encoded = workDir() + "/ffmpeg.avi";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt gray -s " +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r 25 -i '" + raw +
                                "' -c:v libx264 -bf 0 -pix_fmt yuv420p '" + encoded + "'";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    CAviReader written;
    if (!didWork(state, written.open(encoded) && written.frameCount() == kFrames, "every frame encoded"))
        return;
    const double fps = double(kFrames) * double(state.iterations()) / seconds;
    state.counters["frames_per_s"] = fps;
    if (!x264FramesPerSecond.empty())
        state.counters["ours_time/ffmpeg_time"] = fps / paired::median(x264FramesPerSecond);
}
// The ffmpeg program is no part of the build: without it the comparison is left out, as the
// yardsticks built from libraries are where those are missing.
[[maybe_unused]] const benchmark::internal::Benchmark* const ffmpegProgram = [] {
    if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_avi: ffmpeg is not on the path; BM_FfmpegProgramX264 is left out\n");
        return static_cast<benchmark::internal::Benchmark*>(nullptr);
    }
    return benchmark::RegisterBenchmark("BM_FfmpegProgramX264", BM_FfmpegProgramX264)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}();

// ---- playback of an H.264 recording at camera size

constexpr int kCamWidth = 2048;
constexpr int kCamHeight = 1536;
constexpr int kCamFrames = 60; // a second at 60 frames a second, looped
constexpr double kFrameIntervalMs = 1000.0 / 60.0;

// Writes count frames of width x height at rate frames a second, skin-like texture with noise
// and a dark loop that moves, as a recording is written; false when that failed.
bool writeSkin(const std::string& file, int width, int height, int count, int rate) {
    CAviWriter writer;
    CAviWriter::Settings settings;
    settings.encoder = kAviRecordingEncoder;
    settings.keyframe = kAviRecordingKeyframes;
    bool ok = writer.open(file, width, height, 0, rate, 1, settings);
    CZZimage frame;
    frame.resize(width, height, 1);
    uint32_t seed = 777;
    const int left = width * 900 / kCamWidth, top = height * 400 / kCamHeight;
    for (int i = 0; ok && i < count; ++i) {
        for (int y = 0; y < height; ++y) {
            uint8_t* p = frame.row(y);
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const bool loop = x >= left + 4 * i && x < left + 40 + 4 * i && y > top;
                p[x] = loop ? 60 : uint8_t(150 + ((x / 24 + y / 18) % 5) * 8 + (seed >> 28));
            }
        }
        ok = writer.writeFrame(&frame);
    }
    return ok && writer.close();
}

const std::string& cameraRecording() {
    static const std::string path = [] {
        const std::string file = workDir() + "/camera.avi";
        return writeSkin(file, kCamWidth, kCamHeight, kCamFrames, 60) ? file : std::string();
    }();
    return path;
}

// FFmpeg's decoder alone on one thread, reading the file in order and starting again at
// its end.
class PlainDecoder {
public:
    explicit PlainDecoder(const std::string& path) {
        if (avformat_open_input(&m_format, path.c_str(), nullptr, nullptr) < 0) return;
        avformat_find_stream_info(m_format, nullptr);
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0) return;
        const AVCodec* codec = avcodec_find_decoder(m_format->streams[m_stream]->codecpar->codec_id);
        m_codec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!m_codec) return;
        avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar);
        m_codec->thread_count = 1;
        if (avcodec_open2(m_codec, codec, nullptr) < 0) avcodec_free_context(&m_codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
    }
    ~PlainDecoder() {
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }
    bool ok() const { return m_codec != nullptr; }
    // The next frame, null when none could be decoded.
    const AVFrame* next() {
        for (int tries = 0; tries < 2; ++tries) {
            for (;;) {
                if (avcodec_receive_frame(m_codec, m_frame) == 0) return m_frame;
                const int read = av_read_frame(m_format, m_packet);
                if (read < 0) break;
                if (m_packet->stream_index == m_stream) avcodec_send_packet(m_codec, m_packet);
                av_packet_unref(m_packet);
            }
            // At the end: drain, then from the start.
            avcodec_send_packet(m_codec, nullptr);
            if (avcodec_receive_frame(m_codec, m_frame) == 0) return m_frame;
            avcodec_flush_buffers(m_codec);
            av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD);
        }
        return nullptr;
    }

private:
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_stream = -1;
};

// The luma rows of a frame into a grey image: the plainest grey there is.
PAIRED_PLAIN_LOOP void copyLuma(const AVFrame* f, CZZimage* image) {
    for (int y = 0; y < f->height; ++y)
        std::memcpy(image->row(y), f->data[0] + ptrdiff_t(y) * f->linesize[0], size_t(f->width));
}

// The next frame of the recording on one core: ours (the movie's reader, one decoder
// thread) beside FFmpeg's decoder with the luma rows copied (yardstick "luma"), each in
// one loop (PairedTiming.h). frame_per_interval is our median time over the 16.7 ms a
// frame lasts at 60 frames a second. BM_PlaybackX264ThroughColour times the grey made as
// the reader made it before: the decoder, the conversion to blue-green-red, and the
// bitmap reader's grey.
void BM_PlaybackX264(benchmark::State& state) {
    const std::string& path = cameraRecording();
    CAviReader reader;
    reader.setDecoderThreads(1);
    PlainDecoder plain(path);
    if (path.empty() || !reader.open(path) || !plain.ok()) {
        state.SkipWithError("the recording could not be written or opened");
        return;
    }
    CZZimage ours, theirs;
    theirs.resize(kCamWidth, kCamHeight, 1);
    int i = 0;
    const paired::Medians m = paired::measure(
        state,
        [&] {
            if (!reader.readFrame(i, &ours, ColourWeights{})) std::abort();
            i = (i + 1) % reader.frameCount();
        },
        [&] {
            const AVFrame* f = plain.next();
            if (!f) std::abort();
            copyLuma(f, &theirs);
        });
    paired::report(state, "luma", m);
    state.counters["frame_per_interval"] = m.ours * 1000.0 / kFrameIntervalMs;
    didWork(state, ours.width() == kCamWidth && theirs.width() == kCamWidth, "frames decoded");
}
BENCHMARK(BM_PlaybackX264)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlaybackX264ThroughColour(benchmark::State& state) {
    const std::string& path = cameraRecording();
    PlainDecoder plain(path);
    if (path.empty() || !plain.ok()) {
        state.SkipWithError("the recording could not be written or opened");
        return;
    }
    const int stride = kCamWidth * 3;
    std::vector<uint8_t> dib(40 + size_t(stride) * kCamHeight);
    const uint8_t header[40] = {40,
                                0,
                                0,
                                0,
                                uint8_t(kCamWidth),
                                uint8_t(kCamWidth >> 8),
                                0,
                                0,
                                uint8_t(-kCamHeight),
                                uint8_t((-kCamHeight) >> 8),
                                0xff,
                                0xff,
                                1,
                                0,
                                24,
                                0};
    std::memcpy(dib.data(), header, sizeof header);
    SwsContext* sws = nullptr;
    CZZimage grey;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const AVFrame* f = plain.next();
        if (!f) std::abort();
        sws = sws_getCachedContext(sws, kCamWidth, kCamHeight, AVPixelFormat(f->format), kCamWidth,
                                   kCamHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* planes[4] = {dib.data() + 40, nullptr, nullptr, nullptr};
        const int lines[4] = {stride, 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, kCamHeight, planes, lines);
        if (!grey.readdib(dib, false, ColourWeights{})) std::abort();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sws_freeContext(sws);
    state.counters["frame_per_interval"] =
        ms / double(std::max<int64_t>(state.iterations(), 1)) / kFrameIntervalMs;
}
BENCHMARK(BM_PlaybackX264ThroughColour)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the check of a whole H.264 file for damaged frames

const int kCheckFrames = steadyOrSmoke(400, 60);

// A recording of the camera's skin (writeSkin) with the chunks of three frames overwritten:
// one between key frames, one in the middle and the last one. named: the frames the check
// must name, each damaged one and those after it up to the next key frame of the file's
// index. The path is empty when it could not be made.
struct DamagedRecording {
    std::string path;
    std::vector<int> named;
};

const DamagedRecording& damagedRecording() {
    static const DamagedRecording made = [] {
        DamagedRecording d{workDir() + "/damaged.avi", {}};
        bool ok = writeSkin(d.path, kWidth, kHeight, kCheckFrames, 25);
        // Where each frame's bytes lie and which are key frames, as FFmpeg's demuxer finds them.
        std::vector<std::pair<int64_t, int>> chunks;
        std::vector<bool> key;
        AVFormatContext* fmt = nullptr;
        if (ok && avformat_open_input(&fmt, d.path.c_str(), nullptr, nullptr) >= 0) {
            AVPacket* packet = av_packet_alloc();
            while (packet && av_read_frame(fmt, packet) >= 0) {
                chunks.emplace_back(packet->pos, packet->size);
                key.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
            avformat_close_input(&fmt);
        }
        ok = ok && chunks.size() == size_t(kCheckFrames);
        FILE* f = ok ? std::fopen(d.path.c_str(), "r+b") : nullptr;
        for (const int k : {10, kCheckFrames / 2, kCheckFrames - 1}) {
            if (!f) break;
            const std::vector<uint8_t> junk(size_t(chunks[size_t(k)].second), uint8_t(0x5A));
            ok = std::fseek(f, long(chunks[size_t(k)].first), SEEK_SET) == 0 &&
                 std::fwrite(junk.data(), 1, junk.size(), f) == junk.size() && ok;
            for (int i = k; i < kCheckFrames && (i == k || !key[size_t(i)]); ++i)
                d.named.push_back(i);
        }
        ok = f && std::fclose(f) == 0 && ok;
        if (!ok) d.path.clear();
        return d;
    }();
    return made;
}

// The check of the damaged recording on as many workers as the process may use (ours),
// beside the single pass on one worker (yardstick "one_pass"), each in one loop
// (PairedTiming.h) and each run required to name exactly the damaged frames.
// frames_per_s and one_pass_frames_per_s: the frames checked a second, at the medians.
void BM_CheckX264(benchmark::State& state) {
    const DamagedRecording& file = damagedRecording();
    CAviReader ours, onePass;
    onePass.setCheckWorkers(1);
    if (file.path.empty() || !ours.open(file.path) || !onePass.open(file.path)) {
        state.SkipWithError("the damaged recording could not be written or opened");
        return;
    }
    std::vector<int> oursNamed, onePassNamed;
    const paired::Medians m = paired::measure(
        state, [&] { oursNamed = ours.undecodableFrames(); },
        [&] { onePassNamed = onePass.undecodableFrames(); }, 1, [&] { oursNamed.clear(); },
        [&] { onePassNamed.clear(); }, [&] { return oursNamed == file.named; },
        [&] { return onePassNamed == file.named; });
    paired::report(state, "one_pass", m);
    state.counters["frames_per_s"] = m.ours > 0 ? kCheckFrames / m.ours : 0.0;
    state.counters["one_pass_frames_per_s"] = m.theirs > 0 ? kCheckFrames / m.theirs : 0.0;
}
BENCHMARK(BM_CheckX264)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(steadyOrSmoke(5, 1));

} // namespace
