#pragma once
// CZZMovie: one video sequence, in memory, in the program's own movie file (".mve"),
// in an AVI file being read, or being recorded from the camera. One frame at a time is
// "current" as an image the rest of the program reads and edits; a processing pass
// writes every frame it leaves to an output that becomes the movie at its end.
//
// Logical frame numbers map to storage slots through a ring, so a continuous recording
// that wrapped still reads oldest first. Each slot has a 16-byte record (field number,
// interlace, origin) that carries the frame's movement-correction offset.
//
// File positions and memory sizes are 64-bit. Failures are return values and a line in
// the program log.
//
// A recording from the camera into a file hands its frames to a writer thread
// (CRecordingWriter), so that the thread polling the camera never waits for the disc.
// That thread keeps owning everything the rest of the program reads: the frame count,
// the ring's position, the frame records and the current image. From the start of the
// recording until its writer is finished the writer thread owns what is written to: the
// movie file and its writeback, or the H.264 writer. The writer is finished (every frame
// handed written first) when the recording stops or fills, when a write failed, and
// before the movie closes or records anew; a failed write then puts the ring back where
// that frame was appended, so what follows is what a write failing on the spot would give.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagecore/LargeBlock.h"
#include "imagecore/MovieFile.h"
#include "imagecore/PassOutput.h"
#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"

class CAmcState;
class CAviReader;
struct DifferenceWorkPlanes;
class CAviWriter;
class CDiscWriteback;
class CProgressWindow;
class CRecordingWriter;

// Also stored by the video documents: four little-endian int32, -1 = not read yet.
struct MovieFrameRecord {
    int32_t fieldnumber = -1;
    int32_t interlace = -1;
    int32_t originx = -1;
    int32_t originy = -1; // frame rows
};
static_assert(sizeof(MovieFrameRecord) == 16);

// The record of a frame as the image holds it.
inline MovieFrameRecord frameRecordOf(const CZZimage& image) {
    return {image.fieldNumber(), image.interlace(), image.originX(), image.frameoriginy()};
}

enum : int32_t {
    MOVIE_CLOSED = 0,
    MOVIE_MEMORY = 1,
    MOVIE_FILE = 2,
    MOVIE_AVI = 3,
    MOVIE_RECORD_FILE = 5,
    MOVIE_RECORD_AVI = 6,
};

// The current marker of the movie file; 0 or more and -1..-22 are older forms.
constexpr int32_t kMovieMarker = -23;

// The working planes of CZZMovie::differenceMaps, kept by a caller that runs it block
// after block (a flow run) so that each block clears them instead of making them anew.
class CDifferenceWork {
public:
    CDifferenceWork();
    ~CDifferenceWork();
    CDifferenceWork(const CDifferenceWork&) = delete;
    CDifferenceWork& operator=(const CDifferenceWork&) = delete;
    DifferenceWorkPlanes& planes() { return *m_planes; }

private:
    std::unique_ptr<DifferenceWorkPlanes> m_planes;
};

// How sharp one frame is, as the in-focus average asks it of a focus controller; the
// controller itself lives with the camera controls above this library.
class IFocusMeasure {
public:
    virtual ~IFocusMeasure() = default;
    virtual double measureFocus(const CZZimage* image) = 0;
};

// What recording needs of the camera. The camera driver implements it; its owner hands it
// to Record. Without one there is no camera: nothing records from it, frames are grey,
// whole and come at kNoCameraFps. The camera tells the movie it records into when it stops
// doing so or goes (CZZMovie::cameraStopped).
class IMovieCamera {
public:
    virtual ~IMovieCamera() = default;
    virtual bool fgIsRecording() = 0;
    // Stops recording into movie when movie is the recording target.
    virtual bool fgStopRecording(class CZZMovie* movie) = 0;
    virtual int fgGetColourMode() = 0;
    virtual bool fgIsNonInterlaced() = 0;
    virtual double fgGetFps() = 0;
    virtual void fgAllocbufs(int slots, int width, int height) = 0;
    virtual bool fgRecordMovie(class CZZMovie* movie, int skip, int x, int y, int width, int height) = 0;
};
constexpr double kNoCameraFps = 25.0;

