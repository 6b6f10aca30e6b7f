// Reading AVI files on FFmpeg's libraries, from a file or from bytes in memory. Frames
// reach the rest of the program as CZZimage pixels; colour frames become grey through the
// DIB reader, so an AVI frame turns grey exactly as a 24-bit bitmap does. A frame of
// planar YUV whose chroma is neutral throughout (a grey recording or export) is grey
// already: its grey is its luma, at the range the stream declares. Palette frames keep
// their stream's palette as the bitmap's colour table.

#include "imagecore/AviFile.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imagecore/AviFile_ffmpeg.h"
#include "imagecore/ByteOrder.h"
#include "imagecore/Dib.h"
#include "imagecore/ZZimage.h"
#include "platform/base/Cores.h"
#include "platform/base/Log.h"
#include "platform/base/OrderedWorkers.h"
#include "platform/base/RegularFile.h"

using namespace avifile;

namespace {

struct FormatInputCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};

// Bytes the demuxer may read before the first frame is delivered: the headers and the
// index of a long recording (16 bytes a frame) fit many times over. Past it a damaged or
// hollow file would have the demuxer walk gigabytes chunk by chunk on the UI thread.
constexpr int64_t kHeaderReadLimit = int64_t(16) << 20;

// What the demuxer reads from: an AVI file held in memory, or a regular file we opened
// ourselves, handed to it through FFmpeg's I/O callbacks so that it reads and seeks as in
// a file, within a budget until the first frame is out.
struct Input {
    std::vector<uint8_t> bytes;      // the file in memory, when this reader holds it
    std::span<const uint8_t> memory; // what is read when fd < 0: bytes, or another Input's
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
    int64_t bytesRead = 0;
    int64_t limit = kHeaderReadLimit; // on bytesRead; -1 none
    bool overLimit = false;
    bool quiet = false; // a worker of the check, which says itself why it stopped

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (fd >= 0) ::close(fd);
    }
};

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

struct IoCloser {
    void operator()(AVIOContext* p) const {
        if (p) av_freep(&p->buffer);
        avio_context_free(&p);
    }
};
using IoPtr = std::unique_ptr<AVIOContext, IoCloser>;
using FormatPtr = std::unique_ptr<AVFormatContext, FormatInputCloser>;

// openDemuxer's answer when there was no memory for the I/O or the demuxer.
constexpr int kNoDemuxerMemory = 1;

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

// A packed DIB (header, colour table, top-down rows) whose bits a converter fills in place.
class DibBuffer {
public:
    // False when the frame is too large to describe.
    bool shape(int width, int height, int bits) {
        const uint64_t rowBytes = DibRowBytes(uint32_t(bits), width);
        const uint32_t colours = bits == 8 ? 256 : 0;
        const uint64_t head = kBitmapInfoHeaderSize + 4ull * colours;
        const uint64_t size = head + rowBytes * uint64_t(height);
        if (width <= 0 || height <= 0 || size > CZZimage::kMaxBytes) return false;
        if (m_width == width && m_height == height && m_bits == bits) return true;
        // Converters may write a little past a row's end; the slack keeps that inside.
        m_bytes.assign(size_t(size) + kSlack, 0);
        uint8_t* p = m_bytes.data();
        putLE32(p + 0, kBitmapInfoHeaderSize);
        putLEi32(p + 4, width);
        putLEi32(p + 8, -height); // rows top first
        putLE16(p + 12, 1);
        putLE16(p + 14, uint16_t(bits));
        putLE32(p + 16, BI_RGB);
        putLE32(p + 20, uint32_t(rowBytes * uint64_t(height)));
        putLE32(p + 32, colours);
        if (colours) setTable(nullptr);
        m_width = width;
        m_height = height;
        m_bits = bits;
        m_head = size_t(head);
        m_rowBytes = int(rowBytes);
        return true;
    }
    // The colour table of an 8-bit frame: the decoder's palette (FFmpeg's native-endian
    // 0xAARRGGBB entries), or the grey ramp without one.
    void setTable(const uint8_t* palette) {
        uint8_t* q = m_bytes.data() + kBitmapInfoHeaderSize;
        for (uint32_t i = 0; i < 256; ++i, q += 4) {
            uint32_t argb = i * 0x010101u;
            if (palette) std::memcpy(&argb, palette + 4 * i, 4);
            q[0] = uint8_t(argb);
            q[1] = uint8_t(argb >> 8);
            q[2] = uint8_t(argb >> 16);
            q[3] = 0;
        }
    }
    uint8_t* bits() { return m_bytes.data() + m_head; }
    int rowBytes() const { return m_rowBytes; }
    std::span<const uint8_t> dib() const { return {m_bytes.data(), m_bytes.size() - kSlack}; }

private:
    static constexpr size_t kSlack = 64;
    std::vector<uint8_t> m_bytes;
    int m_width = 0, m_height = 0, m_bits = 0;
    size_t m_head = 0;
    int m_rowBytes = 0;
};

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

using CarryOn = std::function<bool(int done, int total)>;

// A packet that holds a frame, as the check meets them in decoding order.
struct CheckedPacket {
    int64_t place;
    bool key; // by the file's index
};

// A picture the check judged: the frame it shows, the place of the packet it came from
// (AV_NOPTS_VALUE: unknown), whether it is whole, and whether it is a key frame by the
// decoder's word.
struct CheckedPicture {
    int64_t shown, place;
    bool whole, key;
};

// What a check decoded, in order; its answer is made from this alone (judgement).
struct Judged {
    std::vector<CheckedPacket> packets;
    std::vector<CheckedPicture> pictures;
    int reach = 0; // frames judged
    // The frames before this had a packet of the stream, or lay before one; those after it
    // the stream ended short of.
    int64_t streamReach = 0;
};

// A key frame of the file's index with bytes: where a run of the check may start.
struct KeyChunk {
    int64_t place, pos;
    int size;
};

// A run of the check: the packets from the key frame at place first (0: the stream's
// start) up to the next run's first.
struct CheckRun {
    int64_t first, next; // next: none after the last run
    int64_t pos;         // where its first chunk lies
    int64_t bytes;       // what its demuxer may read: its chunks and the next run's first
};

// The packet on a border between runs as a run's demuxer read it, and the pictures (whole,
// key) its decoder made of it.
struct Border {
    int64_t place = -1, pos = -1;
    int size = 0;
    bool key = false;
    std::vector<std::pair<bool, bool>> pictures;
    bool operator==(const Border&) const = default;
};

// What the check made of a run on a decoder of its own.
struct RunChecked {
    std::vector<CheckedPacket> packets;
    std::vector<CheckedPicture> pictures;
    Border first;            // its own first packet (runs after the first)
    Border next;             // the next run's first packet, decoded on from this run
    bool sure = false;       // decoded to its end as the single pass decodes, as far as it can tell
    bool ends = false;       // the stream or the decoder ended within it, as in the single pass
    bool pictured = false;   // a picture came out
    int64_t unpictured = 0;  // bytes read before the first picture came out, or all without one
    int64_t streamReach = 0; // the place after the last of its packets read
};

// A demuxer of its own over the reader's bytes, for a worker of the check.
struct CheckSource {
    std::unique_ptr<Input> input;
    IoPtr io;
    FormatPtr format;
    AVStream* stream = nullptr;
};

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

