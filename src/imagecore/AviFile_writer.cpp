// Writing AVI files on FFmpeg's libraries: uncompressed grey or colour frames, or frames
// through one of FFmpeg's encoders, into a file put in place only once complete.

#include "imagecore/AviFile.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "imagecore/AviFile_ffmpeg.h"
#include "imagecore/ByteOrder.h"
#include "imagecore/Dib.h"
#include "imagecore/PassOutput.h"
#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

using namespace avifile;

// ---------------------------------------------------------------- encoders

namespace {

constexpr int kEncoderThreads = 8;

// The pixel format an encoder gets: the frames' own when it takes them, else the
// closest it has. H.264 gets 4:2:0, which every player decodes.
AVPixelFormat encoderFormat(const AVCodec* codec, AVPixelFormat source) {
    if (codec->pix_fmts == nullptr) return source;
    bool has420 = false;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == source && codec->id != AV_CODEC_ID_H264) return source;
        has420 = has420 || *p == AV_PIX_FMT_YUV420P;
    }
    if (codec->id == AV_CODEC_ID_H264 && has420) return AV_PIX_FMT_YUV420P;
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
    const int alignX = desc ? 1 << desc->log2_chroma_w : 1;
    const int alignY = desc ? 1 << desc->log2_chroma_h : 1;
    ctx->width = (width + alignX - 1) / alignX * alignX;
    ctx->height = (height + alignY - 1) / alignY * alignY;
    ctx->pix_fmt = format;
    if (planarYuv8(format)) {
        // The stream says what its levels mean: full range where the bitstream can declare
        // it (H.264 in its video usability information, JPEG always), else the limited range
        // that an unmarked stream is taken to hold.
        const bool full = codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_MJPEG;
        ctx->color_range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        ctx->colorspace = AVCOL_SPC_BT470BG;
    }
    ctx->time_base = timeBase;
    ctx->framerate = av_inv_q(timeBase);
    // AVI has no presentation times: every chunk must be the next frame shown.
    ctx->max_b_frames = 0;
    // A fixed number of threads, not as many as the machine has: x264 and the encoders that
    // code a frame in slices side by side write other bytes for another number, and a file
    // must not depend on the computer that wrote it. Several, for recording keeps up with
    // the camera.
    ctx->thread_count = kEncoderThreads;
    // FFmpeg's own lossy coders share a frame out in slices, never frames out to threads:
    // each thread would keep a rate control of its own, and what a frame costs would
    // depend on which thread took it (Motion JPEG). Lossless coders have none to keep.
    const AVCodecDescriptor* described = avcodec_descriptor_get(codec->id);
    if (!(codec->capabilities & AV_CODEC_CAP_OTHER_THREADS) &&
        !(described && (described->props & AV_CODEC_PROP_LOSSLESS)))
        ctx->thread_type = FF_THREAD_SLICE;
    if (settings.keyframe > 0) ctx->gop_size = settings.keyframe;
    if (settings.datarate > 0) ctx->bit_rate = int64_t(settings.datarate) * 1000;
    if (settings.quality >= 0) {
        const int q = std::clamp(settings.quality, 0, 100);
        if (codec->id == AV_CODEC_ID_H264) {
            av_opt_set_double(ctx->priv_data, "crf", 51.0 * (100 - q) / 100.0, 0);
        } else {
            const int qscale = 31 - q * 30 / 100;
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ctx->global_quality = FF_QP2LAMBDA * qscale;
            // The finest quantiser is the best quality's own, not held back by the default floor.
            ctx->qmin = std::min(ctx->qmin, qscale);
        }
    }
    const int opened = avcodec_open2(ctx.get(), codec, nullptr);
    if (opened < 0) {
        *error = std::string("the encoder ") + codec->name + " does not start: " + avError(opened);
        return nullptr;
    }
    return ctx;
}

