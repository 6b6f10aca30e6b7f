// What the AVI reader's demuxer reads from and the decoders it opens: the I/O
// callbacks over a file or memory, the demuxer, the codec's name and decoder.

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "imagecore/AviFile_readerParts.h"
#include "platform/base/Log.h"

namespace avireader {

int readInput(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<Input*>(opaque);
    int64_t want = std::min<int64_t>(size, in->size - in->position);
    if (in->limit >= 0) {
        if (in->bytesRead >= in->limit && want > 0) {
            if (!in->overLimit && !in->quiet)
                LogPrintf("AVI file: no frame within %lli bytes, read no further\n", (long long)in->limit);
            in->overLimit = true;
            return AVERROR(EFBIG);
        }
        want = std::min(want, in->limit - in->bytesRead);
    }
    if (want <= 0 || size <= 0) return AVERROR_EOF;
    ssize_t n = 0;
    if (in->fd < 0) {
        std::memcpy(buffer, in->memory.data() + in->position, size_t(want));
        n = ssize_t(want);
    } else {
        do {
            n = ::pread(in->fd, buffer, size_t(want), off_t(in->position));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
    }
    in->position += n;
    in->bytesRead += n;
    return int(n);
}

int64_t seekInput(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<Input*>(opaque);
    int64_t from = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return in->size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        from = in->position;
        break;
    case SEEK_END:
        from = in->size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Offsets come from the file being read and may be anything. Past the end is allowed,
    // as in a file: reading there finds the end.
    int64_t target = 0;
    if (__builtin_add_overflow(from, offset, &target) || target < 0) return AVERROR(EINVAL);
    in->position = target;
    return target;
}

// The AVI demuxer (only it: a file is read as what its name says it is) over what in reads,
// into io and format: 0, kNoDemuxerMemory, or FFmpeg's error code.
int openDemuxer(Input* in, IoPtr& io, FormatPtr& format) {
    constexpr int kBufferSize = 32768;
    if (auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize))) {
        io.reset(avio_alloc_context(buffer, kBufferSize, 0, in, readInput, nullptr, seekInput));
        if (!io) av_free(buffer);
    }
    AVFormatContext* raw = io ? avformat_alloc_context() : nullptr;
    if (raw == nullptr) return kNoDemuxerMemory;
    raw->pb = io.get();
    const int opened = avformat_open_input(&raw, nullptr, av_find_input_format("avi"), nullptr);
    if (opened >= 0) format.reset(raw);
    return std::min(opened, 0);
}

// The codec as a user may look it up: FFmpeg's name and the file's four characters.
std::string codecNameOf(const AVCodecParameters* par) {
    std::string fcc;
    for (int k = 0; k < 4 && par->codec_tag != 0; ++k) {
        const char c = char(par->codec_tag >> (8 * k));
        fcc += c >= 32 && c < 127 ? c : '?';
    }
    if (par->codec_id == AV_CODEC_ID_NONE) return "\"" + fcc + "\"";
    const std::string name = avcodec_get_name(par->codec_id);
    return fcc.empty() ? name : name + " (\"" + fcc + "\")";
}

bool isEightBit(int format) {
    return format == AV_PIX_FMT_GRAY8 || format == AV_PIX_FMT_PAL8;
}

// Whether every chroma sample of the frame is neutral; stops at the first row that is not.
bool chromaNeutral(const AVFrame* f, const AVPixFmtDescriptor* d) {
    const int w = AV_CEIL_RSHIFT(f->width, int(d->log2_chroma_w));
    const int h = AV_CEIL_RSHIFT(f->height, int(d->log2_chroma_h));
    for (int c = 1; c < 3; ++c)
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = f->data[c] + ptrdiff_t(y) * f->linesize[c];
            uint8_t differs = 0;
            for (int x = 0; x < w; ++x)
                differs |= uint8_t(p[x] ^ kNeutralChroma);
            if (differs) return false;
        }
    return true;
}

// A decoder of the stream on so many threads (0: as many as the machine has); null with
// FFmpeg's error code when it does not start.
CodecPtr openDecoder(const AVCodecParameters* par, int threads, int* error) {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    CodecPtr opened(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (opened) opened->thread_count = std::max(threads, 0);
    *error = codec ? AVERROR(ENOMEM) : AVERROR_DECODER_NOT_FOUND;
    if (opened && (*error = avcodec_parameters_to_context(opened.get(), par)) >= 0)
        *error = avcodec_open2(opened.get(), codec, nullptr);
    if (*error < 0) opened.reset();
    return opened;
}

// Bytes of the input at a place, up to n (fewer where it ends), beside the demuxer: its
// position stays where it was.
int64_t readInputAt(Input& in, int64_t at, uint8_t* out, int64_t n) {
    if (at < 0 || at >= in.size) return 0;
    n = std::min(n, in.size - at);
    int64_t got = 0;
    if (in.fd < 0) {
        std::memcpy(out, in.memory.data() + at, size_t(n));
        got = n;
    } else {
        while (got < n) {
            const ssize_t r = ::pread(in.fd, out + got, size_t(n - got), off_t(at + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += r;
        }
    }
    in.bytesRead += got;
    return got;
}

} // namespace avireader
