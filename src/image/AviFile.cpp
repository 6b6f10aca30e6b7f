// AVI reading and writing on FFmpeg's libraries. Frames reach the rest of the program
// as CZZimage pixels; colour frames become grey through the DIB reader, so an AVI frame
// turns grey exactly as a 24-bit bitmap does.

#include "image/AviFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

#include "platform/base/Log.h"
#include "image/ByteOrder.h"
#include "image/Dib.h"
#include "image/ZZimage.h"

namespace {

// FFmpeg's own complaints go to the program log, not to the terminal. Its worker threads
// log too; LogPrintf shares nothing with other callers but the file name set at start-up.
void logCallback(void* avcl, int level, const char* format, va_list args) {
    // Only errors and worse get through; FFmpeg's level numbers rise as severity falls, so
    // warnings and information are dropped.
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    // With prefix set, the formatted line begins with the logging context's name.
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    LogPrintf("ffmpeg: %s", line);
}

void routeFFmpegLog() {
    // A function-local static is initialised once even with concurrent callers, so the callback is
    // installed once per process.
    static const bool done = [] {
        av_log_set_callback(logCallback);
        return true;
    }();
    (void)done;
}

// Turns an FFmpeg error code into its message text; the zeroed buffer keeps the string terminated
// whatever av_strerror writes.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Deleters for the unique_ptr aliases below: the FFmpeg free functions take a pointer to the
// pointer, so each is handed its own copy.
struct FormatInputCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecCloser {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsCloser {
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using SwsPtr = std::unique_ptr<SwsContext, SwsCloser>;

// A packed DIB (header, colour table, top-down rows) whose bits a converter fills in place.
class DibBuffer {
public:
    // False when the frame is too large to describe.
    bool shape(int width, int height, int bits) {
        // Header, colour table and rows are summed in 64 bits, so a huge frame is caught by the
        // kMaxBytes check instead of wrapping; only 8-bit DIBs carry the 256-entry table.
        const uint64_t rowBytes = DibRowBytes(uint32_t(bits), width);
        const uint32_t colours = bits == 8 ? 256 : 0;
        const uint64_t head = kBitmapInfoHeaderSize + 4ull * colours;
        const uint64_t size = head + rowBytes * uint64_t(height);
        if (width <= 0 || height <= 0 || size > CZZimage::kMaxBytes) return false;
        // The checks above run before this early return, so a bad shape fails even when one is
        // held; an unchanged shape keeps the bytes and header already written.
        if (m_width == width && m_height == height && m_bits == bits) return true;
        // Converters may write a little past a row's end; the slack keeps that inside.
        m_bytes.assign(size_t(size) + kSlack, 0);
        uint8_t* p = m_bytes.data();
        // A BITMAPINFOHEADER: size, width, height, planes, bit count, compression, image size at
        // byte 20 and colours used at byte 32; every other field stays zero from assign.
        putLE32(p + 0, kBitmapInfoHeaderSize);
        putLEi32(p + 4, width);
        putLEi32(p + 8, -height); // rows top first
        putLE16(p + 12, 1);
        putLE16(p + 14, uint16_t(bits));
        putLE32(p + 16, BI_RGB);
        putLE32(p + 20, uint32_t(rowBytes * uint64_t(height)));
        putLE32(p + 32, colours);
        // The table is a grey ramp, entry i having blue, green and red all equal to i, so 8-bit
        // pixel values read as grey levels.
        for (uint32_t i = 0; i < colours; ++i) {
            p[kBitmapInfoHeaderSize + 4 * i] = p[kBitmapInfoHeaderSize + 4 * i + 1] =
                p[kBitmapInfoHeaderSize + 4 * i + 2] = uint8_t(i);
        }
        m_width = width;
        m_height = height;
        m_bits = bits;
        m_head = size_t(head);
        m_rowBytes = int(rowBytes);
        return true;
    }
    uint8_t* bits() { return m_bytes.data() + m_head; }
    int rowBytes() const { return m_rowBytes; }
    // The DIB handed on leaves out the slack bytes.
    std::span<const uint8_t> dib() const { return {m_bytes.data(), m_bytes.size() - kSlack}; }

private:
    static constexpr size_t kSlack = 64;
    std::vector<uint8_t> m_bytes;
    int m_width = 0, m_height = 0, m_bits = 0;
    size_t m_head = 0;
    int m_rowBytes = 0;
};

// Formats with one byte per pixel, which deliver copies without any conversion.
bool isEightBit(int format) {
    return format == AV_PIX_FMT_GRAY8 || format == AV_PIX_FMT_PAL8;
}

} // namespace

// ---------------------------------------------------------------- reader

struct CAviReader::Impl {
    // Every FFmpeg object is owned through the deleters above; close replaces the whole Impl,
    // which frees them all and resets every index.
    std::unique_ptr<AVFormatContext, FormatInputCloser> format;
    CodecPtr decoder;
    AVStream* stream = nullptr;
    FramePtr frame;       // the latest decoded frame
    FramePtr previous;    // the one before it
    PacketPtr packet;
    SwsPtr sws;
    DibBuffer dib;
    // rate and scale stay 1 when the stream gives no timing at all.
    int width = 0, height = 0, frames = 0, rate = 1, scale = 1;
    int64_t start = 0;    // timestamp of frame 0
    int64_t decoded = -1; // index of the latest decoded frame, -1 none
    int64_t before = -1;  // index of the previous one
    bool endSent = false; // the decoder was told the packets ended
    bool drained = false; // it gave its last frame and must be flushed
    // Counts calls to seekTo, reported by seekCount.
    int seeks = 0;