struct MemoryStatus;

// A path the movie opens through the AVI reader (".avi" in any case).
bool isAviPath(const std::string& path);

// The progress of a raw import: bytes read and the whole; false stops it.
using RawImportProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Memory that stays free when frames are read into memory (the raw import), for the work
// done with them (a pass's frames, the averages and maps of a sequence, the views, a
// save's buffers, other documents) and for the rest of the system, its page cache among
// it: a quarter of the physical memory, and at least kMinMemoryReserve. Frames in memory
// stay there as long as their document is open: bounded by what is free at the moment
// alone, two imports take nearly all of it.
constexpr uint64_t kMinMemoryReserve = uint64_t(1) << 30;
uint64_t memoryReserve(const MemoryStatus& memory);
// What such frames may take: the memory available less memoryReserve; 0 when none.
uint64_t memoryForFrames(const MemoryStatus& memory);

// Why a raw file of rawBytes cannot give frames frames of width x height 16-bit samples
// (frames below 1: as many as it holds), as the end of a sentence for the user: it holds
// no whole frame, fewer frames than given, or, counted from its size, it ends inside a
// frame, so it was cut short. None when it can.
std::optional<std::string> rawFileProblem(uint64_t rawBytes, int width, int height, int frames);

class CZZMovie {
public:
    CZZMovie();
    ~CZZMovie();
    CZZMovie(const CZZMovie&) = delete;
    CZZMovie& operator=(const CZZMovie&) = delete;

    // ---- recording
    // camera: the colour mode, rate and interlace of the frames (null: none). fromCamera: the
    // camera records into the movie, and frames going to a file are written on a thread of
    // their own (otherwise as they come, on the caller's thread).
    bool Record(int slots, const char* path, int skip, int x, int y, int width, int height,
                IMovieCamera* camera, bool fromCamera);
    // The camera recording into this movie no longer does, or goes: the movie forgets it.
    void cameraStopped() { m_camera = nullptr; }
    // The frame count, or -1 when the ring is full and not continuous, or a write failed.
    // A frame coming while the writer thread still holds every frame of its pool is lost
    // (counted in droppedFrames); the count stays.
    int appendFrame(CZZimage* image, int fieldSelector, bool advance);
    // Frames of a file's memory for the writer thread: at most 256 MiB waiting for the disc,
    // about 1.4 s of a 2048 x 1536 recording at 60 fps.
    static constexpr size_t kRecordingPoolBytes = size_t(256) << 20;
    int advanceSlot();
    // The rate stored is the recording camera's, else the one the recording started with.
    void stopRecording();
    // Stops the camera recording into this movie, then the recording.
    void stopCapture();
    bool create(int n, int width, int height);
    // The change in slot count; 0 on failure (store unchanged). Memory the store gains is
    // 0 unless `clear` is false: then the caller writes every byte of it (importRaw).
    int createImages(int n, int width, int height, int colourMode, bool clear = true);
    bool createhdrs(int n);

    // ---- opening, closing, reading
    bool open(const char* path);
    // An AVI reader the caller opened (on bytes in memory, say) becomes the movie as an
    // AVI file does in open(path); the movie has no path then.
    bool openReader(std::unique_ptr<CAviReader> reader);
    bool doOpen();
    bool readHeader();
    void close();
    void closeAll();
    int frameSlot(int i) const;
    MovieFrameRecord* frameRecord(int i);
    void readFrame(int slot, CZZimage* image);
    int getFrame(int i, CZZimage* image);
    CZZchildimage* setCurrentFrame(int i);
    int goToFrame(int i);
    int firstFrame();
    int nextFrame(int stop);
    CZZchildimage* currentImage() { return &m_current; }
    int elapsedFields() const;
    void closeLog();

