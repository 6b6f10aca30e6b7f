#pragma once
// AVI files through FFmpeg: the reader behind movies opened from AVI files (random
// access to any frame), and the writer behind export and H.264 recording. The reader is
// AviFile_reader.cpp, the writer AviFile_writer.cpp, what they share of FFmpeg
// AviFile_ffmpeg.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagecore/ColourWeights.h"

class CZZimage;

class CAviReader {
public:
    // A damaged header must not make us allocate for absurd frames.
    static constexpr int kMaxSide = 16384;

    CAviReader();
    ~CAviReader();
    CAviReader(const CAviReader&) = delete;
    CAviReader& operator=(const CAviReader&) = delete;

    // Opens the first video stream of the file, logging each step; false (with the
    // log line saying why) when there is none or the file cannot be read. Only a regular
    // file is opened, and until a frame has come out only so much of it is read: a damaged
    // header cannot have the whole of a huge file walked.
    bool open(const std::string& path);
    // The same for a file's bytes held in memory; they are copied, so the caller's may go.
    bool open(std::span<const uint8_t> bytes);
    // Decoder threads for reading frames, from the next open() on: 0 (the default) as many
    // as the machine has, which reading a recording at camera rates needs; 1 decodes on the
    // calling thread, which starts much faster. An intact stream gives the same pictures
    // on any number.
    void setDecoderThreads(int threads) { m_threads = threads; }
    void close();
    bool isOpen() const;
    // Why the last open() failed, as the end of a sentence for the user ("it holds no
    // video stream"); empty while the file is open.
    const std::string& failure() const;
    // What the user should hear of a file that opened though it is incomplete, as the end of
    // a sentence ("holds only 29 of the 50 frames its headers promise"): frames its index
    // leaves out (found in its data), frames its headers promise that are not there. Empty
    // when there is nothing to tell.
    const std::string& notice() const;
    int width() const;
    int height() const;
    // Frames in the video stream.
    int frameCount() const;
    // Frames per second = rate / scale.
    int rate() const;
    int scale() const;
    // Frame i as grey, top row first, into image (sized to the frame), colour frames
    // through weights; false when the frame cannot be decoded (image unchanged).
    bool readFrame(int i, CZZimage* image, const ColourWeights& weights);
    // Decodes the whole stream once, converting nothing, and returns the frames (in
    // showing order) that could not be decoded: the decoder refused them, gave no picture
    // for them or could only patch one up, and the frames decoded after one of those up to
    // the next key frame that decodes whole, which refer to it. Frames the file itself
    // marks as dropped (empty chunks, or none) are not among them; the frames after the
    // stream's last packet (their chunks lost) are. The answer is that of a single pass on
    // one decoder with one thread, whatever setDecoderThreads() says, so that it is the
    // same on every machine: the runs of frames between key frames of the
    // file's index are shared out to setCheckWorkers() workers, each on a one-thread decoder
    // of its own, only where each run is seen to decode as in the single pass; elsewhere
    // the check is that pass. The next readFrame() seeks. carryOn (when given) hears now
    // and then of the frames judged so far, 0 .. done - 1, and the total; false stops the
    // check, whose answer then covers the frames before that done.
    std::vector<int> undecodableFrames(const std::function<bool(int done, int total)>& carryOn = {});
    // Workers of undecodableFrames(): 0 (the default) as many as the process may use
    // (UsableCores()), 1 the single pass on the calling thread.
    void setCheckWorkers(int workers) { m_checkWorkers = workers; }
    // Seeks made so far; reading frames in order decodes on without one.
    int seekCount() const;
    // Bytes read from the file since it was opened.
    int64_t bytesRead() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    int m_threads = 0;
    int m_checkWorkers = 0;
};

// An encoder the export dialog offers.
struct AviEncoderInfo {
    std::string name;        // FFmpeg's encoder name; "rawvideo" writes uncompressed frames
    std::string description; // for the dialog
};
// Encoders usable here for AVI video, uncompressed first.
std::vector<AviEncoderInfo> AviEncoders();
constexpr const char* kAviUncompressed = "rawvideo";
// Recordings: H.264 with a key frame a second at camera rates, so that any frame
// decodes after at most 24 others.
constexpr const char* kAviRecordingEncoder = "libx264";
constexpr int kAviRecordingKeyframes = 25;

class CAviWriter {
public:
    struct Settings {
        std::string encoder = kAviUncompressed;
        int quality = -1; // 0 (smallest) .. 100 (best); -1: the encoder's default
        int keyframe = 0; // key frame every n frames; 0: the encoder's default
        int datarate = 0; // kilobits per second; 0: the encoder's default
    };
    // The step of open() that failed.
    enum Failure { kNone, kFileOpen, kCompressStart, kCreateStream, kSetFormat };

    CAviWriter();
    ~CAviWriter();
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    // Frames of width x height in colourMode (0 grey, written with the grey palette; 1
    // blue-green-red) at rate / scale frames per second. The file is written beside the
    // path and put in its place by close(), so a failed export leaves an older file alone.
    bool open(const std::string& path, int width, int height, int colourMode, int rate, int scale,
              const Settings& settings);
    Failure failure() const;
    // Appends the image as the next frame; false when it could not be written. Grey
    // or blue-green-red images of the open size; the uncompressed writer takes only
    // the colour mode it was opened with.
    bool writeFrame(const CZZimage* image);
    // Finishes the file (its length is the frames written) and puts it in place;
    // false when that failed (nothing is put in place then).
    bool close();
    // After a frame or close() failed (a full disc): the frames that reached the disc
    // whole stay, the file cut after the last of them and its headers counting them, and it
    // is put in place without an index. Returns the frames kept; with none nothing is put
    // in place.
    int keepWritten();
    // Drops the file being written.
    void discard();
    bool isOpen() const;
    int framesWritten() const;
    const std::string& error() const;
    // The system's error number behind the last failure (ENOSPC, EFBIG ...), 0 when the
    // failure was not the system's.
    int systemError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