    // AVI timestamps count frames, so a frame's index is its timestamp less start: start 0 and
    // timestamp 7 give frame 7; a frame without a timestamp is taken as the one after decoded.
    int64_t indexOf(const AVFrame* f) const {
        const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        return ts == AV_NOPTS_VALUE ? decoded + 1 : ts - start;
    }
    bool seekTo(int i);
    int decodeNext();
    bool deliver(const AVFrame* f, CZZimage* image);
};

CAviReader::CAviReader() : m(std::make_unique<Impl>()) {}
CAviReader::~CAviReader() = default;

bool CAviReader::isOpen() const { return m->decoder != nullptr; }
int CAviReader::width() const { return m->width; }
int CAviReader::height() const { return m->height; }
int CAviReader::frameCount() const { return m->frames; }
int CAviReader::rate() const { return m->rate; }
int CAviReader::scale() const { return m->scale; }
int CAviReader::seekCount() const { return m->seeks; }

void CAviReader::close() {
    // A fresh Impl has no decoder, so isOpen is false until open succeeds again.
    m = std::make_unique<Impl>();
}

bool CAviReader::open(const std::string& path) {
    // Whatever an earlier open held is freed first, so any failure below leaves the reader closed.
    close();
    routeFFmpegLog();
    AVFormatContext* raw = nullptr;
    // Only the AVI demuxer: the file is read as what its name says it is.
    if (avformat_open_input(&raw, path.c_str(), av_find_input_format("avi"), nullptr) < 0) {
        LogPrintf("failed AVI file open.");
        return false;
    }
    m->format.reset(raw);
    AVFormatContext* fmt = raw;
    LogPrintf("number of streams=%i\n", int(fmt->nb_streams));
    // Takes the first video stream; the loop stops once one is found and only logs the rest.
    for (unsigned s = 0; s < fmt->nb_streams && m->stream == nullptr; ++s) {
        LogPrintf("try getting stream %i\n", int(s));
        AVStream* st = fmt->streams[s];
        const uint32_t tag = st->codecpar->codec_tag;
        // The codec tag's four bytes in file order, printed as up to four characters.
        const char fcc[4] = {char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24)};
        LogPrintf("fccHandler=%x (%.4s)\n", tag, fcc);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            m->stream = st;
        else
            LogPrintf("skipping non-video stream\n");
    }
    if (m->stream == nullptr) {
        LogPrintf("get stream failed.\n");
        return false;
    }
    LogPrintf("got stream\n");
    AVStream* st = m->stream;
    const AVCodecParameters* par = st->codecpar;
    // AVI streams count time in frames: the time base is scale / rate.
    if (st->time_base.num > 0 && st->time_base.den > 0) {
        m->rate = st->time_base.den;
        m->scale = st->time_base.num;
    } else if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) {
        m->rate = st->avg_frame_rate.num;
        m->scale = st->avg_frame_rate.den;
    }
    LogPrintf("rate=%i scale=%i\n", m->rate, m->scale);

