// The chunk walk: the movie lists of an AVI file read chunk header by chunk header, for
// the frames a file without an index (or with a short one) holds, each key frame told
// from its bytes.

#include <algorithm>
#include <cstring>

#include "imagecore/AviFile_readerParts.h"
#include "imagecore/ByteOrder.h"
#include "platform/base/Log.h"

namespace {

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