// The scan's reads, in windows of some kilobytes: a chunk header and the start of its data
// usually lie in the window the chunk before was read in.
class ScanWindow {
public:
    explicit ScanWindow(Input& in) : m_in(in) {}
    // The n bytes at at, fewer where the file ends.
    std::span<const uint8_t> bytes(int64_t at, size_t n) {
        if (at < m_from || at + int64_t(n) > m_from + int64_t(m_bytes.size())) {
            m_bytes.resize(std::max(n, kWindow));
            m_bytes.resize(size_t(readInputAt(m_in, at, m_bytes.data(), int64_t(m_bytes.size()))));
            m_from = at;
        }
        const size_t offset = size_t(at - m_from);
        return {m_bytes.data() + offset, std::min(n, m_bytes.size() - offset)};
    }

private:
    static constexpr size_t kWindow = 16 << 10;
    Input& m_in;
    std::vector<uint8_t> m_bytes;
    int64_t m_from = 0;
};

// Whether a frame's chunk starts a picture that needs no earlier one. The file's index says
// so where there is one; without it the codec's parser tells from the start of the chunk,
// as FFmpeg tells it of the packets it reads. A codec whose every frame stands alone has
// only key frames; of one with no parser nothing is known, and only the stream's first
// frame is taken for one (decoding starts there). A header cut off within the bytes read
// leaves a key frame unknown, never the other way round.
class KeyJudge {
public:
    explicit KeyJudge(const AVCodecParameters* par) {
        const AVCodecDescriptor* d = avcodec_descriptor_get(par->codec_id);
        m_alone = d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
        if (m_alone) return;
        m_parser = av_parser_init(par->codec_id);
        m_context.reset(m_parser ? avcodec_alloc_context3(nullptr) : nullptr);
        if (!m_context || avcodec_parameters_to_context(m_context.get(), par) < 0) close();
        if (m_parser) m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    }
    ~KeyJudge() { close(); }
    KeyJudge(const KeyJudge&) = delete;
    KeyJudge& operator=(const KeyJudge&) = delete;