    LogPrintf("stream format size=%i, bits=%i, compression=%x\n", par->extradata_size,
              par->bits_per_coded_sample, par->codec_tag);
    // Three bytes per pixel bounds the 24-bit DIB a delivered frame may need against kMaxBytes.
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide ||
        uint64_t(par->width) * uint64_t(par->height) * 3 > CZZimage::kMaxBytes) {
        LogPrintf("bad stream format.\n");
        return false;
    }
    m->width = par->width;
    m->height = par->height;

    // The count is the smaller of the header's count and the last index entry's frame plus one:
    // 300 in the header and a last entry at timestamp 249 from start 0 give 250.
    m->start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    int64_t frames = st->nb_frames > 0 ? st->nb_frames : 0;
    const int entries = avformat_index_get_entries_count(st);
    if (entries > 0) {
        const AVIndexEntry* last = avformat_index_get_entry(st, entries - 1);
        const int64_t indexed = last ? last->timestamp - m->start + 1 : 0;
        if (indexed > 0) frames = frames > 0 ? std::min(frames, indexed) : indexed;
    }
    // Every frame takes at least a chunk header in the file.
    const int64_t fileSize = fmt->pb ? avio_size(fmt->pb) : -1;
    // An 8000-byte file allows at most 1000 frames, whatever the header claims.
    if (fileSize >= 0) frames = std::min(frames, fileSize / 8);
    m->frames = int(std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max() / 2));
    LogPrintf("openavi %i images, w=%i, h=%i\n", m->frames, m->width, m->height);

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    CodecPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    // A thread count of 0 lets FFmpeg choose how many decoding threads to use.
    if (decoder) decoder->thread_count = 0;
    if (!decoder || avcodec_parameters_to_context(decoder.get(), par) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        LogPrintf("Not available!\n");
        return false;
    }
    m->frame.reset(av_frame_alloc());
    m->previous.reset(av_frame_alloc());
    m->packet.reset(av_packet_alloc());
    if (!m->frame || !m->previous || !m->packet) {
        LogPrintf("could not allocate enough memory!\n");
        return false;
    }
    // The decoder is stored only after every allocation has worked, and isOpen tests it, so a
    // failed open never reports open.
    m->decoder = std::move(decoder);
    return true;
}

// To the key frame at or before frame i.
bool CAviReader::Impl::seekTo(int i) {
    // Flushing the decoder and forgetting both held frames keeps readFrame from matching a frame
    // decoded before the seek; -1 in decoded and before means nothing is held.
    ++seeks;
    avcodec_flush_buffers(decoder.get());
    av_frame_unref(frame.get());
    av_frame_unref(previous.get());
    decoded = before = -1;
    endSent = drained = false;
    const int64_t target = start + i;
    // With AVSEEK_FLAG_BACKWARD the demuxer lands on the key frame at or before the target, so
    // decoding still has to run on to frame i; the fallbacks try frame start, then timestamp 0
    // over the whole file.
    if (av_seek_frame(format.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) >= 0) return true;
    // Without a usable index: from the start.
    return av_seek_frame(format.get(), stream->index, start, AVSEEK_FLAG_BACKWARD) >= 0 ||
           avformat_seek_file(format.get(), -1, std::numeric_limits<int64_t>::min(), 0, 0, 0) >= 0;
}

// One more frame out of the decoder: 0, or AVERROR_EOF at the end of the stream.
int CAviReader::Impl::decodeNext() {
    for (;;) {
        // The latest frame moves to previous and the new one lands in frame; after a failed
        // receive previous is left empty, which is why readFrame checks previous->data[0] before
        // using it.
        av_frame_unref(previous.get());
        av_frame_move_ref(previous.get(), frame.get());
        const int got = avcodec_receive_frame(decoder.get(), frame.get());
        if (got == 0) {
            // before follows the frame just moved into previous, keeping the two indices in step
            // with the two frames.
            before = decoded;
            decoded = indexOf(frame.get());
            return 0;
        }
        // Nothing came: keep what was the latest.
        av_frame_move_ref(frame.get(), previous.get());
        // Once the end was sent, a damaged frame ends the stream as well.
        if (got == AVERROR_EOF || endSent) {
            drained = true;
            return AVERROR_EOF;
        }
        // EAGAIN, or a damaged frame: feed the next packet.
        for (;;) {
            // Any failure to read, end of file included, is taken as the end of input.
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                // A null packet puts the decoder into draining mode; it then gives out what it
                // holds and reports AVERROR_EOF.
                avcodec_send_packet(decoder.get(), nullptr); // drain what it holds
                endSent = true;
                break;
            }
            // Packets of other streams are dropped and reading goes on; only a packet of this
            // stream returns control to receiving.
            const bool ours = packet->stream_index == stream->index;
            // A damaged packet is skipped; the decoder goes on with the next one.
            if (ours) avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (ours) break;
        }
    }
}