    // ---- passes and saving
    bool openprocessing(bool inPlace, const char* name);
    void closeprocessing();
    bool dosave(const char* path, int from, int to);
    bool save(const char* path, int from, int to);
    // Working copies: the files this movie's passes wrote beside it under names of their
    // own (a letter after the stem), oldest first, while nothing has kept them. A file a
    // save moved away leaves the list.
    const std::vector<std::string>& workingCopies() const { return m_workingcopies; }
    // A file the movie wrote for a caller that is, like a pass's output, a working copy.
    void addWorkingCopy(const std::string& path);
    // A saved document names path: it is no working copy any more, and no later pass
    // rewrites it in place.
    void keepFile(const std::string& path);
    // Closes the movie and removes every working copy nothing kept (logged), except keep,
    // a file about to be read again.
    void removeWorkingCopies(const std::string& keep = {});
    // progress is asked before every step of the reading (done and total bytes of the
    // file); false stops the import, which then fails.
    bool importRaw(const char* path, int width, int height, int frames,
                   const RawImportProgress& progress = {});
    // The reading's steps: a file of gigabytes takes seconds, and a Stop waits at most one.
    static constexpr uint64_t kRawImportStepBytes = uint64_t(128) << 20;
    // Why the last importRaw failed, as the end of a sentence for the user ("it is too
    // large: ..."); empty after one that succeeded.
    const std::string& importFailure() const { return m_importFailure; }

    // ---- AVI (Movie_avi.cpp)
    // The weights colour AVI frames turn grey with: the holder of the program's setting,
    // read at every frame so that a change reaches an open movie; null reads the defaults.
    void setColourWeights(const ColourWeights* weights) { m_colourweights = weights; }
    // New files a pass or a recording writes are AVI files through the H.264 encoder while
    // the holder says so: the program's setting, read as each one starts so that a change
    // reaches an open movie; null writes movie files.
    void setCompressedOutput(const bool* compressed) { m_compressed = compressed; }
    bool compressedOutput() const { return m_compressed != nullptr && *m_compressed; }
    bool openAVI(const char* path);
    // Why the last AVI open failed, as the end of a sentence for the user ("it holds no
    // video stream"); empty after one that succeeded.
    const std::string& aviFailure() const { return m_aviFailure; }
    // What the user should hear of an AVI file that opened though it is incomplete
    // (CAviReader::notice); empty for any other.
    const std::string& aviNotice() const { return m_aviNotice; }
    void readAVIframe(int i, CZZimage* image);
    // An AVI movie's frames that could not be decoded (CAviReader::undecodableFrames);
    // none for any other movie.
    std::vector<int> undecodableAviFrames(const std::function<bool(int done, int total)>& carryOn = {});
    void closeAVI();
    // With compress the user picks an encoder (a dialog through the Ui seam). The stream
    // plays at rate / scale frames a second.
    bool saveAVI(const char* path, std::string* report, int rate, int step, int from, int to, bool compress,
                 int scale = 1);
    void aviwriteopen(const char* path);
    void aviwriteframe();
    void aviwriteclose();

    // ---- frame offsets (Movie_offsets.cpp)
    void setOffsets(int x, int y, int from, int to);
    void moveCurrent(int dx, int dy);
    void offsetAll(int dx, int dy);
    void offsetFollowing(int dx, int dy, int to);
    void exportOffsets(const char* path, int from, int to, double scaleX, double scaleY);
    // The lines exportOffsets adds: the movie's path, the header and a line per frame after
    // the first of the range.
    std::string offsetsText(int from, int to, double scaleX, double scaleY);
    bool offsetBounds(int* width, int* height, int* minX, int* minY, int from, int to);
    bool overlapBounds(int* width, int* height, int* maxX, int* maxY, int from, int to);

    // ---- movement correction (Movie_amc.cpp)
    void startAMC(CAmcState* state);
    bool stepAMC(CAmcState* state);