    // Whether key frames can be told at all.
    bool tells() const { return m_alone || m_parser; }
    // The bytes of a chunk of size bytes it needs: the first chunk's whole (it holds the
    // stream's parameters, with notes of the encoder's that may run to kilobytes), the
    // start of later ones.
    size_t wants(uint32_t size, bool first) const {
        if (!m_parser) return 0;
        return std::min<size_t>(size, first ? kFirstBytes : kStartBytes);
    }
    bool key(std::span<const uint8_t> start) {
        if (m_alone) return true;
        if (!m_parser || start.empty()) return false;
        // What the last chunk left must not stand for this one's.
        m_parser->key_frame = -1;
        m_parser->pict_type = AV_PICTURE_TYPE_NONE;
        m_padded.assign(start.begin(), start.end());
        m_padded.resize(start.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(m_parser, m_context.get(), &out, &outSize, m_padded.data(), int(start.size()),
                         AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        // As FFmpeg flags the packets it parses.
        return m_parser->key_frame == 1 ||
               (m_parser->key_frame == -1 && m_parser->pict_type == AV_PICTURE_TYPE_I);
    }

private:
    static constexpr size_t kStartBytes = 4 << 10;
    static constexpr size_t kFirstBytes = 1 << 20;
    void close() {
        if (m_parser) av_parser_close(m_parser);
        m_parser = nullptr;
    }
    bool m_alone = false;
    AVCodecParserContext* m_parser = nullptr;
    CodecPtr m_context;
    std::vector<uint8_t> m_padded;
};

// A chunk of the video stream in the movie lists, in the order of its frames.
struct FoundChunk {
    int64_t pos; // of its header, as the index gives it
    uint32_t size;
    bool key;
};

// What the movie lists hold of the video stream, read chunk header by chunk header.
struct MovieScan {
    std::vector<FoundChunk> chunks; // whole ones
    int64_t first = 0;              // the number of its first frame (the stream header's start)
    std::string cut;                // what ended the lists short, for the log; empty: nothing
};

// Four characters a chunk may be named by: printable ones. Anything else is no chunk (the
// hole after a capture's last write, or damage), where the scan stops.
bool chunkName(const uint8_t* p) {
    return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Reads the headers and the movie lists of an AVI file (each of its RIFF parts) for the
// chunks of stream number stream (its two digits name them), judging each whole one's key
// frame by judge. At most limit chunks are kept.
class MovieScanner {
public:
    MovieScanner(Input& in, int stream, KeyJudge& judge, int64_t limit)
        : m_in(in), m_window(in), m_judge(judge), m_limit(limit) {
        m_name[0] = char('0' + stream / 10 % 10);
        m_name[1] = char('0' + stream % 10);
        m_stream = stream;
    }

    MovieScan scan() {
        for (int64_t at = 0; at + 12 <= m_in.size && !m_stop;) {
            const auto head = m_window.bytes(at, 12);
            if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0) break;
            const uint32_t size = getLE32(head.data() + 4);
            // A capture that never finished may leave the part's size 0, or larger than the file.
            const int64_t end = size == 0 ? m_in.size : std::min(at + 8 + int64_t(size), m_in.size);
            if (std::memcmp(head.data() + 8, "AVI ", 4) == 0 || std::memcmp(head.data() + 8, "AVIX", 4) == 0)
                lists(at + 12, end, 0);
            if (size == 0) break;
            at += 8 + int64_t(size) + (size & 1);
        }
        return std::move(m_found);
    }

private:
    // The chunks of a RIFF part (depth 0) or of a header list within it from at up to end.
    void lists(int64_t at, int64_t end, int depth) {
        while (at + 8 <= end && !m_stop) {
            const auto head = m_window.bytes(at, 12);
            if (head.size() < 8 || !chunkName(head.data())) return;
            const uint32_t size = getLE32(head.data() + 4);
            const int64_t next = at + 8 + int64_t(size) + (size & 1);
            if (std::memcmp(head.data(), "LIST", 4) == 0 && head.size() == 12) {
                const int64_t listEnd = size < 4 ? at + 12 : std::min(at + 8 + int64_t(size), end);
                if (std::memcmp(head.data() + 8, "movi", 4) == 0)
                    movie(at + 12, size < 4 || at + 8 + int64_t(size) > m_in.size ? m_in.size : listEnd);
                else if ((depth == 0 && std::memcmp(head.data() + 8, "hdrl", 4) == 0) ||
                         (depth == 1 && std::memcmp(head.data() + 8, "strl", 4) == 0))
                    lists(at + 12, listEnd, depth + 1);
            } else if (std::memcmp(head.data(), "strh", 4) == 0) {
                streamHeader(at + 8, size);
            }
            at = next;
        }
    }

    // A stream header: streams are numbered in their order, padding streams aside, as FFmpeg
    // numbers them; the video stream's start is the number of its first frame.
    void streamHeader(int64_t at, uint32_t size) {
        const auto h = m_window.bytes(at, 48);
        if (size < 36 || h.size() < 36 || std::memcmp(h.data(), "pads", 4) == 0) return;
        if (m_headers++ != m_stream) return;
        uint64_t scale = getLE32(h.data() + 20), rate = getLE32(h.data() + 24);
        if (scale == 0 || rate == 0) scale = 1, rate = 25;
        uint64_t start = getLE32(h.data() + 28);
        const uint64_t sampleSize = size >= 48 && h.size() >= 48 ? getLE32(h.data() + 44) : 0;
        // As FFmpeg numbers the frames: a start of more than an hour is none.
        if (start > 3600 * rate / scale) start = 0;
        m_found.first = int64_t(start * std::max<uint64_t>(sampleSize, 1));
    }

    // The chunks of a movie list from at up to end; its record lists are gone into.
    void movie(int64_t at, int64_t end) {
        while (at < end && !m_stop) {
            if (at + 8 > m_in.size) {
                m_found.cut = "the file ends within a chunk header at " + std::to_string(at);
                m_stop = true;
                return;
            }
            const auto head = m_window.bytes(at, 12);
            if (head.size() < 8) return;
            if (!chunkName(head.data())) {
                m_found.cut = "no chunk at " + std::to_string(at);
                m_stop = true;
                return;
            }
            const uint32_t size = getLE32(head.data() + 4);
            if (std::memcmp(head.data(), "LIST", 4) == 0) {
                at += head.size() == 12 && std::memcmp(head.data() + 8, "rec ", 4) == 0
                          ? 12
                          : 8 + int64_t(size) + (size & 1);
                continue;
            }
            if (head[0] == uint8_t(m_name[0]) && head[1] == uint8_t(m_name[1]) && head[2] == 'd' &&
                (head[3] == 'c' || head[3] == 'b')) {
                if (at + 8 + int64_t(size) > m_in.size) {
                    m_found.cut = "the chunk of frame " + std::to_string(m_found.chunks.size()) +
                                  " is cut off after " + std::to_string(m_in.size - at - 8) + " of its " +
                                  std::to_string(size) + " bytes";
                    m_stop = true;
                    return;
                }
                // Decoding starts at the first frame with bytes, whatever it is.
                const bool first = !m_pictured && size > 0;
                const size_t wants = m_judge.wants(size, first);
                const bool key = size > 0 && (m_judge.key(m_window.bytes(at + 8, wants)) || first);
                m_pictured = m_pictured || size > 0;
                m_found.chunks.push_back({at, size, key});
                if (int64_t(m_found.chunks.size()) >= m_limit) {
                    m_found.cut = "no more than " + std::to_string(m_limit) + " frames are read";
                    m_stop = true;
                    return;
                }
            }
            at += 8 + int64_t(size) + (size & 1);
        }
    }

    Input& m_in;
    ScanWindow m_window;
    KeyJudge& m_judge;
    int64_t m_limit;
    char m_name[2];
    int m_stream = 0;
    int m_headers = 0;
    bool m_pictured = false; // a chunk with bytes was found
    bool m_stop = false;
    MovieScan m_found;
};

} // namespace

struct CAviReader::Impl {
    // What is read and the I/O over it; declared first, they outlive the demuxer that
    // reads through them.
    std::unique_ptr<Input> input;
    IoPtr io;
    FormatPtr format;
    CodecPtr decoder;
    AVStream* stream = nullptr;
    FramePtr frame;    // the latest decoded frame
    FramePtr previous; // the one before it
    PacketPtr packet;
    SwsPtr sws;
    DibBuffer dib;
    std::vector<uint8_t> bgr;   // converted rows wider than the bitmap's
    std::vector<uint8_t> greys; // an RGB frame's levels when every pixel is grey
    // The grey of each luma value with neutral chroma, for frames of full range or not.
    int lumaRange = -1; // 1 full, 0 limited, -1 no table yet
    uint8_t lumaGrey[256] = {};
    // The same for two pixels at once, the first in the low byte: half the lookups.
    std::vector<uint16_t> lumaPairs;
    int width = 0, height = 0, frames = 0, rate = 1, scale = 1;
    int64_t start = 0;    // timestamp of frame 0
    int64_t decoded = -1; // index of the latest decoded frame, -1 none
    int64_t before = -1;  // index of the previous one
    bool endSent = false; // the decoder was told the packets ended
    bool drained = false; // it gave its last frame and must be flushed
    int seeks = 0;
    // A file with B-frames stores frames in decoding order and the decoder gives them in
    // showing order: the k-th picture out takes the k-th smallest place of the packets
    // sent. Each packet's place rides through the decoder as its timestamp, so a picture
    // also knows the packet it came from.
    std::multiset<int64_t> places;  // places of packets sent, not yet given to a picture
    std::multiset<int64_t> pending; // packets sent whose picture has not come out
    int64_t seekKey = 0;            // place of the key frame decoding started at
    bool landing = false;           // no picture came out since the seek to seekKey
    bool placed = true;             // the places given out are the frames' own
    bool reorders = true;           // the decoder reorders frames, or has not said yet
    std::string failure;            // why open() refused the file
    std::string notice;             // what the user should hear of a file that opened
    // The colour table of the stream's format, as the decoder's palettes hold theirs: what
    // palette frames show while the decoder has been given none.
    std::vector<uint8_t> formatPalette;
    // While the stream is checked whole: the packets that hold a frame, in decoding order
    // (a frame the file marks as dropped has an empty chunk, or none).
    bool checking = false;
    std::vector<CheckedPacket> checked;
    int64_t checkedReach = 0; // see Judged::streamReach
    // The key frames of the file's own index, whole, as open() found it, after frame 0
    // (none where open() read the movie lists for the frames); where the chunks counted
    // start and end.
    std::vector<KeyChunk> keyChunks;
    int64_t firstChunk = -1, countedEnd = -1;
    bool refuse(std::string why);
    std::optional<int64_t> indexMovieLists(int entries, int64_t indexed, int64_t promised);
    int64_t indexOf(const AVFrame* f);
    bool openInput(std::unique_ptr<Input> in, int threads);
    bool readFrame(int i, CZZimage* image, const ColourWeights& weights);
    bool seekTo(int i);
    int dropKeys(int64_t from, int64_t to);
    int decodeNext();
    Judged checkInOnePass(const CarryOn& carryOn);
    std::optional<Judged> checkSideBySide(int workers, const CarryOn& carryOn);
    std::unique_ptr<CheckSource> openSource() const;
    bool deliver(const AVFrame* f, CZZimage* image, const ColourWeights& weights);
    void makeLumaTable(bool full);
    bool deliverLuma(const AVFrame* f, CZZimage* image);
    bool greyThroughout();
    bool deliverGrey(const std::function<void(uint8_t*, ptrdiff_t)>& mapRows, CZZimage* image);
};

CAviReader::CAviReader() : m(std::make_unique<Impl>()) {}
CAviReader::~CAviReader() = default;

bool CAviReader::isOpen() const {
    return m->decoder != nullptr;
}
int CAviReader::width() const {
    return m->width;
}
int CAviReader::height() const {
    return m->height;
}
int CAviReader::frameCount() const {
    return m->frames;
}
int CAviReader::rate() const {
    return m->rate;
}
int CAviReader::scale() const {
    return m->scale;
}
int CAviReader::seekCount() const {
    return m->seeks;
}
const std::string& CAviReader::failure() const {
    return m->failure;
}
const std::string& CAviReader::notice() const {
    return m->notice;
}

// Keeps the cause for the user (who logs it with the file's name); false.
bool CAviReader::Impl::refuse(std::string why) {
    failure = std::move(why);
    return false;
}

void CAviReader::close() {
    m = std::make_unique<Impl>();
}

bool CAviReader::open(const std::string& path) {
    close();
    routeFFmpegLog();
    // Only a regular file: a named pipe or a device would hold FFmpeg's open() for good.
    FileReadResult refused;
    auto in = std::make_unique<Input>();
    in->fd = openRegularFile(path, &refused);
    struct stat st {};
    if (in->fd < 0 || ::fstat(in->fd, &st) != 0) {
        const std::string why = refused.ok() ? std::strerror(errno) : refused.reason();
        LogPrintf("failed AVI file open: %s\n", why.c_str());
        return m->refuse("it cannot be opened: " + why);
    }
    in->size = int64_t(st.st_size);
    return m->openInput(std::move(in), m_threads);
}

bool CAviReader::open(std::span<const uint8_t> bytes) {
    close();
    routeFFmpegLog();
    auto in = std::make_unique<Input>();
    in->bytes.assign(bytes.begin(), bytes.end());
    in->memory = in->bytes;
    in->size = int64_t(in->bytes.size());
    return m->openInput(std::move(in), m_threads);
}

int64_t CAviReader::bytesRead() const {
    return m->input ? m->input->bytesRead : 0;
}

// Reads the movie lists for the video stream's chunks and puts those the index does not
// list into the demuxer's index, each key frame as its bytes show it; the frames there are
// to show (empty chunks at the end, frames the file marks as dropped, aside), or none when
// the lists give nothing usable and the index and headers stand.
std::optional<int64_t> CAviReader::Impl::indexMovieLists(int entries, int64_t indexed, int64_t promised) {
    AVStream* st = stream;
    KeyJudge judge(st->codecpar);
    // A chunk takes 8 bytes at least; a damaged file of empty chunks must not have each of
    // billions kept. A day at a hundred frames a second is far fewer.
    constexpr int64_t kMostChunks = int64_t(1) << 24;
    const int64_t limit = std::min(input->size / 8, kMostChunks);
    const MovieScan found = MovieScanner(*input, st->id, judge, limit).scan();
    if (!found.cut.empty()) LogPrintf("AVI movie list: %s\n", found.cut.c_str());
    if (found.chunks.empty()) {
        LogPrintf("AVI movie list: no frame of stream %i found\n", st->id);
        return std::nullopt;
    }
    const int64_t chunks = int64_t(found.chunks.size());
    // The index's entries must be the chunks found at their frames' places.
    for (int k = 0; k < entries; ++k) {
        const AVIndexEntry* e = avformat_index_get_entry(st, k);
        const int64_t n = e ? e->timestamp - found.first : -1;
        if (n < 0 || n >= chunks || found.chunks[size_t(n)].pos != e->pos) {
            LogPrintf("AVI movie list: index entry %i is not the chunk found there; the index stands\n", k);
            return std::nullopt;
        }
    }
    const int64_t listed = entries > 0 ? indexed + start - found.first : 0; // chunks the index covers
    int64_t shown = 0; // chunks up to the last with bytes
    for (int64_t k = 0; k < chunks; ++k) {
        const FoundChunk& c = found.chunks[size_t(k)];
        if (c.size == 0) continue;
        shown = k + 1;
        if (k >= listed && av_add_index_entry(st, c.pos, found.first + k, int(c.size), 0,
                                              c.key ? AVINDEX_KEYFRAME : 0) < 0) {
            LogPrintf("AVI movie list: frame %lli not indexed\n", (long long)k);
            return std::nullopt;
        }
    }
    if (!judge.tells())
        LogPrintf("AVI movie list: key frames of %s cannot be told without an index; "
                  "frames are decoded from the first\n",
                  codecNameOf(st->codecpar).c_str());
    const int64_t count = found.first + shown - start;
    const int64_t held = found.first + chunks - start; // dropped frames too
    LogPrintf("AVI movie list: %lli frames, %lli of them in the index, %lli promised by the headers\n",
              (long long)count, (long long)(entries > 0 ? indexed : 0), (long long)promised);
    if (entries > 0 && indexed < count)
        notice = "lists only " + std::to_string(indexed) + " of its " + std::to_string(count) +
                 " frames in its index; the others were found in its data";
    if (promised > held)
        notice += (notice.empty() ? "" : ", and it ") + std::string("holds only ") + std::to_string(count) +
                  " of the " + std::to_string(promised) + " frames its headers promise";
    return count;
}

bool CAviReader::Impl::openInput(std::unique_ptr<Input> in, int threads) {
    input = std::move(in);
    if (const int opened = openDemuxer(input.get(), io, format); opened != 0) {
        LogPrintf("failed AVI file open.");
        if (opened == kNoDemuxerMemory) return refuse("there is not enough memory to read it");
        if (input->size == 0) return refuse("the file is empty");
        if (input->overLimit) return refuse("its headers run on past the first 16 MiB without a frame");
        return refuse("it is not an AVI file, or its headers are damaged (" + avError(opened) + ")");
    }
    AVFormatContext* fmt = format.get();
    LogPrintf("number of streams=%i\n", int(fmt->nb_streams));
    for (unsigned s = 0; s < fmt->nb_streams && stream == nullptr; ++s) {
        LogPrintf("try getting stream %i\n", int(s));
        AVStream* st = fmt->streams[s];
        const uint32_t tag = st->codecpar->codec_tag;
        const char fcc[4] = {char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24)};
        LogPrintf("fccHandler=%x (%.4s)\n", tag, fcc);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            stream = st;
        else
            LogPrintf("skipping non-video stream\n");
    }
    if (stream == nullptr) {
        LogPrintf("get stream failed.\n");
        return refuse(fmt->nb_streams == 0 ? "it holds no streams" : "it holds no video stream");
    }
    LogPrintf("got stream\n");
    AVStream* st = stream;
    const AVCodecParameters* par = st->codecpar;
    // AVI streams count time in frames: the time base is scale / rate.
    if (st->time_base.num > 0 && st->time_base.den > 0) {
        rate = st->time_base.den;
        scale = st->time_base.num;
    } else if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) {
        rate = st->avg_frame_rate.num;
        scale = st->avg_frame_rate.den;
    }
    LogPrintf("rate=%i scale=%i\n", rate, scale);

    LogPrintf("stream format size=%i, bits=%i, compression=%x\n", par->extradata_size,
              par->bits_per_coded_sample, par->codec_tag);
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide ||
        uint64_t(par->width) * uint64_t(par->height) * 3 > CZZimage::kMaxBytes) {
        LogPrintf("bad stream format.\n");
        return refuse("its video stream declares frames of " + std::to_string(par->width) + " x " +
                      std::to_string(par->height) + " pixels, which cannot be read");
    }
    width = par->width;
    height = par->height;

    start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t promised = st->nb_frames > 0 ? st->nb_frames : 0;
    int64_t count = promised;
    const int entries = avformat_index_get_entries_count(st);
    int64_t indexed = 0;
    if (entries > 0) {
        const AVIndexEntry* last = avformat_index_get_entry(st, entries - 1);
        indexed = last ? last->timestamp - start + 1 : 0;
        if (indexed > 0) count = count > 0 ? std::min(count, indexed) : indexed;
    }
    // Without an index (a capture that ended before writing it), or with one that lists
    // fewer frames than the headers promise (cut off part way), the frames are those the
    // movie lists hold, and their key frames are told from their bytes: FFmpeg would take
    // every chunk it reads for a key frame, and a frame that refers to earlier ones would
    // show the next key frame's picture after a seek.
    std::optional<int64_t> held;
    if (entries == 0 || indexed < promised) held = indexMovieLists(entries, indexed, promised);
    if (held) count = *held;
    // Every frame takes at least a chunk header in the file.
    const int64_t fileSize = fmt->pb ? avio_size(fmt->pb) : -1;
    if (fileSize >= 0) count = std::min(count, fileSize / 8);
    frames = int(std::clamp<int64_t>(count, 0, std::numeric_limits<int32_t>::max() / 2));
    LogPrintf("openavi %i images, w=%i, h=%i\n", frames, width, height);
    // The check shares out runs only between key frames of the file's own index.
    for (int k = 0; k < entries && !held; ++k) {
        const AVIndexEntry* e = avformat_index_get_entry(st, k);
        const int64_t place = e ? e->timestamp - start : -1;
        if (place < 0 || place >= frames) continue;
        if (firstChunk < 0) firstChunk = e->pos;
        // An entry points at its chunk's header, 8 bytes before the frame's bytes.
        countedEnd = std::max(countedEnd, e->pos + 8 + e->size);
        if (place > 0 && (e->flags & AVINDEX_KEYFRAME) && e->size > 0)
            keyChunks.push_back({place, e->pos, e->size});
    }

    if (par->bits_per_coded_sample <= 8 && par->extradata_size >= 4) {
        formatPalette.assign(AVPALETTE_SIZE, 0);
        for (int k = 0; k < AVPALETTE_COUNT && 4 * k + 4 <= par->extradata_size; ++k) {
            const uint32_t argb = 0xFF000000u | getLE32(par->extradata + 4 * k);
            std::memcpy(formatPalette.data() + 4 * k, &argb, 4);
        }
    }
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    const std::string codecName = codecNameOf(par);
    if (codec == nullptr) {
        LogPrintf("Not available!\n");
        return refuse("no decoder is installed for its video codec " + codecName);
    }
    if (par->format != AV_PIX_FMT_NONE && !isEightBit(par->format) &&
        !sws_isSupportedInput(AVPixelFormat(par->format))) {
        const char* name = av_get_pix_fmt_name(AVPixelFormat(par->format));
        return refuse(std::string("its frames' pixel format ") + (name ? name : "(unknown)") +
                      " cannot be converted to grey");
    }
    int started = 0;
    CodecPtr opened = openDecoder(par, threads, &started);
    if (!opened) {
        LogPrintf("Not available!\n");
        return refuse("the decoder for its video codec " + codecName + " refused the stream (" +
                      avError(started) + ")");
    }
    frame.reset(av_frame_alloc());
    previous.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!frame || !previous || !packet) {
        LogPrintf("could not allocate enough memory!\n");
        return refuse("there is not enough memory to read it");
    }
    decoder = std::move(opened);
    // The first frame may take a few packets of up to a raw frame each beyond the headers.
    input->limit = input->bytesRead + kHeaderReadLimit + 8 * int64_t(width) * int64_t(height) * 4;
    return true;
}