bool CAviReader::readFrame(int i, CZZimage* image) {
    Impl& d = *m;
    if (!isOpen() || image == nullptr || i < 0 || i >= d.frames) return false;
    // The two frames kept from the last decoding answer a repeated read or a read one back without
    // touching the file.
    if (d.decoded == i) return d.deliver(d.frame.get(), image);
    if (d.before == i && d.previous->data[0]) return d.deliver(d.previous.get(), image);
    // Decoding on from where we are reaches i without a seek unless a key frame lies between.
    bool onward = !d.drained && d.decoded >= 0 && d.decoded < i;
    if (onward) {
        // The index entry at or before i is the key frame a seek would reach: with frame 10
        // decoded and i 40, a key frame at 30 lies past 11, so seeking skips frames 11 to 29; a
        // key frame at 11 or earlier means decoding on.
        const int key = av_index_search_timestamp(d.stream, d.start + i, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(d.stream, key) : nullptr;
        if (entry && entry->timestamp - d.start > d.decoded + 1) onward = false;
    }
    // A drained decoder, nothing decoded yet, or a target behind the latest frame takes a seek; a
    // failed seek fails the read.
    if (!onward && !d.seekTo(i)) return false;
    for (;;) {
        if (d.decodeNext() < 0) {
            // The stream ended short of i.
            return false;
        }
        if (d.decoded == i) return d.deliver(d.frame.get(), image);
        // Timestamps jumped past i, as when the file holds no chunk for it: with before 38,
        // decoded 41 and i 40, frame 38 is delivered.
        if (d.decoded > i) {
            // Frame i was a dropped frame: the one before it shows on.
            if (d.before >= 0 && d.before < i && d.previous->data[0]) return d.deliver(d.previous.get(), image);
            // With no earlier frame at hand, the first frame after i stands in.
            return d.deliver(d.frame.get(), image);
        }
    }
}

bool CAviReader::Impl::deliver(const AVFrame* f, CZZimage* image) {
    // A frame whose size differs from the stream's is refused instead of being written into a DIB
    // shaped for the stream.
    if (f->width != width || f->height != height || f->data[0] == nullptr) {
        LogPrintf("frame size %ix%i differs from the stream's %ix%i\n", f->width, f->height, width, height);
        return false;
    }
    if (isEightBit(f->format)) {
        // Grey levels and palette indices are taken as they are.
        if (!dib.shape(width, height, 8)) return false;
        // Copied row by row because FFmpeg's line size can exceed the DIB's row length; PAL8
        // frames lose their palette, and their indices read through the grey table.
        for (int y = 0; y < height; ++y)
            std::memcpy(dib.bits() + size_t(y) * size_t(dib.rowBytes()), f->data[0] + ptrdiff_t(y) * f->linesize[0],
                        size_t(width));
    } else {
        if (!dib.shape(width, height, 24)) return false;
        // sws_getCachedContext may free the context it is given and return another, so ownership
        // is released into the call and taken back; unchanged parameters reuse the same context.
        sws.reset(sws_getCachedContext(sws.release(), width, height, AVPixelFormat(f->format), width, height,
                                       AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws) {
            LogPrintf("no conversion from pixel format %i\n", f->format);
            return false;
        }
        // BGR24 rows are written straight into the DIB's bits at the DIB's row length.
        uint8_t* planes[4] = {dib.bits(), nullptr, nullptr, nullptr};
        const int lines[4] = {dib.rowBytes(), 0, 0, 0};
        // A conversion that yields fewer rows than the frame fails the read.
        if (sws_scale(sws.get(), f->data, f->linesize, 0, height, planes, lines) != height) return false;
    }
    return image->readdib(dib.dib(), false);
}

// ---------------------------------------------------------------- encoders

namespace {

// The pixel format an encoder gets: the frames' own when it takes them, else the
// closest it has. H.264 gets 4:2:0, which every player decodes.
AVPixelFormat encoderFormat(const AVCodec* codec, AVPixelFormat source) {
    // An encoder that lists no formats gets the source format unchanged.
    if (codec->pix_fmts == nullptr) return source;
    bool has420 = false;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        // The source format is kept when the encoder lists it, except for H.264, which gets 4:2:0
        // when offered even if it also takes the source.
        if (*p == source && codec->id != AV_CODEC_ID_H264) return source;
        has420 = has420 || *p == AV_PIX_FMT_YUV420P;
    }
    if (codec->id == AV_CODEC_ID_H264 && has420) return AV_PIX_FMT_YUV420P;
    // Otherwise FFmpeg picks the listed format that loses least from the source, with alpha not
    // counted.
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
}

// An encoder context for frames of width x height, padded as its pixel format needs.
CodecPtr openEncoder(const AVCodec* codec, int width, int height, AVPixelFormat source, AVRational timeBase,
                     const CAviWriter::Settings& settings, std::string* error) {
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        *error = "no memory for the encoder";
        return nullptr;
    }
    const AVPixelFormat format = encoderFormat(codec, source);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // Sizes are rounded up to the chroma subsampling: for 4:2:0 both shifts are 1, so 101 by 75
    // becomes 102 by 76.
    const int alignX = desc ? 1 << desc->log2_chroma_w : 1;
    const int alignY = desc ? 1 << desc->log2_chroma_h : 1;
    ctx->width = (width + alignX - 1) / alignX * alignX;
    ctx->height = (height + alignY - 1) / alignY * alignY;
    ctx->pix_fmt = format;
    ctx->time_base = timeBase;
    // The frame rate is the time base inverted: 1/25 gives 25 frames per second.
    ctx->framerate = av_inv_q(timeBase);
    // AVI has no presentation times: every chunk must be the next frame shown.
    ctx->max_b_frames = 0;
    ctx->thread_count = 0; // as many as the machine has: recording must keep up with the camera
    // Zero or negative settings leave FFmpeg's defaults; datarate is given in thousands of bits
    // per second.
    if (settings.keyframe > 0) ctx->gop_size = settings.keyframe;
    if (settings.datarate > 0) ctx->bit_rate = int64_t(settings.datarate) * 1000;
    // Quality runs from 0 to 100, higher meaning better, and a negative value leaves it unset.
    if (settings.quality >= 0) {
        const int q = std::clamp(settings.quality, 0, 100);
        if (codec->id == AV_CODEC_ID_H264) {
            // x264's constant rate factor: quality 100 gives 0, 50 gives 25.5 and 0 gives 51.
            av_opt_set_double(ctx->priv_data, "crf", 51.0 * (100 - q) / 100.0, 0);
        } else {
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            // A fixed quantiser from 31 down to 1: quality 100 gives 1, 50 gives 16 and 0 gives
            // 31, scaled by FF_QP2LAMBDA.
            ctx->global_quality = FF_QP2LAMBDA * (31 - q * 30 / 100);
        }
    }
    // On failure the null return destroys ctx, which frees the half-made context.
    const int opened = avcodec_open2(ctx.get(), codec, nullptr);
    if (opened < 0) {
        *error = std::string("the encoder ") + codec->name + " does not start: " + avError(opened);
        return nullptr;
    }
    return ctx;
}

// True only when the AVI muxer reports that it can store this codec, which avformat_query_codec
// signals with 1.
bool aviTakes(const AVCodec* codec) {
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    return avi && avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

} // namespace

std::vector<AviEncoderInfo> AviEncoders() {
    // Built once per process: the uncompressed entry always leads, and each candidate follows only
    // if it is found, accepted by AVI and able to open.
    static const std::vector<AviEncoderInfo> usable = [] {
        routeFFmpegLog();
        const AviEncoderInfo candidates[] = {
            {"libx264", "H.264 (x264)"},
            {"mjpeg", "Motion JPEG"},
            {"mpeg4", "MPEG-4 part 2"},
            {"libxvid", "MPEG-4 part 2 (Xvid)"},
            {"msmpeg4", "MPEG-4 part 2, Microsoft version 3"},
            {"ffv1", "FFV1 (lossless)"},
            {"huffyuv", "HuffYUV (lossless)"},
            {"utvideo", "Ut Video (lossless)"},
        };
        std::vector<AviEncoderInfo> list{{kAviUncompressed, "Uncompressed frames"}};
        for (const AviEncoderInfo& c : candidates) {
            const AVCodec* codec = avcodec_find_encoder_by_name(c.name.c_str());
            if (codec == nullptr || !aviTakes(codec)) continue;
            // Listed only when it really starts on a small grey frame.
            std::string why;
            // The trial encoder is freed at once; only whether it opened matters.
            if (openEncoder(codec, 64, 48, AV_PIX_FMT_GRAY8, AVRational{1, 25}, {}, &why)) list.push_back(c);
        }
        return list;
    }();
    return usable;
}

// ---------------------------------------------------------------- writer

struct CAviWriter::Impl {
    // Owned here and freed by release, which closes its file first.
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    CodecPtr encoder; // null: uncompressed
    FramePtr frame;
    PacketPtr packet;
    SwsPtr sws;
    std::string path, temp;
    // colourMode is 0 for grey and 1 for any colour; frames counts the frames written and gives
    // each its timestamp.
    int width = 0, height = 0, colourMode = 0, frames = 0;
    bool headerWritten = false;
    Failure failure = kNone;
    std::string error;

    // Records which step failed and why, and returns false so callers can return its result
    // directly.
    bool fail(Failure step, const std::string& why) {
        failure = step;
        error = why;
        return false;
    }
    bool writePacket(AVPacket* pkt);
    bool drainEncoder();
    bool encode(const CZZimage* image);
    bool writeRaw(const CZZimage* image);
    void release();
};

CAviWriter::CAviWriter() : m(std::make_unique<Impl>()) {}
CAviWriter::~CAviWriter() { discard(); }

bool CAviWriter::isOpen() const { return m->headerWritten; }
int CAviWriter::framesWritten() const { return m->frames; }
const std::string& CAviWriter::error() const { return m->error; }
CAviWriter::Failure CAviWriter::failure() const { return m->failure; }

void CAviWriter::Impl::release() {
    // The file is closed before the context is freed; the stream belongs to the context and goes
    // with it.
    if (format) {
        avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
    }
    stream = nullptr;
    encoder.reset();
    frame.reset();
    packet.reset();
    sws.reset();
    // With headerWritten false, isOpen reports closed and writeFrame refuses.
    headerWritten = false;
}

void CAviWriter::discard() {
    m->release();
    // The temporary file is removed whenever temp still names it.
    if (!m->temp.empty()) std::remove(m->temp.c_str());
    m->temp.clear();
}

bool CAviWriter::open(const std::string& path, int width, int height, int colourMode, int rate, int scale,
                      const Settings& settings) {
    // Any earlier file is discarded first, partial output and all.
    discard();
    routeFFmpegLog();
    Impl& d = *m;
    d.failure = kNone;
    d.error.clear();
    d.frames = 0;
    d.path = path;
    d.width = width;
    d.height = height;
    // Every non-zero colour mode is written as 24-bit BGR.
    d.colourMode = colourMode == 0 ? 0 : 1;

    // A new file beside the target, renamed over it when complete.
    std::string pattern = path + ".partXXXXXX";
    // mkstemp replaces the six X's with a unique suffix and creates the file, so pattern becomes
    // the temporary file's name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return d.fail(kFileOpen, "cannot create a file beside " + path + ": " + std::strerror(errno));
    // mkstemp makes it private; the finished file gets the rights a new file would.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat old {};
    // An existing target passes on its permission bits; otherwise a umask of 022 gives 0644.
    fchmod(fd, stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask);
    ::close(fd);
    // temp is recorded at once, so discard, close or the destructor removes the file after any
    // later failure.
    d.temp = pattern;
    if (avformat_alloc_output_context2(&d.format, nullptr, "avi", d.temp.c_str()) < 0 || d.format == nullptr)
        return d.fail(kFileOpen, "no AVI writer");
    const int opened = avio_open(&d.format->pb, d.temp.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) return d.fail(kFileOpen, "cannot write " + d.temp + ": " + avError(opened));

    // The size check comes after the file is created; a failure here leaves the temporary file for
    // discard to delete.
    if (width <= 0 || height <= 0 || width > CAviReader::kMaxSide || height > CAviReader::kMaxSide || rate <= 0 ||
        scale <= 0)
        return d.fail(kSetFormat, "bad frame size or rate");
    AVRational timeBase{scale, rate};
    // The time base is reduced to lowest terms: scale 2 and rate 50 give 1/25.
    av_reduce(&timeBase.num, &timeBase.den, scale, rate, std::numeric_limits<int>::max());
    const AVPixelFormat source = d.colourMode == 0 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24;
    // An empty encoder name or kAviUncompressed writes raw frames with no encoder.
    const bool raw = settings.encoder.empty() || settings.encoder == kAviUncompressed;
    d.packet.reset(av_packet_alloc());
    if (!d.packet) return d.fail(kCompressStart, "no memory for a packet");
    if (!raw) {
        const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
        if (codec == nullptr) return d.fail(kCompressStart, "no encoder " + settings.encoder);
        std::string why;
        d.encoder = openEncoder(codec, width, height, source, timeBase, settings, &why);
        if (!d.encoder) return d.fail(kCompressStart, why);
        // One frame of the encoder's padded size is allocated here and reused for every frame
        // written.
        d.frame.reset(av_frame_alloc());
        if (!d.frame) return d.fail(kCompressStart, "no memory for a frame");
        d.frame->format = d.encoder->pix_fmt;
        d.frame->width = d.encoder->width;
        d.frame->height = d.encoder->height;
        if (av_frame_get_buffer(d.frame.get(), 0) < 0) return d.fail(kCompressStart, "no memory for a frame");
        // What padding the encoder needs stays black.
        const ptrdiff_t lines[4] = {d.frame->linesize[0], d.frame->linesize[1], d.frame->linesize[2],
                                    d.frame->linesize[3]};
        // sws_scale later fills only width by height, so padded rows and columns keep this black;
        // the line sizes are copied because this call takes ptrdiff_t.
        av_image_fill_black(d.frame->data, lines, d.encoder->pix_fmt, d.encoder->color_range, d.frame->width,
                            d.frame->height);
    }

    d.stream = avformat_new_stream(d.format, nullptr);
    if (d.stream == nullptr) return d.fail(kCreateStream, "no stream");
    d.stream->time_base = timeBase;
    d.stream->avg_frame_rate = av_inv_q(timeBase);
    AVCodecParameters* par = d.stream->codecpar;
    // Raw grey frames are stored as 8-bit palette pixels whose grey palette arrives with the first
    // packet.
    if (raw) {
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0; // a plain bitmap
        par->width = width;
        par->height = height;
        par->format = d.colourMode == 0 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24;
        par->bits_per_coded_sample = d.colourMode == 0 ? 8 : 24;
    } else if (avcodec_parameters_from_context(par, d.encoder.get()) < 0) {
        return d.fail(kCreateStream, "stream parameters refused");
    }
    // Only once the header is written does the file count as open; any earlier failure leaves
    // headerWritten false.
    const int header = avformat_write_header(d.format, nullptr);
    if (header < 0) return d.fail(kSetFormat, "the AVI header could not be written: " + avError(header));
    d.headerWritten = true;
    return true;
}

bool CAviWriter::Impl::writePacket(AVPacket* pkt) {
    // Encoded packets carry timestamps in the encoder's time base and are rescaled to the
    // stream's; raw packets pass with their frame counts as they are.
    pkt->stream_index = stream->index;
    if (encoder) av_packet_rescale_ts(pkt, encoder->time_base, stream->time_base);
    const int written = av_write_frame(format, pkt);
    // The packet is released whether or not writing worked.
    av_packet_unref(pkt);
    if (written < 0) return fail(kNone, "a frame could not be written: " + avError(written));
    return true;
}

bool CAviWriter::Impl::drainEncoder() {
    for (;;) {
        const int got = avcodec_receive_packet(encoder.get(), packet.get());
        // EAGAIN means the encoder wants more frames and AVERROR_EOF that it is fully drained;
        // both end the loop without error.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return fail(kNone, "the encoder failed: " + avError(got));
        if (!writePacket(packet.get())) return false;
    }
}

bool CAviWriter::Impl::encode(const CZZimage* image) {
    // Grey and BGR images can both reach an encoder; the converter turns either into the encoder's
    // pixel format.
    const AVPixelFormat source = image->bytesPerPixel() == 1 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24;
    // The cached context is made anew when the source format changes.
    sws.reset(sws_getCachedContext(sws.release(), width, height, source, width, height, encoder->pix_fmt,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws) return fail(kNone, "no conversion to the encoder's pixel format");
    // The encoder may still hold the frame's buffer; making it writable gives a private copy of
    // the contents, so the black padding survives.
    if (av_frame_make_writable(frame.get()) < 0) return fail(kNone, "no memory for a frame");
    const uint8_t* planes[4] = {image->pixels(), nullptr, nullptr, nullptr};
    const int lines[4] = {image->stride(), 0, 0, 0};
    // Only the image's width by height is converted, into the top-left of the padded frame.
    sws_scale(sws.get(), planes, lines, 0, height, frame->data, frame->linesize);
    // The frame count is the timestamp, one unit of the time base per frame.
    frame->pts = frames;
    const int sent = avcodec_send_frame(encoder.get(), frame.get());
    if (sent < 0) return fail(kNone, "the encoder refused a frame: " + avError(sent));
    return drainEncoder();
}

bool CAviWriter::Impl::writeRaw(const CZZimage* image) {
    // Raw frames must match the file's colour mode exactly, since no conversion happens on this
    // path.
    const int bpp = colourMode == 0 ? 1 : 3;
    if (image->bytesPerPixel() != bpp) return fail(kNone, "the frame's colour mode differs from the file's");
    const size_t rowBytes = size_t(DibRowBytes(uint32_t(8 * bpp), width));
    // One packet holds the whole frame, each row padded with zeros to the DIB row length.
    if (av_new_packet(packet.get(), int(rowBytes * size_t(height))) < 0) return fail(kNone, "no memory for a frame");
    for (int y = 0; y < height; ++y) {
        uint8_t* out = packet->data + size_t(y) * rowBytes;
        std::memcpy(out, image->row(y), size_t(width) * size_t(bpp));
        std::memset(out + size_t(width) * size_t(bpp), 0, rowBytes - size_t(width) * size_t(bpp));
    }
    // Only the first packet of a grey file carries the palette.
    if (colourMode == 0 && frames == 0) {
        // The grey palette goes into the file's bitmap header.
        uint8_t* pal = av_packet_new_side_data(packet.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
        if (pal == nullptr) return fail(kNone, "no memory for the palette");
        for (uint32_t i = 0; i < 256; ++i) {
            // Entry i is opaque with red, green and blue all equal to i: 128 gives 0xFF808080.
            const uint32_t argb = 0xFF000000u | i * 0x010101u;
            std::memcpy(pal + 4 * i, &argb, 4);
        }
    }
    packet->pts = packet->dts = frames;
    packet->duration = 1;
    // Every raw frame stands alone, so each packet is marked as a key frame.
    packet->flags |= AV_PKT_FLAG_KEY;
    return writePacket(packet.get());
}

bool CAviWriter::writeFrame(const CZZimage* image) {
    Impl& d = *m;
    if (!d.headerWritten) return d.fail(kNone, "the file is not open");
    // Images of 1 or 3 bytes per pixel at the file's size are accepted here; the raw path also
    // checks the colour mode.
    if (image == nullptr || !image->hasPixels() || image->width() != d.width || image->height() != d.height ||
        (image->bytesPerPixel() != 1 && image->bytesPerPixel() != 3))
        return d.fail(kNone, "the frame's size differs from the file's");
    if (!(d.encoder ? d.encode(image) : d.writeRaw(image))) return false;
    // The count grows only for frames actually written, so it stays the next timestamp.
    ++d.frames;
    return true;
}

bool CAviWriter::close() {
    Impl& d = *m;
    // Closing an unopened or failed writer deletes any temporary file and reports failure.
    if (!d.headerWritten) {
        discard();
        return false;
    }
    bool ok = true;
    if (d.encoder) {
        // A null frame flushes the encoder, so its buffered packets are written before the
        // trailer.
        avcodec_send_frame(d.encoder.get(), nullptr);
        ok = d.drainEncoder();
    }
    // Each later failure overwrites the recorded error; the trailer is still written after a
    // failed drain.
    const int trailer = av_write_trailer(d.format);
    if (trailer < 0) ok = d.fail(kNone, "the AVI index could not be written: " + avError(trailer));
    const int closed = avio_closep(&d.format->pb);
    if (closed < 0) ok = d.fail(kNone, "the file could not be closed: " + avError(closed));
    // The target is replaced only when every step before worked; otherwise discard deletes the
    // partial file.
    if (ok && std::rename(d.temp.c_str(), d.path.c_str()) != 0)
        ok = d.fail(kNone, "cannot put the file in place of " + d.path + ": " + std::strerror(errno));
    // Clearing temp keeps discard from removing anything once the file has moved to path.
    if (ok) d.temp.clear();
    discard();
    return ok;
}