// The file of a writing that stopped part way, finished with the whole frames on disc.
class CutAvi {
public:
    CutAvi(const std::string& path, std::string* error) : m_error(error) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0) *m_error = std::strerror(errno);
    }
    ~CutAvi() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CutAvi(const CutAvi&) = delete;
    CutAvi& operator=(const CutAvi&) = delete;

    // keys[k]: frame k was a key frame. Returns the frames kept, 0 when none could be.
    int finish(const std::vector<bool>& keys) {
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
        m_size = st.st_size;
        uint8_t head[12];
        if (!readAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
            std::memcmp(head + 8, "AVI ", 4) != 0)
            return failed("not an AVI file");
        walkHeaders(12, m_size);
        if (m_movi < 0) return failed("no movie list");
        findFrames();
        int kept = int(std::min(m_frames.size(), keys.size()));
        for (int64_t room = 0; kept > 0;) {
            if (writeIndex(kept, keys) && writeCounts(kept)) return kept;
            if (errno != ENOSPC && errno != EFBIG && errno != EDQUOT) return failed(std::strerror(errno));
            // No room for the index after the last frame: the last frames make room for it,
            // more of them at each try.
            room = std::max<int64_t>(2 * room, 16 * int64_t(kept) + 8 + 4096);
            kept = frameBefore(endOf(kept - 1) - room);
        }
        return failed("no room for the index");
    }

private:
    struct Chunk {
        int64_t at;
        uint32_t size;
    };

    int failed(const std::string& why) {
        *m_error = why;
        return 0;
    }
    bool readAt(int64_t at, uint8_t* bytes, size_t n) const {
        return at >= 0 && at + int64_t(n) <= m_size && ::pread(m_fd, bytes, n, at) == ssize_t(n);
    }
    bool put32(int64_t at, uint32_t v) const {
        uint8_t bytes[4];
        putLE32(bytes, v);
        return ::pwrite(m_fd, bytes, 4, at) == 4;
    }
    int64_t endOf(int frame) const {
        if (frame < 0) return m_movi + 12;
        const Chunk& c = m_frames[size_t(frame)];
        return c.at + 8 + c.size + (c.size & 1);
    }
    // The number of frames that end at or before at.
    int frameBefore(int64_t at) const {
        int n = 0;
        while (size_t(n) < m_frames.size() && endOf(n) <= at)
            ++n;
        return n;
    }
    // The header lists, down to the movie list, whose position is kept.
    void walkHeaders(int64_t from, int64_t to) {
        uint8_t chunk[12];
        for (int64_t at = from; m_movi < 0 && at + 12 <= to && readAt(at, chunk, 12);) {
            const uint32_t size = getLE32(chunk + 4);
            if (std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "movi", 4) == 0) {
                m_movi = at;
                return;
            }
            if (std::memcmp(chunk, "LIST", 4) == 0)
                walkHeaders(at + 12, std::min<int64_t>(at + 8 + size, to));
            else if (std::memcmp(chunk, "avih", 4) == 0 && size >= 20)
                m_counts.push_back(at + 8 + 16);
            else if (std::memcmp(chunk, "strh", 4) == 0 && size >= 36)
                m_counts.push_back(at + 8 + 32);
            else if (std::memcmp(chunk, "dmlh", 4) == 0 && size >= 4)
                m_counts.push_back(at + 8);
            at += 8 + int64_t(size) + (size & 1);
        }
    }
    // The whole video chunks of the movie list.
    void findFrames() {
        uint8_t chunk[8];
        for (int64_t at = m_movi + 12; at + 8 <= m_size && readAt(at, chunk, 8);) {
            const uint32_t size = getLE32(chunk + 4);
            if (at + 8 + int64_t(size) > m_size) break;
            if (chunk[0] == '0' && chunk[1] == '0' && chunk[2] == 'd') m_frames.push_back({at, size});
            at += 8 + int64_t(size) + (size & 1);
        }
    }
    bool writeIndex(int kept, const std::vector<bool>& keys) {
        const int64_t at = endOf(kept - 1);
        if (::ftruncate(m_fd, at) != 0) return false;
        std::vector<uint8_t> index(8 + 16 * size_t(kept));
        std::memcpy(index.data(), "idx1", 4);
        putLE32(index.data() + 4, uint32_t(16 * kept));
        for (int k = 0; k < kept; ++k) {
            uint8_t* e = index.data() + 8 + 16 * size_t(k);
            const Chunk& c = m_frames[size_t(k)];
            if (!readAt(c.at, e, 4)) return false;
            putLE32(e + 4, keys[size_t(k)] ? 0x10 : 0); // a key frame
            putLE32(e + 8, uint32_t(c.at - (m_movi + 8)));
            putLE32(e + 12, c.size);
        }
        for (size_t done = 0; done < index.size();) {
            const ssize_t n = ::pwrite(m_fd, index.data() + done, index.size() - done, at + int64_t(done));
            if (n <= 0) {
                const int why = n < 0 ? errno : ENOSPC;
                if (::ftruncate(m_fd, at) != 0)
                    LogPrintf("cannot cut %lld: %s\n", (long long)at, std::strerror(errno));
                errno = why;
                return false;
            }
            done += size_t(n);
        }
        m_size = at + int64_t(index.size());
        return true;
    }
    bool writeCounts(int kept) const {
        const int64_t moviEnd = endOf(kept - 1);
        bool ok = put32(4, uint32_t(m_size - 8)) && put32(m_movi + 4, uint32_t(moviEnd - (m_movi + 8)));
        for (int64_t at : m_counts)
            ok = ok && put32(at, uint32_t(kept));
        return ok && ::fsync(m_fd) == 0;
    }

    int m_fd = -1;
    std::string* m_error;
    int64_t m_size = 0;
    int64_t m_movi = -1;           // where the movie list starts
    std::vector<int64_t> m_counts; // where the headers count frames
    std::vector<Chunk> m_frames;
};