// The place of a decoded picture in showing order.
int64_t CAviReader::Impl::indexOf(const AVFrame* f) {
    if (f->pts == AV_NOPTS_VALUE) return decoded + 1;
    const int64_t source = f->pts - start;
    if (auto it = pending.find(source); it != pending.end()) pending.erase(it);
    reorders = decoder->has_b_frames != 0;
    if (!reorders) {
        // No reordering: the packet's own place.
        places.erase(places.begin(), places.upper_bound(source));
        placed = true;
        return source;
    }
    // Started from a key frame within the file, the decoder drops the pictures after it
    // that show before it (they refer to frames before the key frame), and a damaged
    // packet may give none: the places given out ran short by their number. Pictures
    // decoded before a later key frame all show before it: the packets before that one
    // still without a picture were dropped, and the places are put right from there on.
    if (f->key_frame && source > seekKey) {
        int64_t dropped = 0;
        while (!pending.empty() && *pending.begin() < source) {
            pending.erase(pending.begin());
            ++dropped;
        }
        for (; dropped > 0 && !places.empty(); --dropped)
            places.erase(places.begin());
        placed = true;
    }
    if (places.empty()) return decoded + 1;
    const int64_t place = *places.begin();
    places.erase(places.begin());
    return place;
}

// The place of the key frame at or before place i, -1 none.
static int64_t keyBefore(AVStream* stream, int64_t start, int64_t i) {
    if (i < 0) return -1;
    const int key = av_index_search_timestamp(stream, start + i, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(stream, key) : nullptr;
    return entry ? entry->timestamp - start : -1;
}

// To the key frame at or before frame i; in a file whose frames are reordered, two key
// frames further back, so that the places are put right at a key frame that shows
// before frame i (see indexOf).
bool CAviReader::Impl::seekTo(int i) {
    ++seeks;
    avcodec_flush_buffers(decoder.get());
    av_frame_unref(frame.get());
    av_frame_unref(previous.get());
    decoded = before = -1;
    endSent = drained = false;
    places.clear();
    pending.clear();
    int64_t key = keyBefore(stream, start, i);
    if (reorders)
        for (int k = 0; k < 2 && key > 0; ++k)
            key = keyBefore(stream, start, key - 1);
    seekKey = std::max<int64_t>(key, 0);
    placed = seekKey == 0;
    landing = seekKey > 0;
    const int64_t target = start + seekKey;
    if (av_seek_frame(format.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) >= 0) return true;
    // Without a usable index: from the start.
    seekKey = 0;
    placed = true;
    landing = false;
    return av_seek_frame(format.get(), stream->index, start, AVSEEK_FLAG_BACKWARD) >= 0 ||
           avformat_seek_file(format.get(), -1, std::numeric_limits<int64_t>::min(), 0, 0, 0) >= 0;
}

// The index's key frames from place from up to to are taken for frames like any other;
// how many there were.
int CAviReader::Impl::dropKeys(int64_t from, int64_t to) {
    int dropped = 0;
    for (int k = av_index_search_timestamp(stream, start + from, AVSEEK_FLAG_ANY); k >= 0; ++k) {
        const AVIndexEntry* at = avformat_index_get_entry(stream, k);
        if (at == nullptr || at->timestamp >= start + to) break;
        if (!(at->flags & AVINDEX_KEYFRAME)) continue;
        const AVIndexEntry e = *at; // adding may move the entries
        if (av_add_index_entry(stream, e.pos, e.timestamp, e.size, e.min_distance,
                               e.flags & ~AVINDEX_KEYFRAME) >= 0)
            ++dropped;
    }
    return dropped;
}

// One more frame out of the decoder: 0, or AVERROR_EOF at the end of the stream.
int CAviReader::Impl::decodeNext() {
    for (;;) {
        av_frame_unref(previous.get());
        av_frame_move_ref(previous.get(), frame.get());
        const int got = avcodec_receive_frame(decoder.get(), frame.get());
        if (got == 0) {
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
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                avcodec_send_packet(decoder.get(), nullptr); // drain what it holds
                endSent = true;
                break;
            }
            const bool ours = packet->stream_index == stream->index;
            if (ours) {
                // The packet's place in the file goes through the decoder with it.
                if (packet->dts != AV_NOPTS_VALUE) packet->pts = packet->dts;
                // A damaged packet is skipped; the decoder goes on with the next one.
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                if (sent >= 0 && packet->pts != AV_NOPTS_VALUE) {
                    places.insert(packet->pts - start);
                    pending.insert(packet->pts - start);
                }
                if (checking && packet->pts != AV_NOPTS_VALUE)
                    checkedReach = std::max(checkedReach, packet->pts - start + 1);
                if (checking && packet->size > 0 && packet->pts != AV_NOPTS_VALUE)
                    checked.push_back({packet->pts - start, (packet->flags & AV_PKT_FLAG_KEY) != 0});
                // The check ends with the last frame counted: past it a damaged or hollow
                // file could have the demuxer search through gigabytes.
                if (checking && packet->pts != AV_NOPTS_VALUE && packet->pts - start >= frames - 1) {
                    avcodec_send_packet(decoder.get(), nullptr);
                    endSent = true;
                }
            }
            av_packet_unref(packet.get());
            if (ours) break;
        }
    }
}