    // ---- processing operations (Movie_process.cpp)
    void average(CZZimage* out, int from, int to);
    void averageInFocus(CZZimage* out, IFocusMeasure* control, bool flag, int from, int to);
    void rms(CZZimage* out, int from, int to);
    void speedByRms(CZZimage* out, double threshold, double gain, CProgressWindow* progress, int from,
                    int to);
    // work: planes kept from an earlier call (null: made for this call alone).
    void differenceMaps(double* differenceSD, double* valueSD, double* minimumRms, int from, int to,
                        CDifferenceWork* work = nullptr);
    void fluxMaps(int n, CZZimage* moment, CZZimage* power, CZZimage* ratio, double threshold, int lowBin,
                  int highBin);
    void subtractNext(const char* name);
    void subtractImage(const char* name, CZZimage* image, int offset);
    void squareDifferences(const char* name, int reference, int from, int to);
    void squareDifferencesSameSize(const char* name);
    void deleteFrames(const char* name, int from, int to);
    void keepFrames(const char* name, int from, int to);
    void fftPerPixel(const char* name, int n, int start);
    void convertToGrey();
    // Every frame of [from, to) (clamped), three grey planes stacked, becomes one colour
    // frame a third as high, written to a new movie that becomes this one. False, the movie
    // as it was, when the frames are not grey planes (logged) or the output failed.
    bool planesToRgb(int from, int to);
    // Every frame of [from, to) (clamped) edited by edit(frame, image) and written back, in
    // place where allowed; true when the output became the movie. Ends on frame 0.
    bool processRange(int from, int to, bool inPlace, const std::function<void(int, CZZimage*)>& edit);
    void splitFields() {}
    void mergeFields() {}
    void switchFieldOrder() {}
    void switchLines() {}

    // ---- state the documents read
    int mode() const { return m_mode; }
    const std::string& path() const { return m_path; }
    int frameCount() const { return m_framecount; }
    int slotCount() const { return m_slotcount; }
    int currentFrame() const { return m_currentframe; }
    int oldestSlot() const { return m_oldest; }
    bool wrapped() const { return m_wrapped != 0; }
    bool derived() const { return m_derived != 0; }
    bool modified() const { return m_modified != 0; }
    void setModified(bool on) { m_modified = on ? 1 : 0; }
    bool continuous() const { return m_continuous != 0; }
    void setContinuous(bool on) { m_continuous = on ? 1 : 0; }
    int rateNumerator() const { return m_ratenum; }
    int rateDenominator() const { return m_rateden; }
    void setRate(int32_t numerator, int32_t denominator) {
        m_ratenum = numerator;
        m_rateden = denominator;
    }
    // The frame-record table by slot, as the video document stores it.
    std::vector<MovieFrameRecord>& frameRecords() { return m_records; }
    double rate() const { return m_rateden != 0 ? double(m_ratenum) / m_rateden : 0.0; }
    int editedCount() const { return m_editedcount; }
    // The last closeprocessing made its output the movie (or edited the memory).
    bool passSucceeded() const { return m_passok != 0; }
    // Bytes of one frame in storage (stride x stored rows of the current image).
    int64_t frameBytes() const;
    // The last frame written to a recording file or pass output failed.
    bool writeFailed() const { return m_writefailed != 0; }
    // The errno that cut the last recording into a movie file short (ENOSPC on a full
    // disc); 0 when it was not. The file then keeps the whole frames that reached the disc.
    int recordError() const { return m_recorderror; }
    // Frames of the last recording from the camera lost because the disc did not keep up.
    int64_t droppedFrames() const;

    // Reading a ring position also reads the slot's record; clamps the range as every
    // range operation here does: from below 0 is 0, to below 0 or above the count is the count.
    void clampRange(int* from, int* to) const;

private:
    friend class CAmcState;
    enum class PassOutput { newFile, inPlace, greyHeader };
    // Writes the listed frames, each edited by edit(frame, image) (Movie_process.cpp); the
    // output is shaped as outputShape when the edit changes the frames' size or kind.
    template <class Edit>
    void runPass(const std::vector<int>& frames, PassOutput output, bool flush, Edit edit,
                 const CZZimage* outputShape = nullptr);
    // openprocessing with the output's frames shaped as shape.
    bool openOutput(bool inPlace, const char* name, const CZZimage& shape);
    void forgetWorkingCopy(const std::string& path);
    void aviwriteopen(const char* path, const CZZimage& shape);
    // Takes an opened reader (one that failed to open leaves the movie closed).
    bool adoptAVI(std::unique_ptr<CAviReader> reader, const std::string& path);
    void emitLeftFrame();
    // After a recording write failed: the file is cut after the last whole frame on disc,
    // which then ends the recording.
    void keepRecordedFrames();
    // The recording ends; its frames come at fps.
    void endRecording(double fps);
    // The writer thread for a recording from the camera; without one frames are written as
    // they come.
    void startWriter();
    // Waits for every frame handed to the writer thread and ends it; after a failed write the
    // ring goes back to where the failed frame was appended, and the failure is taken in.
    void finishWriter();
    // One frame into its slot of the movie file, and on to the disc.
    bool writeFileFrame(const CZZimage& frame, int slot);
    // One frame through the H.264 writer (made colour first from a Bayer mosaic).
    bool writeAviFrame(const CZZimage& frame);
    void noteAviFailure();
    // The H.264 writer failed: the recording stops with the system's cause (EIO without one).
    void noteAviError();
    void pointCurrentAtSlot(int slot);
    // Room for n records, the table's size unchanged; false (logged) when it cannot be had.
    bool reserveRecords(int n);
    void applyRecord(int slot, CZZimage* image);
    void freeMemory();
    void dropOutput();
    bool finishOutput();
    int64_t slotOffset(int slot) const {
        return int64_t(m_firstoffset) + int64_t(slot) * int64_t(m_framesize);
    }

