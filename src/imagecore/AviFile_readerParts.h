#pragma once
// The parts of the AVI reader its files share (AviFile_reader*.cpp, none else): what the
// demuxer reads from, the records of the check, and CAviReader::Impl.

#include "imagecore/AviFile.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "imagecore/AviFile_ffmpeg.h"
#include "imagecore/ByteOrder.h"
#include "imagecore/Dib.h"
#include "imagecore/ZZimage.h"

namespace avireader {

using namespace avifile;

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

// FFmpeg's I/O callbacks over an Input (opaque).
int readInput(void* opaque, uint8_t* buffer, int size);
int64_t seekInput(void* opaque, int64_t offset, int whence);
// The AVI demuxer over what in reads (AviFile_reader_input.cpp).
int openDemuxer(Input* in, IoPtr& io, FormatPtr& format);
std::string codecNameOf(const AVCodecParameters* par);
bool isEightBit(int format);
bool chromaNeutral(const AVFrame* f, const AVPixFmtDescriptor* d);
CodecPtr openDecoder(const AVCodecParameters* par, int threads, int* error);
int64_t readInputAt(Input& in, int64_t at, uint8_t* out, int64_t n);

// A demuxer of its own for a worker of the check (AviFile_reader_check.cpp).
struct CheckSource;

} // namespace avireader

// The reader's own files read these names as theirs.
using namespace avireader;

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
    bool findVideoStream();
    bool readStreamFormat();
    void countFrames();
    bool openDecoderOf(int threads);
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