bool aviTakes(const AVCodec* codec) {
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    return avi && avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

} // namespace

std::vector<AviEncoderInfo> AviEncoders() {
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
            if (openEncoder(codec, 64, 48, AV_PIX_FMT_GRAY8, AVRational{1, 25}, {}, &why)) list.push_back(c);
        }
        return list;
    }();
    return usable;
}

// ---------------------------------------------------------------- writer

struct CAviWriter::Impl {
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    CodecPtr encoder; // null: uncompressed
    FramePtr frame;
    PacketPtr packet;
    SwsPtr sws;
    CPassOutput output; // the file beside the target until close()
    int width = 0, height = 0, colourMode = 0, frames = 0;
    bool headerWritten = false;
    Failure failure = kNone;
    std::string error;
    int systemError = 0;
    std::vector<bool> keys; // each frame written: a key frame

    bool fail(Failure step, const std::string& why) {
        failure = step;
        error = why;
        return false;
    }
    // An FFmpeg failure: its text, and the system's error number when it is one.
    bool fail(const std::string& why, int code) {
        systemError = code < 0 && code > -4096 ? -code : 0;
        return fail(kNone, why + avError(code));
    }
    bool writePacket(AVPacket* pkt);
    bool drainEncoder();
    bool encode(const CZZimage* image);
    bool writeRaw(const CZZimage* image);
    void release();
};

CAviWriter::CAviWriter() : m(std::make_unique<Impl>()) {}
CAviWriter::~CAviWriter() {
    discard();
}

bool CAviWriter::isOpen() const {
    return m->headerWritten;
}
int CAviWriter::framesWritten() const {
    return m->frames;
}
int CAviWriter::systemError() const {
    return m->systemError;
}
const std::string& CAviWriter::error() const {
    return m->error;
}
CAviWriter::Failure CAviWriter::failure() const {
    return m->failure;
}

void CAviWriter::Impl::release() {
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
    headerWritten = false;
}

void CAviWriter::discard() {
    m->release();
    m->output.discard();
}