bool CAviReader::readFrame(int i, CZZimage* image, const ColourWeights& weights) {
    const bool ok = m->readFrame(i, image, weights);
    // A frame came out: the file is what it says it is, and is read on without a budget.
    if (ok) m->input->limit = -1;
    return ok;
}

bool CAviReader::Impl::readFrame(int i, CZZimage* image, const ColourWeights& weights) {
    Impl& d = *this;
    if (decoder == nullptr || image == nullptr || i < 0 || i >= d.frames) return false;
    if (d.decoded == i) return d.deliver(d.frame.get(), image, weights);
    if (d.before == i && d.previous->data[0]) return d.deliver(d.previous.get(), image, weights);
    // Decoding on from where we are reaches i without a seek unless a key frame lies between.
    bool onward = !d.drained && d.decoded >= 0 && d.decoded < i;
    if (onward) {
        if (keyBefore(d.stream, d.start, i) > d.decoded + 1) onward = false;
    }
    if (!onward && !d.seekTo(i)) return false;
    for (;;) {
        const bool unplaced = !d.placed;
        const int got = d.decodeNext();
        if (d.landing) {
            // The first picture after a seek comes of the key frame sought, unless that is
            // a key frame in name only (an index that calls every frame one, a parser's
            // guess): the decoder then gives nothing up to the next true one. Those are no
            // key frames; decoding starts again from the one before.
            d.landing = false;
            const AVFrame* f = d.frame.get();
            const int64_t first = got < 0                    ? d.frames
                                  : f->pts != AV_NOPTS_VALUE ? f->pts - d.start
                                                             : d.seekKey;
            if (first > d.seekKey) {
                LogPrintf("AVI seek: no picture of frames %lli to %lli; not key frames\n",
                          (long long)d.seekKey, (long long)first - 1);
                if (d.dropKeys(d.seekKey, first) > 0 && i < first) {
                    if (!d.seekTo(i)) return false;
                    continue;
                }
            }
        }
        if (got < 0) {
            // The stream ended short of i.
            return false;
        }
        if (!d.placed) continue;
        if (unplaced && d.decoded > i && d.seekKey > 0) {
            // Frames reordered, and the numbering put right only at a key frame past i: the
            // index's key frames between are none by the decoder's word.
            const int64_t key = d.frame->pts != AV_NOPTS_VALUE ? d.frame->pts - d.start : d.seekKey;
            LogPrintf("AVI seek: frames %lli to %lli gave no key frame\n", (long long)d.seekKey + 1,
                      (long long)key - 1);
            if (d.dropKeys(d.seekKey + 1, key) > 0) {
                if (!d.seekTo(i)) return false;
                continue;
            }
        }
        if (d.decoded == i) return d.deliver(d.frame.get(), image, weights);
        if (d.decoded > i) {
            // Frame i was a dropped frame: the one before it shows on.
            if (d.before >= 0 && d.before < i && d.previous->data[0])
                return d.deliver(d.previous.get(), image, weights);
            return d.deliver(d.frame.get(), image, weights);
        }
    }
}

