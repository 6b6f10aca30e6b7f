// The check of a whole recording for frames that do not decode: in one pass, or in runs
// between key frames side by side, each on a demuxer and decoder of its own.

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include <fcntl.h>

#include "imagecore/AviFile_readerParts.h"
#include "platform/base/Cores.h"
#include "platform/base/Log.h"
#include "platform/base/OrderedWorkers.h"

namespace {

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

} // namespace

namespace avireader {

// A demuxer of its own over the reader's bytes, for a worker of the check.
struct CheckSource {
    std::unique_ptr<Input> input;
    IoPtr io;
    FormatPtr format;
    AVStream* stream = nullptr;
};

} // namespace avireader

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