bool CAviWriter::open(const std::string& path, int width, int height, int colourMode, int rate, int scale,
                      const Settings& settings) {
    discard();
    routeFFmpegLog();
    Impl& d = *m;
    d.failure = kNone;
    d.error.clear();
    d.systemError = 0;
    d.keys.clear();
    d.frames = 0;
    d.width = width;
    d.height = height;
    d.colourMode = colourMode == 0 ? 0 : 1;

    // A new file beside the target, renamed over it when complete.
    if (!d.output.begin(path)) return d.fail(kFileOpen, d.output.error());
    const std::string& temp = d.output.temp();
    if (avformat_alloc_output_context2(&d.format, nullptr, "avi", temp.c_str()) < 0 || d.format == nullptr)
        return d.fail(kFileOpen, "no AVI writer");
    const int opened = avio_open(&d.format->pb, temp.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) return d.fail(kFileOpen, "cannot write " + temp + ": " + avError(opened));

    if (width <= 0 || height <= 0 || width > CAviReader::kMaxSide || height > CAviReader::kMaxSide ||
        rate <= 0 || scale <= 0)
        return d.fail(kSetFormat, "bad frame size or rate");
    AVRational timeBase{scale, rate};
    av_reduce(&timeBase.num, &timeBase.den, scale, rate, std::numeric_limits<int>::max());
    const AVPixelFormat source = d.colourMode == 0 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24;
    const bool raw = settings.encoder.empty() || settings.encoder == kAviUncompressed;
    d.packet.reset(av_packet_alloc());
    if (!d.packet) return d.fail(kCompressStart, "no memory for a packet");
    if (!raw) {
        const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
        if (codec == nullptr) return d.fail(kCompressStart, "no encoder " + settings.encoder);
        std::string why;
        d.encoder = openEncoder(codec, width, height, source, timeBase, settings, &why);
        if (!d.encoder) return d.fail(kCompressStart, why);
        d.frame.reset(av_frame_alloc());
        if (!d.frame) return d.fail(kCompressStart, "no memory for a frame");
        d.frame->format = d.encoder->pix_fmt;
        d.frame->width = d.encoder->width;
        d.frame->height = d.encoder->height;
        if (av_frame_get_buffer(d.frame.get(), 0) < 0) return d.fail(kCompressStart, "no memory for a frame");
        // What padding the encoder needs stays black.
        const ptrdiff_t lines[4] = {d.frame->linesize[0], d.frame->linesize[1], d.frame->linesize[2],
                                    d.frame->linesize[3]};
        av_image_fill_black(d.frame->data, lines, d.encoder->pix_fmt, d.encoder->color_range, d.frame->width,
                            d.frame->height);
    }

    d.stream = avformat_new_stream(d.format, nullptr);
    if (d.stream == nullptr) return d.fail(kCreateStream, "no stream");
    d.stream->time_base = timeBase;
    d.stream->avg_frame_rate = av_inv_q(timeBase);
    AVCodecParameters* par = d.stream->codecpar;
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
    const int header = avformat_write_header(d.format, nullptr);
    if (header < 0) return d.fail(kSetFormat, "the AVI header could not be written: " + avError(header));
    d.headerWritten = true;
    return true;
}

bool CAviWriter::Impl::writePacket(AVPacket* pkt) {
    pkt->stream_index = stream->index;
    if (encoder) av_packet_rescale_ts(pkt, encoder->time_base, stream->time_base);
    const bool key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
    const int written = av_write_frame(format, pkt);
    av_packet_unref(pkt);
    if (written < 0) return fail("a frame could not be written: ", written);
    keys.push_back(key);
    return true;
}