// The answer from what a check decoded. Damage carries on in decoding order: a frame refers
// to frames decoded before it, back to the latest key frame, so every frame after a damaged
// one is damaged too until a key frame (by the file's index or the decoder's word) decodes
// whole. A codec that codes each frame alone makes every frame a key frame.
static std::vector<int> judgement(const Judged& judged, int frames) {
    struct Picture {
        int64_t shown;
        bool whole, key;
    };
    std::map<int64_t, Picture> pictures; // by the place of the packet each came from
    std::vector<uint8_t> good(size_t(frames), 0);
    for (const CheckedPicture& p : judged.pictures) {
        // A picture given twice (a file's numbering gone wrong) is not whole either.
        uint8_t& g = good[size_t(p.shown)];
        g = p.whole && !g ? 1 : 2;
        if (p.place != AV_NOPTS_VALUE) {
            const auto [at, first] = pictures.try_emplace(p.place, Picture{p.shown, p.whole, p.key});
            if (!first) at->second.whole = false;
        }
    }
    std::set<int64_t> framePlaces;
    bool carried = false;
    for (const CheckedPacket& p : judged.packets) {
        framePlaces.insert(p.place);
        const auto it = pictures.find(p.place);
        const bool whole = it != pictures.end() && it->second.whole;
        const bool key = p.key || (it != pictures.end() && it->second.key);
        carried = !whole || (carried && !key);
        if (carried && it != pictures.end() && it->second.shown < judged.reach)
            good[size_t(it->second.shown)] = 2;
    }
    // A frame after the stream's last packet has nothing to show wherever it is read from
    // (its chunks lost, or fewer than the count).
    std::vector<int> bad;
    for (int i = 0; i < judged.reach; ++i)
        if (good[size_t(i)] == 2 ||
            (good[size_t(i)] == 0 && (framePlaces.count(i) || i >= judged.streamReach)))
            bad.push_back(i);
    return bad;
}

std::vector<int> CAviReader::undecodableFrames(const CarryOn& carryOn) {
    Impl& d = *m;
    if (d.decoder == nullptr) return {};
    const int workers = m_checkWorkers > 0 ? m_checkWorkers : UsableCores();
    std::optional<Judged> judged;
    if (workers > 1) judged = d.checkSideBySide(workers, carryOn);
    if (!judged) judged = d.checkInOnePass(carryOn);
    // Whatever was decoded last is not where a read expects it.
    av_frame_unref(d.frame.get());
    av_frame_unref(d.previous.get());
    d.drained = true;
    d.decoded = d.before = -1;
    return judgement(*judged, d.frames);
}

// The check in a single pass from the stream's start, on one decoder of its own with one
// thread: on several, how the decoder patches up a damaged frame and which pictures it
// flags depend on how many, and so would the answer on machines of more or fewer cores.
Judged CAviReader::Impl::checkInOnePass(const CarryOn& carryOn) {
    Impl& d = *this;
    int error = 0;
    CodecPtr reading = openDecoder(d.stream->codecpar, 1, &error);
    if (reading)
        std::swap(d.decoder, reading);
    else
        LogPrintf("AVI check: no decoder of its own (%s), checks with the reader's\n",
                  avError(error).c_str());
    Judged judged;
    judged.reach = d.frames;
    bool stopped = false;
    d.checking = true;
    d.checked.clear();
    d.checkedReach = 0;
    if (d.seekTo(0)) {
        for (int done = 1; d.decodeNext() == 0; ++done) {
            // A picture came out: the file is read on without a budget.
            d.input->limit = -1;
            // The frames shown before this picture are judged.
            const int before = int(std::clamp<int64_t>(d.decoded, 0, d.frames));
            if (!stopped && carryOn && done % 25 == 0 && !carryOn(before, d.frames)) {
                // Stopped: the pictures the decoder still holds come out, so that each frame
                // sent is judged.
                stopped = true;
                judged.reach = before;
                avcodec_send_packet(d.decoder.get(), nullptr);
                d.endSent = true;
            }
            if (!d.placed || d.decoded < 0 || d.decoded >= d.frames) continue;
            const AVFrame* f = d.frame.get();
            judged.pictures.push_back(
                {d.decoded, f->pts != AV_NOPTS_VALUE ? f->pts - d.start : AV_NOPTS_VALUE,
                 !(f->flags & AV_FRAME_FLAG_CORRUPT) && f->decode_error_flags == 0, f->key_frame != 0});
        }
    }
    d.checking = false;
    judged.streamReach = d.checkedReach;
    judged.packets = std::move(d.checked);
    d.checked.clear();
    // The reader's own decoder back.
    if (reading) std::swap(d.decoder, reading);
    return judged;
}

// The bytes past a run's chunks its demuxer may read: its reads ahead, and chunks of other
// streams between.
constexpr int64_t kRunSlack = int64_t(1) << 20;
// A run spans key frames until it holds at least this many frames (fewer in a short file,
// so that every worker has runs): enough that a run's own decoder and its border cost
// little beside its frames, few enough that a stopped check ends soon.
constexpr int64_t kRunFrames = 48;