    uint8_t m_continuous = 0;
    int32_t m_ratenum = 1;
    int32_t m_rateden = 1;
    int32_t m_slotcount = 0;
    int32_t m_framecount = 0;
    int32_t m_mode = MOVIE_CLOSED;
    std::string m_path;
    CMovieFile m_file;
    // Null, &m_file (an in-place pass) or m_ownoutput.get().
    CMovieFile* m_output = nullptr;
    std::unique_ptr<CMovieFile> m_ownoutput;
    CPassOutput m_passoutput; // where a separate output is written and where it goes once complete
    NameClaim m_outputClaim;  // the lettered name a pass writes, until it is written or given up
    uint8_t m_passopen = 0;
    uint8_t m_passok = 0; // the last pass's output became the movie
    uint8_t m_writefailed = 0;
    int32_t m_recorderror = 0;
    std::string m_importFailure;
    std::string m_aviFailure;
    std::string m_aviNotice;
    int32_t m_oldest = 0;
    int64_t m_framesize = 0;
    int64_t m_firstoffset = 0;
    uint8_t m_perframeheaders = 0;
    std::vector<MovieFrameRecord> m_records;
    // mode 1: slot k at k x frame bytes; grown without a pass over it (createImages clears)
    std::vector<uint8_t, UninitializedLargeBlockAllocator<uint8_t>> m_memory;
    int32_t m_currentframe = 0;
    CZZimage m_work;
    CZZchildimage m_current;
    uint8_t m_wrapped = 0;
    uint8_t m_derived = 0;
    std::vector<std::string> m_workingcopies;
    uint8_t m_outputworkingcopy = 0; // the open pass's output is named by the movie
    int32_t m_editedcount = 0;
    std::vector<MovieFrameRecord> m_edited;
    std::unique_ptr<CAviReader> m_avireader;
    const ColourWeights* m_colourweights = nullptr;
    const bool* m_compressed = nullptr;
    // The camera recording into this movie, from its start until it stops or goes (it tells
    // the movie then), so that a movie never reaches a camera that is gone.
    IMovieCamera* m_camera = nullptr;
    // The camera's rate as the last recording started: a recording stopped without its
    // camera keeps it.
    double m_recordFps = kNoCameraFps;
    std::unique_ptr<CAviWriter> m_aviwriter;
    std::string m_aviwritepath;
    int32_t m_aviframeswritten = 0;
    std::unique_ptr<CZZimage> m_aviconvert;
    // Where the ring was before each frame still with the writer thread was appended.
    struct HandedFrame {
        int64_t number; // in the writer's order
        int32_t currentframe, framecount, oldest;
        uint8_t wrapped;
        MovieFrameRecord record; // of slot currentframe
    };
    std::unique_ptr<CRecordingWriter> m_writer;
    std::unique_ptr<CDiscWriteback> m_writeback;
    std::deque<HandedFrame> m_handed;
    int64_t m_dropped = 0;
    uint8_t m_dropping = 0; // the frame before was lost too
    uint8_t m_modified = 0;
    std::ofstream m_log; // the movement-correction log
};
