// Reading AVI files on FFmpeg's libraries, from a file or from bytes in memory. Frames
// reach the rest of the program as CZZimage pixels; colour frames become grey through the
// DIB reader, so an AVI frame turns grey exactly as a 24-bit bitmap does. A frame of
// planar YUV whose chroma is neutral throughout (a grey recording or export) is grey
// already: its grey is its luma, at the range the stream declares. Palette frames keep
// their stream's palette as the bitmap's colour table.
// This file opens the file, its stream and decoder, seeks and decodes; the input and
// decoder helpers, the chunk walk, the check and the pixels have files of their own
// (AviFile_reader_input, _movielists, _check and _pixels.cpp).

#include "imagecore/AviFile_readerParts.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "imagecore/AviFile_ffmpeg.h"
#include "imagecore/ByteOrder.h"
#include "imagecore/Dib.h"
#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"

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

bool CAviReader::Impl::openInput(std::unique_ptr<Input> in, int threads) {
    input = std::move(in);
    if (const int opened = openDemuxer(input.get(), io, format); opened != 0) {
        LogPrintf("failed AVI file open.");
        if (opened == kNoDemuxerMemory) return refuse("there is not enough memory to read it");
        if (input->size == 0) return refuse("the file is empty");
        if (input->overLimit) return refuse("its headers run on past the first 16 MiB without a frame");
        return refuse("it is not an AVI file, or its headers are damaged (" + avError(opened) + ")");
    }
    if (!findVideoStream() || !readStreamFormat()) return false;
    countFrames();
    if (!openDecoderOf(threads)) return false;
    // The first frame may take a few packets of up to a raw frame each beyond the headers.
    input->limit = input->bytesRead + kHeaderReadLimit + 8 * int64_t(width) * int64_t(height) * 4;
    return true;
}

// The file's first video stream; false, refused, without one.
bool CAviReader::Impl::findVideoStream() {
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
    return true;
}

// The stream's time base and frame size; false, refused, for a size that cannot be read.
bool CAviReader::Impl::readStreamFormat() {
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
    return true;
}

// How many frames there are and, from the file's own index, where their chunks lie.
void CAviReader::Impl::countFrames() {
    AVStream* st = stream;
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
    const int64_t fileSize = format->pb ? avio_size(format->pb) : -1;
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
}

// The stream's palette and its decoder; false, refused, when it cannot be decoded.
bool CAviReader::Impl::openDecoderOf(int threads) {
    const AVCodecParameters* par = stream->codecpar;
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