// A demuxer of a worker, over the reader's bytes (a file through a descriptor of its own);
// null when it cannot be had.
std::unique_ptr<CheckSource> CAviReader::Impl::openSource() const {
    auto source = std::make_unique<CheckSource>();
    source->input = std::make_unique<Input>();
    Input& in = *source->input;
    in.memory = input->memory;
    in.size = input->size;
    in.quiet = true;
    if (input->fd >= 0 && (in.fd = ::fcntl(input->fd, F_DUPFD_CLOEXEC, 0)) < 0) return nullptr;
    if (openDemuxer(&in, source->io, source->format) != 0) return nullptr;
    const unsigned at = unsigned(stream->index);
    if (at >= source->format->nb_streams ||
        source->format->streams[at]->codecpar->codec_id != stream->codecpar->codec_id)
        return nullptr;
    source->stream = source->format->streams[at];
    return source;
}

// Decodes a run of the check on a decoder of its own, sending its packets as the single
// pass does (decodeNext), and the next run's first one after them, which the next run's
// own decoder must make the same of. A stream the decoder reorders, or a picture without
// its packet's place, is numbered otherwise by the single pass: the run stays unsure, as
// when its demuxer reads past its chunks (a damaged file).
static void checkRun(CheckSource& source, const CheckRun& run, int64_t start, int frames, RunChecked& out,
                     const std::atomic<bool>& quit) {
    Input& in = *source.input;
    AVFormatContext* fmt = source.format.get();
    const int index = source.stream->index;
    const int64_t from = in.bytesRead;
    in.overLimit = false;
    in.limit = from + run.bytes;
    // As seekTo() goes to a key frame, or to the stream's start.
    const bool sought =
        av_seek_frame(fmt, index, start + run.first, AVSEEK_FLAG_BACKWARD) >= 0 ||
        (run.first == 0 && avformat_seek_file(fmt, -1, std::numeric_limits<int64_t>::min(), 0, 0, 0) >= 0);
    int error = 0;
    CodecPtr decoder = sought ? openDecoder(source.stream->codecpar, 1, &error) : nullptr;
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoder || !frame || !packet) return;
    AVCodecContext* codec = decoder.get();
    avcodec_flush_buffers(codec);
    bool endSent = false, onward = false; // onward: the next run's first packet was sent
    for (;;) {
        if (quit) return;
        const int got = avcodec_receive_frame(codec, frame.get());
        if (got == 0) {
            if (!out.pictured) out.unpictured = in.bytesRead - from;
            out.pictured = true;
            if (codec->has_b_frames != 0 || frame->pts == AV_NOPTS_VALUE) return;
            const int64_t place = frame->pts - start;
            const bool whole = !(frame->flags & AV_FRAME_FLAG_CORRUPT) && frame->decode_error_flags == 0;
            const bool key = frame->key_frame != 0;
            if (onward && place >= run.next)
                out.next.pictures.emplace_back(whole, key);
            else if (place >= 0 && place < frames)
                out.pictures.push_back({place, place, whole, key});
            av_frame_unref(frame.get());
            continue;
        }
        if (got == AVERROR_EOF || endSent) break;
        for (;;) {
            if (av_read_frame(fmt, packet.get()) < 0) {
                if (in.overLimit) return;
                avcodec_send_packet(codec, nullptr);
                endSent = true;
                break;
            }
            const bool ours = packet->stream_index == index;
            if (ours) {
                if (packet->dts != AV_NOPTS_VALUE) packet->pts = packet->dts;
                if (packet->pts == AV_NOPTS_VALUE) return;
                const int64_t place = packet->pts - start;
                const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                const Border read{place, packet->pos, packet->size, key, {}};
                out.streamReach = std::max(out.streamReach, place + 1);
                if (run.first > 0 && out.first.place < 0) {
                    // The seek must have found the run's key frame.
                    if (place != run.first) return;
                    out.first = read;
                }
                avcodec_send_packet(codec, packet.get());
                if (place >= run.next) {
                    out.next = read;
                    avcodec_send_packet(codec, nullptr);
                    endSent = onward = true;
                } else {
                    if (packet->size > 0) out.packets.push_back({place, key});
                    if (place >= frames - 1) {
                        avcodec_send_packet(codec, nullptr);
                        endSent = true;
                    }
                }
            }
            av_packet_unref(packet.get());
            if (ours) break;
        }
    }
    out.ends = !onward;
    if (!out.pictured) out.unpictured = in.bytesRead - from;
    for (const CheckedPicture& p : out.pictures)
        if (run.first > 0 && p.place == run.first) out.first.pictures.emplace_back(p.whole, p.key);
    out.sure = true;
}

// The check shared out: runs from key frame to key frame of the index, each decoded on a
// one-thread decoder of its own, joined in order. A run gives the single pass's answer when
// its key frame starts the decoding afresh, so that nothing before it matters. That fails
// where the index calls a frame that refers to earlier ones a key frame, where the decoder
// needs what an earlier frame told it (parameter sets), where damage shifts the numbering
// of the frames after it, and where the decoder reorders frames (each run would number its
// own). Each border shows whether it held: the run before decodes on into the next run's
// first packet, and the next run's demuxer and decoder must read that packet at the same
// place and make the same pictures of it. Where one does not, or without a whole index of
// the file's own, the answer is none and the check is the single pass.
std::optional<Judged> CAviReader::Impl::checkSideBySide(int workers, const CarryOn& carryOn) {
    if (keyChunks.empty() || firstChunk < 0) return std::nullopt;
    // Until a picture comes out the single pass reads within what is left of the budget of
    // open(): the runs before the first picture must have read less, with room for the
    // reads ahead of one demuxer or the other at each border.
    constexpr int64_t kBudgetMargin = int64_t(64) << 10;
    const bool budgeted = input->limit >= 0;
    int64_t budget = budgeted ? input->limit - input->bytesRead : 0;
    const int64_t least = std::clamp<int64_t>(frames / (4 * int64_t(workers)), 1, kRunFrames);
    std::vector<CheckRun> runs{{0, 0, firstChunk, 0}};
    std::vector<const KeyChunk*> firsts{nullptr};
    for (const KeyChunk& k : keyChunks)
        if (k.place - runs.back().first >= least) {
            runs.push_back({k.place, 0, k.pos, 0});
            firsts.push_back(&k);
        }
    if (runs.size() < 2) return std::nullopt;
    for (size_t r = 0; r < runs.size(); ++r) {
        const bool last = r + 1 == runs.size();
        const int64_t end = last ? countedEnd : firsts[r + 1]->pos + 8 + firsts[r + 1]->size;
        runs[r].next = last ? std::numeric_limits<int64_t>::max() : runs[r + 1].first;
        if (end <= runs[r].pos) return std::nullopt; // an index out of order
        runs[r].bytes = end - runs[r].pos + kRunSlack;
    }
    workers = int(std::min<size_t>(size_t(workers), runs.size()));
    LogPrintf("AVI check: %zu runs on %i workers\n", runs.size(), workers);

    std::mutex sourcesLock;
    std::vector<std::unique_ptr<CheckSource>> sources; // not in use
    std::vector<RunChecked> checked(runs.size());
    std::atomic<bool> quit{false};
    enum class State { kOn, kDone, kOnePass } state = State::kOn;
    Judged judged;
    judged.reach = frames;
    Border expected; // the first packet of the next run to join, decoded on from the run before
    bool pictured = false;
    const auto check = [&](size_t r) {
        if (quit) return;
        std::unique_ptr<CheckSource> source;
        {
            std::lock_guard<std::mutex> lock(sourcesLock);
            if (!sources.empty()) {
                source = std::move(sources.back());
                sources.pop_back();
            }
        }
        if (!source) source = openSource();
        if (!source) return;
        checkRun(*source, runs[r], start, frames, checked[r], quit);
        std::lock_guard<std::mutex> lock(sourcesLock);
        sources.push_back(std::move(source));
    };
    // On the calling thread, in order.
    const auto join = [&](size_t r) {
        if (state != State::kOn) return;
        RunChecked c = std::move(checked[r]);
        if (budgeted && !pictured) budget -= c.unpictured + kBudgetMargin;
        if (!c.sure || (r > 0 && c.first != expected) || budget < 0) {
            LogPrintf("AVI check: frames from %lli on do not decode alike on a decoder of their own; "
                      "checked in a single pass\n",
                      (long long)runs[r].first);
            state = State::kOnePass;
            quit = true;
            return;
        }
        pictured = pictured || c.pictured;
        judged.packets.insert(judged.packets.end(), c.packets.begin(), c.packets.end());
        judged.pictures.insert(judged.pictures.end(), c.pictures.begin(), c.pictures.end());
        judged.streamReach = std::max(judged.streamReach, c.streamReach);
        expected = std::move(c.next);
        if (c.ends || r + 1 == runs.size()) {
            state = State::kDone;
        } else if (carryOn && !carryOn(int(runs[r + 1].first), frames)) {
            judged.reach = int(runs[r + 1].first);
            state = State::kDone;
        }
        if (state == State::kDone) quit = true;
    };
    {
        OrderedWorkers work(workers, 2 * workers);
        for (size_t r = 0; r < runs.size() && state == State::kOn; ++r)
            work.add([&check, r] { check(r); }, [&join, r] { join(r); });
        work.finish();
    }
    if (state == State::kOnePass) return std::nullopt;
    // A picture came out: the file is read on without a budget, as after the single pass.
    if (pictured) input->limit = -1;
    return judged;
}