bool CAviWriter::Impl::drainEncoder() {
    for (;;) {
        const int got = avcodec_receive_packet(encoder.get(), packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return fail("the encoder failed: ", got);
        if (!writePacket(packet.get())) return false;
    }
}

namespace {

// Whether every pixel of the frame is grey: one byte a pixel, or three equal ones.
bool isGrey(const CZZimage& image) {
    if (image.bytesPerPixel() == 1) return true;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

} // namespace

bool CAviWriter::Impl::encode(const CZZimage* image) {
    if (av_frame_make_writable(frame.get()) < 0) return fail(kNone, "no memory for a frame");
    if (const AVPixFmtDescriptor* d = planarYuv8(encoder->pix_fmt); d && isGrey(*image)) {
        // Grey goes out as its luma with chroma exactly neutral: the converter gives chroma
        // a level off neutral (a tint in every player) and luma rounded twice.
        const bool full = encoder->color_range == AVCOL_RANGE_JPEG;
        uint8_t luma[256];
        for (int g = 0; g < 256; ++g)
            luma[g] = uint8_t(full ? g : 16 + (g * 219 + 127) / 255);
        const int step = image->bytesPerPixel();
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = image->row(y);
            uint8_t* out = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
            for (int x = 0; x < width; ++x)
                out[x] = luma[in[x * step]];
        }
        const int chromaW = AV_CEIL_RSHIFT(width, int(d->log2_chroma_w));
        for (int c = 1; c < 3; ++c)
            for (int y = 0; y < AV_CEIL_RSHIFT(height, int(d->log2_chroma_h)); ++y)
                std::memset(frame->data[c] + ptrdiff_t(y) * frame->linesize[c], kNeutralChroma,
                            size_t(chromaW));
    } else {
        const AVPixelFormat source = image->bytesPerPixel() == 1 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24;
        // The cached context is made anew when the source format changes.
        sws.reset(sws_getCachedContext(sws.release(), width, height, source, width, height, encoder->pix_fmt,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws) return fail(kNone, "no conversion to the encoder's pixel format");
        if (planarYuv8(encoder->pix_fmt)) {
            // Colour by the matrix and into the range the stream declares.
            const int* matrix = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(sws.get(), matrix, 1, matrix, encoder->color_range == AVCOL_RANGE_JPEG,
                                     0, 1 << 16, 1 << 16);
        }
        const uint8_t* planes[4] = {image->pixels(), nullptr, nullptr, nullptr};
        const int lines[4] = {image->stride(), 0, 0, 0};
        sws_scale(sws.get(), planes, lines, 0, height, frame->data, frame->linesize);
    }
    frame->pts = frames;
    const int sent = avcodec_send_frame(encoder.get(), frame.get());
    if (sent < 0) return fail(kNone, "the encoder refused a frame: " + avError(sent));
    return drainEncoder();
}

bool CAviWriter::Impl::writeRaw(const CZZimage* image) {
    const int bpp = colourMode == 0 ? 1 : 3;
    if (image->bytesPerPixel() != bpp) return fail(kNone, "the frame's colour mode differs from the file's");
    const size_t rowBytes = size_t(DibRowBytes(uint32_t(8 * bpp), width));
    if (av_new_packet(packet.get(), int(rowBytes * size_t(height))) < 0)
        return fail(kNone, "no memory for a frame");
    for (int y = 0; y < height; ++y) {
        uint8_t* out = packet->data + size_t(y) * rowBytes;
        std::memcpy(out, image->row(y), size_t(width) * size_t(bpp));
        std::memset(out + size_t(width) * size_t(bpp), 0, rowBytes - size_t(width) * size_t(bpp));
    }
    if (colourMode == 0 && frames == 0) {
        // The grey palette goes into the file's bitmap header.
        uint8_t* pal = av_packet_new_side_data(packet.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
        if (pal == nullptr) return fail(kNone, "no memory for the palette");
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t argb = 0xFF000000u | i * 0x010101u;
            std::memcpy(pal + 4 * i, &argb, 4);
        }
    }
    packet->pts = packet->dts = frames;
    packet->duration = 1;
    packet->flags |= AV_PKT_FLAG_KEY;
    return writePacket(packet.get());
}

bool CAviWriter::writeFrame(const CZZimage* image) {
    Impl& d = *m;
    if (!d.headerWritten) return d.fail(kNone, "the file is not open");
    if (image == nullptr || !image->hasPixels() || image->width() != d.width || image->height() != d.height ||
        (image->bytesPerPixel() != 1 && image->bytesPerPixel() != 3))
        return d.fail(kNone, "the frame's size differs from the file's");
    if (!(d.encoder ? d.encode(image) : d.writeRaw(image))) return false;
    ++d.frames;
    return true;
}

bool CAviWriter::close() {
    Impl& d = *m;
    if (!d.headerWritten) {
        discard();
        return false;
    }
    bool ok = true;
    if (d.encoder) {
        avcodec_send_frame(d.encoder.get(), nullptr);
        ok = d.drainEncoder();
    }
    const int trailer = av_write_trailer(d.format);
    if (trailer < 0) ok = d.fail("the AVI index could not be written: ", trailer);
    const int closed = avio_closep(&d.format->pb);
    if (closed < 0) ok = d.fail("the file could not be closed: ", closed);
    if (ok && !d.output.commit()) ok = d.fail(kNone, d.output.error());
    // A failed file stays beside the target for keepWritten() until discarded.
    d.release();
    return ok;
}

int CAviWriter::keepWritten() {
    Impl& d = *m;
    d.release();
    if (!d.output.isOpen()) return 0;
    std::string why;
    const int kept = CutAvi(d.output.temp(), &why).finish(d.keys);
    if (kept > 0 && d.output.commit()) return kept;
    if (kept > 0) why = d.output.error();
    d.fail(kNone, "nothing kept of " + d.output.target() + ": " + why);
    d.output.discard();
    return 0;
}