bool CAviReader::Impl::deliver(const AVFrame* f, CZZimage* image, const ColourWeights& weights) {
    if (f->width != width || f->height != height || f->data[0] == nullptr) {
        LogPrintf("frame size %ix%i differs from the stream's %ix%i\n", f->width, f->height, width, height);
        return false;
    }
    if (isEightBit(f->format)) {
        // Indices go through the stream's palette as a bitmap's through its table: a grey
        // ramp keeps the bytes, any other palette gives the grey its colours show.
        if (!dib.shape(width, height, 8)) return false;
        const uint8_t* palette = f->format == AV_PIX_FMT_PAL8 ? f->data[1] : nullptr;
        // A decoder that was never handed the palette holds an empty one (a file read
        // without its index may give it none).
        if (palette && !formatPalette.empty() &&
            std::all_of(palette, palette + AVPALETTE_SIZE, [](uint8_t b) { return b == 0; }))
            palette = formatPalette.data();
        dib.setTable(palette);
        for (int y = 0; y < height; ++y)
            std::memcpy(dib.bits() + size_t(y) * size_t(dib.rowBytes()),
                        f->data[0] + ptrdiff_t(y) * f->linesize[0], size_t(width));
    } else {
        const AVPixFmtDescriptor* d = planarYuv8(f->format);
        const bool full = f->color_range == AVCOL_RANGE_JPEG || (d && std::strncmp(d->name, "yuvj", 4) == 0);
        if (d && chromaNeutral(f, d)) {
            makeLumaTable(full);
            return deliverLuma(f, image);
        }
        if (!dib.shape(width, height, 24)) return false;
        sws.reset(sws_getCachedContext(sws.release(), width, height, AVPixelFormat(f->format), width, height,
                                       AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws) {
            LogPrintf("no conversion from pixel format %i\n", f->format);
            return false;
        }
        if (d) {
            // The matrix and range the stream declares; unmarked: BT.601, limited.
            const int* matrix = sws_getCoefficients(
                f->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(f->colorspace));
            sws_setColorspaceDetails(sws.get(), matrix, full, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                     1 << 16, 1 << 16);
        }
        // The converter writes rows in blocks of pixels and leaves a row's last block out
        // when the stride has no room for all of it, which a bitmap's rows need not have
        // (the last 2 to 6 pixels of frames 82, 102, 130 ... wide stayed black): such
        // frames are converted into rows with room for blocks of 16 and copied.
        const int wide = ((width + 15) & ~15) * 3;
        const bool roomy = wide <= dib.rowBytes();
        if (!roomy) bgr.resize(size_t(wide) * size_t(height) + 64);
        uint8_t* planes[4] = {roomy ? dib.bits() : bgr.data(), nullptr, nullptr, nullptr};
        const int lines[4] = {roomy ? dib.rowBytes() : wide, 0, 0, 0};
        if (sws_scale(sws.get(), f->data, f->linesize, 0, height, planes, lines) != height) return false;
        if (!roomy)
            for (int y = 0; y < height; ++y)
                std::memcpy(dib.bits() + size_t(y) * size_t(dib.rowBytes()),
                            bgr.data() + size_t(y) * size_t(wide), size_t(width) * 3);
        // An RGB frame whose every pixel is grey (a grey export through a lossless RGB
        // coder) is its levels, as a neutral YUV frame is its luma: the bitmap reader's
        // weighting truncates at every step and gives some levels one or two less.
        if (!d && greyThroughout())
            return deliverGrey(
                [&](uint8_t* out, ptrdiff_t stride) {
                    for (int y = 0; y < height; ++y)
                        std::memcpy(out + ptrdiff_t(y) * stride, greys.data() + size_t(y) * size_t(width),
                                    size_t(width));
                },
                image);
    }
    return image->readdib(dib.dib(), false, weights);
}

bool CAviReader::Impl::greyThroughout() {
    greys.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = dib.bits() + size_t(y) * size_t(dib.rowBytes());
        uint8_t* o = greys.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2]) return false;
            o[x] = p[0];
        }
    }
    return true;
}

// Luma as grey: as it is at full range, else 16..235 spread over 0..255.
void CAviReader::Impl::makeLumaTable(bool full) {
    if (lumaRange == int(full)) return;
    for (int y = 0; y < 256; ++y)
        lumaGrey[y] = uint8_t(full ? y : std::clamp((y - 16) * 255 * 2 / 219 + 1, 0, 511) / 2);
    lumaPairs.resize(65536);
    for (size_t i = 0; i < lumaPairs.size(); ++i)
        lumaPairs[i] = uint16_t(lumaGrey[i & 255] | lumaGrey[i >> 8] << 8);
    lumaRange = int(full);
}

bool CAviReader::Impl::deliverLuma(const AVFrame* f, CZZimage* image) {
    const auto mapRows = [&](uint8_t* out, ptrdiff_t stride) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = f->data[0] + ptrdiff_t(y) * f->linesize[0];
            uint8_t* o = out + ptrdiff_t(y) * stride;
            int x = 0;
            for (; x + 2 <= width; x += 2) {
                uint16_t two;
                std::memcpy(&two, in + x, 2);
                two = lumaPairs[two];
                std::memcpy(o + x, &two, 2);
            }
            for (; x < width; ++x)
                o[x] = lumaGrey[in[x]];
        }
    };
    return deliverGrey(mapRows, image);
}

bool CAviReader::Impl::deliverGrey(const std::function<void(uint8_t*, ptrdiff_t)>& mapRows, CZZimage* image) {
    // Straight into an image that is already a grey frame of this size (a movie's work
    // image); any other through the DIB reader, which makes it one.
    if (image->colourMode() == ZZ_GREY && image->interlace() == 0 && image->resize(width, height, 1)) {
        mapRows(image->row(0), image->stride());
        image->setFieldNumber(0);
        return true;
    }
    if (!dib.shape(width, height, 8)) return false;
    dib.setTable(nullptr);
    mapRows(dib.bits(), dib.rowBytes());
    return image->readdib(dib.dib(), false, ColourWeights{});
}
