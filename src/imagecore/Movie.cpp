#include "imagecore/Movie.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "imagecore/AviFile.h"
#include "imagecore/PassOutput.h"
#include "imagecore/RawSamples.h"
#include "imagecore/RecordingWriter.h"
#include "platform/base/Cores.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Ui.h"

uint8_t CompressVideoOutput = 0;
IMovieCamera* theMovieCamera = nullptr;

namespace {

constexpr unsigned IDS_PROCESSING_OUTPUT_FAILED = 11076;

bool sameTextIgnoringCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

int cameraColourMode() {
    return theMovieCamera ? theMovieCamera->fgGetColourMode() : ZZ_GREY;
}

double cameraFps() {
    return theMovieCamera ? theMovieCamera->fgGetFps() : kNoCameraFps;
}

MovieFrameRecord recordOf(const CZZimage& image) {
    return {image.fieldNumber(), image.interlace(), image.originX(), image.frameoriginy()};
}

} // namespace

CZZMovie::CZZMovie() = default;

CZZMovie::~CZZMovie() {
    closeAll();
    closeLog();
}

int64_t CZZMovie::frameBytes() const {
    return int64_t(m_work.stride()) * int64_t(m_work.height());
}

void CZZMovie::clampRange(int* from, int* to) const {
    if (*from < 0) *from = 0;
    if (*to < 0 || *to > m_framecount) *to = m_framecount;
}

// ---------------------------------------------------------------------------
// The store

bool CZZMovie::createhdrs(int n) {
    if (n < 1) {
        m_records.clear();
        m_records.shrink_to_fit();
        LogPrintf("bad createhdrs\n");
        return false;
    }
    if (size_t(n) == m_records.size()) return true;
    try {
        m_records.resize(size_t(n)); // new records are all -1
    } catch (const std::bad_alloc&) {
        LogPrintf("create %i hdrs failed\n", n);
        return false;
    }
    return true;
}

bool CZZMovie::reserveRecords(int n) {
    try {
        m_records.reserve(size_t(n));
    } catch (const std::exception&) { // no memory, or more than a vector can hold
        LogPrintf("create %i hdrs failed\n", n);
        return false;
    }
    return true;
}

void CZZMovie::pointCurrentAtSlot(int slot) {
    const int64_t bytes = frameBytes();
    const uint64_t start = uint64_t(std::max(slot, 0)) * uint64_t(bytes);
    if (bytes <= 0 || start + uint64_t(bytes) > m_memory.size()) {
        m_current.pointTo(nullptr, 0, m_work.stride());
        return;
    }
    // The work image describes every frame; the view takes that and the slot's memory.
    m_current.usedataof(&m_work);
    m_current.pointTo(m_memory.data() + start, m_memory.size() - start, m_work.stride());
}

int CZZMovie::createImages(int n, int width, int height, int colourMode, bool clear) {
    LogPrintf("CZZMovie::createImages:existing %i newsize %i images\n", m_slotcount, n);
    const int old = m_slotcount;
    const int oldWidth = m_work.width(), oldHeight = m_work.height(), oldBpp = m_work.bytesPerPixel();
    const int oldColour = m_work.colourMode();
    const int bpp = colourMode == ZZ_RGB ? 3 : 1;
    // Nothing the caller can see changes until the memory is there.
    auto fail = [&] {
        LogPrintf("failed to realloc\n");
        LogMemoryStatus();
        m_work.resize(oldWidth, oldHeight, oldBpp);
        m_work.colourset(oldColour);
        if (m_mode == MOVIE_MEMORY) pointCurrentAtSlot(frameSlot(m_currentframe));
        LogPrintf("\nCZZMovie::createImages:created %i\n", 0);
        return 0;
    };
    if (n < 0 || width < 0 || height < 0) return fail();
    // The record table's room first: slots without their records would be written past its end.
    const size_t recordRoom = m_records.capacity();
    if (n > 0 && !reserveRecords(n)) return fail();
    auto failKeepingRecords = [&] {
        if (m_records.capacity() > recordRoom) m_records.shrink_to_fit();
        return fail();
    };
    m_work.colourset(colourMode);
    if (!m_work.resize(width, height, bpp)) return failKeepingRecords();
    if (m_mode == MOVIE_MEMORY) {
        const uint64_t need = uint64_t(n) * uint64_t(frameBytes());
        LogPrintf("realloc from %lli to %lli mve memory\n", (long long)m_memory.size(), (long long)need);
        if (need > m_memory.size()) {
            const size_t had = m_memory.size();
            try {
                m_memory.resize(size_t(need));
            } catch (const std::bad_alloc&) {
                return failKeepingRecords();
            } catch (const std::length_error&) {
                return failKeepingRecords();
            }
            if (clear) std::memset(m_memory.data() + had, 0, m_memory.size() - had);
        }
    } else {
        freeMemory();
    }
    m_current.usedataof(&m_work);
    if (!createhdrs(n) && n > 0) return fail();
    m_slotcount = n;
    if (m_mode == MOVIE_MEMORY) pointCurrentAtSlot(0);
    LogPrintf("\nCZZMovie::createImages:created %i\n", n - old);
    return n - old;
}

bool CZZMovie::create(int n, int width, int height) {
    createImages(n, width, height, ZZ_GREY);
    m_currentframe = 0;
    m_oldest = 0;
    m_framecount = m_slotcount;
    return m_slotcount > 0;
}

void CZZMovie::freeMemory() {
    m_memory.clear();
    m_memory.shrink_to_fit();
    if (m_mode == MOVIE_MEMORY) m_current.pointTo(nullptr, 0, 0);
}

int CZZMovie::frameSlot(int i) const {
    if (m_slotcount <= 0) return 0;
    if (m_wrapped) {
        int slot = m_oldest + i;
        if (slot >= m_slotcount) slot -= m_slotcount;
        return slot < 0 ? 0 : slot;
    }
    return std::clamp(i, 0, m_slotcount - 1);
}

MovieFrameRecord* CZZMovie::frameRecord(int i) {
    const int slot = frameSlot(i);
    if (slot < 0 || size_t(slot) >= m_records.size()) return nullptr;
    return &m_records[size_t(slot)];
}

// ---------------------------------------------------------------------------
// Recording

bool CZZMovie::Record(int slots, const char* path, int skip, int x, int y, int width, int height,
                      bool fromCamera) {
    LogPrintf("CZZMovie::Record.......\n");
    if (width < 1 || height < 1) {
        LogPrintf("negative size!w=%i,h=%i\n", width, height);
        return false;
    }
    const int requestedHeight = height;
    width &= ~3;
    // A recording still being written is finished before anything of it changes.
    finishWriter();
    m_dropped = 0;
    const std::string target = path ? path : "";
    const int mode = target.empty()        ? MOVIE_MEMORY
                     : CompressVideoOutput ? MOVIE_RECORD_AVI
                                           : MOVIE_RECORD_FILE;
    if (mode != m_mode) closeAll();
    m_path = target;
    m_mode = mode;
    m_wrapped = 0;
    m_perframeheaders = 0;
    m_framecount = m_currentframe = m_oldest = 0;
    m_writefailed = 0;
    m_recorderror = 0;
    const int colour = cameraColourMode();
    const int requestedSlots = slots;
    const bool fields = fromCamera && theMovieCamera && !theMovieCamera->fgIsNonInterlaced();
    if (fields) {
        slots *= 2;
        height /= 2;
    }
    // The file header describes every frame: nothing of a movie held before may linger.
    m_work.setInterlace(fields ? 1 : 0);
    m_work.setFieldNumber(-1);
    m_work.setOrigin(0, 0);
    createImages(slots, width, height, colour);
    if (m_slotcount != slots) {
        LogPrintf("CZZMovie::Record: no room for %i frames\n", slots);
        m_mode = MOVIE_CLOSED;
        return false;
    }
    m_ratenum = int32_t(cameraFps() * 1000.0);
    m_rateden = 1000;

    if (mode == MOVIE_RECORD_AVI) {
        aviwriteopen(m_path.c_str());
        if (!m_aviwriter || !m_aviwriter->isOpen()) {
            LogPrintf("record aviwriteopen %s failed\n", m_path.c_str());
            m_mode = MOVIE_CLOSED;
            return false;
        }
    } else if (mode == MOVIE_RECORD_FILE) {
        ImageFileHeader header;
        m_current.makeheader(&header);
        // The header reaches the disc before the start counts: a full disc refuses the
        // recording here rather than leave an empty movie behind.
        if (!m_file.open(m_path, CMovieFile::createTruncate) || !m_file.writeInt(kMovieMarker) ||
            !CZZimage::writeheader(&m_file, &header) || !m_file.flush()) {
            LogPrintf("record file open %s failed: %s\n", m_path.c_str(), strerror(m_file.error()));
            m_file.close();
            m_mode = MOVIE_CLOSED;
            return false;
        }
        m_firstoffset = int64_t(m_file.position());
        m_framesize = int64_t(m_current.rowBytes()) * m_current.height();
    }
    if (fromCamera && mode != MOVIE_MEMORY) startWriter();
    if (fromCamera && m_slotcount > 0 && theMovieCamera) {
        theMovieCamera->fgAllocbufs(requestedSlots, width, requestedHeight);
        theMovieCamera->fgRecordMovie(this, skip, x, y, width, requestedHeight);
    }
    LogPrintf("CZZMovie::Record: noimages=%i\n", m_slotcount);
    return true;
}

int CZZMovie::advanceSlot() {
    int next = m_currentframe + 1;
    bool full = false;
    if (next >= m_slotcount) {
        next = 0;
        // A file's ring goes back to its first slot with the next frame written.
        full = m_mode == MOVIE_RECORD_AVI || !m_continuous;
        m_wrapped = 1;
    }
    if (m_framecount < m_slotcount) ++m_framecount;
    m_currentframe = next;
    if (m_mode == MOVIE_MEMORY) pointCurrentAtSlot(next);
    m_oldest = next;
    return full ? -1 : m_framecount;
}

int CZZMovie::appendFrame(CZZimage* image, int fieldSelector, bool advance) {
    if (image && m_writer) {
        if (m_writer->failed()) {
            finishWriter();
            return -1;
        }
        CZZimage* frame = m_writer->takeFreeFrame();
        if (frame == nullptr) {
            // The disc is behind: this frame is lost, as a camera loses one it has no buffer for.
            if (!m_dropping)
                LogPrintf("recording %s: the disc is behind, frame %i of the camera lost\n", m_path.c_str(),
                          image->fieldNumber() / 2);
            m_dropping = 1;
            return m_framecount;
        }
        m_dropping = 0;
        if (!frame->extractfrom(image, fieldSelector)) {
            m_writer->putBack(frame);
            LogPrintf("movie frame does not fit the recording\n");
            return -1;
        }
        const int64_t written = m_writer->written();
        while (!m_handed.empty() && m_handed.front().number < written)
            m_handed.pop_front();
        const MovieFrameRecord before = size_t(m_currentframe) < m_records.size()
                                            ? m_records[size_t(m_currentframe)]
                                            : MovieFrameRecord{};
        m_handed.push_back({m_writer->handed(), m_currentframe, m_framecount, m_oldest, m_wrapped, before});
        m_writer->hand(frame, m_currentframe);
        m_current.setInterlace(frame->interlace());
    } else if (image) {
        if (!m_current.extractfrom(image, fieldSelector)) {
            LogPrintf("movie frame does not fit the recording\n");
            return -1;
        }
        if (m_mode == MOVIE_RECORD_FILE && m_file.isOpen()) {
            if (!writeFileFrame(m_current, m_currentframe)) {
                // A full disk must stop the recording, not leave a file of holes.
                LogPrintf("movie frame write failed %s: %s\n", m_path.c_str(), strerror(m_file.error()));
                keepRecordedFrames();
                return -1;
            }
        } else if (m_mode == MOVIE_RECORD_AVI && m_aviwriter && m_aviwriter->isOpen()) {
            aviwriteframe();
            if (m_writefailed) return -1;
        }
    }
    if (image) {
        m_current.setOrigin(image->originX(), 0);
        m_current.setframeoriginy(image->frameoriginy());
        m_current.setFieldNumber(image->fieldNumber());
        if (size_t(m_currentframe) < m_records.size())
            m_records[size_t(m_currentframe)] = recordOf(m_current);
    }
    if (!advance) return m_framecount;
    const int count = advanceSlot();
    // The recording ends here: what becomes of its last frames is known before it does.
    if (count == -1 && m_writer) finishWriter();
    return count;
}

bool CZZMovie::writeFileFrame(const CZZimage& frame, int slot) {
    const int64_t at = slotOffset(slot);
    if (int64_t(m_file.position()) != at && !m_file.seek(at, CArchiveStream::begin)) return false;
    if (!frame.writepixels(&m_file)) return false;
    if (m_writeback) m_writeback->written(uint64_t(at), uint64_t(m_framesize));
    return true;
}

void CZZMovie::startWriter() {
    CRecordingWriter::WriteFrame write;
    if (m_mode == MOVIE_RECORD_FILE) {
        m_writeback = std::make_unique<CDiscWriteback>([this](uint64_t offset, uint64_t length, bool wait) {
            return m_file.writeOut(offset, length, wait);
        });
        write = [this](const CZZimage& frame, int slot) { return writeFileFrame(frame, slot); };
    } else if (m_mode == MOVIE_RECORD_AVI) {
        write = [this](const CZZimage& frame, int) { return writeAviFrame(frame); };
    } else {
        return;
    }
    m_handed.clear();
    m_dropping = 0;
    try {
        m_writer = std::make_unique<CRecordingWriter>(std::move(write), m_current, kRecordingPoolBytes);
    } catch (const std::system_error& e) {
        LogPrintf("recording %s: no writer thread (%s); frames are written as they come\n", m_path.c_str(),
                  e.what());
        m_writeback.reset();
    } catch (const std::bad_alloc&) {
        LogPrintf("recording %s: no memory for a writer thread; frames are written as they come\n",
                  m_path.c_str());
        m_writeback.reset();
    }
}

void CZZMovie::finishWriter() {
    if (!m_writer) return;
    m_writer->finish();
    m_dropped = m_writer->dropped();
    if (m_dropped > 0)
        LogPrintf("recording %s: %lli frames lost, the disc did not keep up\n", m_path.c_str(),
                  (long long)m_dropped);
    if (m_writeback && m_writeback->failure() != 0)
        LogPrintf("recording %s: no early writeback (%s)\n", m_path.c_str(),
                  strerror(m_writeback->failure()));
    const bool failed = m_writer->failed();
    const int64_t written = m_writer->written();
    m_writer.reset();
    m_writeback.reset();
    if (failed) {
        // Newest first, so a slot handed more than once gets back what it held before all of them.
        for (auto h = m_handed.rbegin(); h != m_handed.rend() && h->number >= written; ++h) {
            if (size_t(h->currentframe) < m_records.size()) m_records[size_t(h->currentframe)] = h->record;
            m_currentframe = h->currentframe;
            m_framecount = h->framecount;
            m_oldest = h->oldest;
            m_wrapped = h->wrapped;
        }
        if (m_mode == MOVIE_RECORD_FILE) {
            LogPrintf("movie frame write failed %s: %s\n", m_path.c_str(), strerror(m_file.error()));
            keepRecordedFrames();
        } else if (m_mode == MOVIE_RECORD_AVI) {
            noteAviFailure();
        }
    }
    m_handed.clear();
}

int64_t CZZMovie::droppedFrames() const {
    return m_writer ? m_writer->dropped() : m_dropped;
}

void CZZMovie::keepRecordedFrames() {
    m_writefailed = 1;
    m_recorderror = m_file.error() != 0 ? m_file.error() : EIO;
    if (m_framesize <= 0) return;
    const uint64_t disc = m_file.sizeOnDisc();
    const int64_t fit =
        disc > uint64_t(m_firstoffset) ? int64_t(disc - uint64_t(m_firstoffset)) / m_framesize : 0;
    // A ring that went round has every slot on disc already; only the one being written suffers.
    if (m_wrapped && fit >= m_framecount) return;
    const int whole = int(std::min<int64_t>(fit, m_framecount));
    // Cutting the part of a frame that got through also frees room for the trailer.
    if (!m_file.cutTo(uint64_t(m_firstoffset + int64_t(whole) * m_framesize)))
        LogPrintf("movie %s not cut after frame %i: %s\n", m_path.c_str(), whole, strerror(errno));
    LogPrintf("recording %s cut short after %i of %i frames\n", m_path.c_str(), whole, m_framecount);
    m_framecount = m_currentframe = m_oldest = whole;
    m_wrapped = 0;
}

void CZZMovie::stopRecording() {
    LogPrintf("CZZMovie::stopRecording...");
    if (m_mode == MOVIE_RECORD_FILE || m_mode == MOVIE_RECORD_AVI) {
        // close() writes the trailer; the reopened file takes its counts from it.
        close();
        doOpen();
    } else if (m_mode == MOVIE_MEMORY) {
        m_modified = 1;
    }
    m_ratenum = int32_t(cameraFps() * 1000.0);
    m_rateden = 1000;
    firstFrame();
    LogPrintf("....CZZMovie::stopRecording: %s filled imagecount=%i\n", m_wrapped ? "was" : "not",
              m_framecount);
}

void CZZMovie::stopCapture() {
    if (theMovieCamera && theMovieCamera->fgIsRecording()) {
        theMovieCamera->fgStopRecording(this);
        stopRecording();
    }
}

// ---------------------------------------------------------------------------
// Opening and closing

bool CZZMovie::open(const char* path) {
    closeAll();
    m_path = path ? path : "";
    return doOpen();
}

bool isAviPath(const std::string& path) {
    std::string ext;
    GetFileExtension(path, ext);
    return path.find('.') != std::string::npos && sameTextIgnoringCase(ext, "avi");
}

bool CZZMovie::doOpen() {
    LogPrintf("movie::doOpen:%s\n", m_path.c_str());
    bool ok = false;
    if (isAviPath(m_path)) {
        ok = openAVI(m_path.c_str());
    } else {
        // A movie on read-only media still opens; only passes in place need writing.
        if (m_file.open(m_path, CMovieFile::readWrite) || m_file.open(m_path, CMovieFile::readOnly)) {
            m_mode = MOVIE_FILE;
            ok = readHeader();
            if (!ok) {
                LogPrintf("movie::doOpen: %s is not a movie file\n", m_path.c_str());
                m_file.close();
                m_mode = MOVIE_CLOSED;
            }
        } else {
            LogPrintf("movie::doOpen: cannot open %s: %s\n", m_path.c_str(), strerror(errno));
        }
        m_ratenum = m_rateden = 1;
    }
    m_derived = 0;
    m_modified = 0;
    return ok;
}

bool CZZMovie::readHeader() {
    const int64_t remembered = int64_t(m_file.position());
    m_currentframe = m_oldest = 0;
    m_perframeheaders = 0;
    m_wrapped = 0;
    int32_t marker = 0;
    ImageFileHeader header;
    int32_t recordBytes = 0;
    if (!m_file.seek(0, CArchiveStream::begin) || !m_file.readInt(&marker) ||
        (recordBytes = CZZimage::readheader(&m_file, &header)) <= 0) {
        m_file.seek(remembered, CArchiveStream::begin);
        return false;
    }
    const int64_t pixelBytes = int64_t(header.width) * header.height * (header.colourmode == ZZ_RGB ? 3 : 1);
    const int64_t headerBytes = recordBytes - pixelBytes;
    const bool current = marker <= kMovieMarker;
    m_perframeheaders = current ? 0 : 1;
    m_framesize = current ? pixelBytes : recordBytes;
    m_firstoffset = current ? 4 + headerBytes : 4;
    const int64_t length = int64_t(m_file.length());
    const bool trailer = marker < 0;

    int64_t count = marker;
    int64_t oldest = 0;
    const int64_t room = length - m_firstoffset - (trailer ? 8 : 0);
    const int64_t fits = m_framesize > 0 && room > 0 ? room / m_framesize : 0;
    if (trailer) {
        int32_t c = 0, o = 0;
        m_file.seek(-8, CArchiveStream::end);
        m_file.readInt(&c);
        m_file.readInt(&o);
        count = c;
        oldest = o;
        // A recording cut off by a crash has no trailer; its frames are still there.
        if (count < 0 || count > fits || oldest < 0 || oldest > count) {
            const int64_t whole = m_framesize > 0 ? (length - m_firstoffset) / m_framesize : 0;
            LogPrintf("movie trailer count=%lli,oldest=%lli does not fit the file; %lli frames read\n",
                      (long long)count, (long long)oldest, (long long)whole);
            count = whole;
            oldest = 0;
        }
        m_wrapped = count != oldest ? 1 : 0;
    } else if (count > fits) {
        LogPrintf("movie header count=%lli does not fit the file; %lli frames read\n", (long long)count,
                  (long long)fits);
        count = fits;
    }
    if (count > INT32_MAX) count = 0;
    m_oldest = int32_t(oldest); // as read: an unwrapped ring's is the slot written next
    if (count > 0) {
        createImages(int(count), 0, 0, ZZ_GREY);
        m_framecount = m_slotcount;
    }
    bool ok = m_file.seek(4, CArchiveStream::begin) && m_work.readfile(&m_file);
    m_current.usedataof(&m_work);
    m_file.seek(remembered, CArchiveStream::begin);
    if (!ok) LogPrintf("movie first frame unreadable: %s\n", m_work.fileError().c_str());
    return ok && m_framecount > 0;
}

void CZZMovie::close() {
    if (m_modified) LogPrintf("closing modified movie!\n");
    if (m_mode == MOVIE_MEMORY) return;
    finishWriter();
    switch (m_mode) {
    case MOVIE_AVI:
        closeAVI();
        break;
    case MOVIE_RECORD_AVI:
        aviwriteclose();
        break;
    case MOVIE_RECORD_FILE:
        if (m_file.isOpen()) {
            // Frames still buffered meet a full disc here.
            if (!m_writefailed && !m_file.flush()) keepRecordedFrames();
            const int64_t frames = m_firstoffset + int64_t(m_framecount) * m_framesize;
            bool ok = m_file.seek(0, CArchiveStream::end) && m_file.writeInt(m_framecount);
            LogPrintf("count=%i,oldest=%i\n", m_framecount, m_oldest);
            ok = m_file.writeInt(m_oldest) && m_file.flush() && ok;
            // Without a trailer the whole frames are read as they are; half of one would
            // be taken for a count.
            if (!ok) m_file.cutTo(uint64_t(frames));
            ok = m_file.close() && ok;
            if (!ok) LogPrintf("movie trailer write failed %s\n", m_path.c_str());
        }
        break;
    default:
        m_file.close();
        break;
    }
    if (m_output == &m_file) m_output = nullptr;
    freeMemory();
    m_framecount = m_currentframe = m_oldest = m_slotcount = 0;
    m_mode = MOVIE_CLOSED;
}

void CZZMovie::closeAll() {
    if (theMovieCamera) theMovieCamera->fgStopRecording(this);
    if (m_mode == MOVIE_MEMORY) m_mode = MOVIE_CLOSED;
    close();
    dropOutput();
    freeMemory();
    m_current.pointTo(nullptr, 0, 0);
    m_current.usedataof(&m_work);
    m_framecount = m_currentframe = m_oldest = m_slotcount = 0;
    m_mode = MOVIE_CLOSED;
}

void CZZMovie::closeLog() {
    if (m_log.is_open()) m_log.close();
}

// ---------------------------------------------------------------------------
// Reading and navigation

void CZZMovie::applyRecord(int slot, CZZimage* image) {
    if (slot < 0 || size_t(slot) >= m_records.size()) return;
    const MovieFrameRecord& r = m_records[size_t(slot)];
    if (r.fieldnumber == -1) return;
    image->setFieldNumber(r.fieldnumber);
    image->setOrigin(r.originx, image->originY());
    image->setframeoriginy(r.originy);
    image->setInterlace(r.interlace);
}

void CZZMovie::readFrame(int slot, CZZimage* image) {
    if (image == nullptr) return;
    MovieFrameRecord* record =
        slot >= 0 && size_t(slot) < m_records.size() ? &m_records[size_t(slot)] : nullptr;
    if (m_mode == MOVIE_FILE) m_file.seek(slotOffset(slot), CArchiveStream::begin);
    if (m_perframeheaders && m_mode == MOVIE_FILE) {
        if (!image->readfile(&m_file))
            LogPrintf("movie frame %i unreadable: %s\n", slot, image->fileError().c_str());
        if (record && record->fieldnumber == -1) *record = recordOf(*image);
    } else {
        if (m_mode == MOVIE_AVI) {
            readAVIframe(slot, image);
        } else if (m_mode == MOVIE_FILE) {
            if (!image->readpixels(&m_file))
                LogPrintf("movie frame %i unreadable: %s\n", slot, image->fileError().c_str());
        }
        if (record && record->fieldnumber == -1) *record = {2 * slot, image->interlace(), 0, 0};
    }
    applyRecord(slot, image);
}

int CZZMovie::getFrame(int i, CZZimage* image) {
    if (i < 0 || i >= m_framecount) i = 0;
    if (image == nullptr || i >= m_slotcount) return i;
    const int slot = frameSlot(i);
    image->colourset(m_current.colourMode());
    if (!image->resize(m_current.width(), m_current.height(), m_current.bytesPerPixel())) return i;
    if (m_mode == MOVIE_FILE || m_mode == MOVIE_AVI) {
        readFrame(slot, image);
    } else if (!m_memory.empty()) {
        const int64_t bytes = frameBytes();
        const uint8_t* src = m_memory.data() + uint64_t(slot) * uint64_t(bytes);
        if (uint64_t(slot + 1) * uint64_t(bytes) <= m_memory.size()) {
            for (int y = 0; y < image->height(); ++y)
                memcpy(image->row(y), src + int64_t(y) * m_work.stride(), size_t(image->rowBytes()));
        }
    }
    applyRecord(slot, image);
    return i;
}

void CZZMovie::emitLeftFrame() {
    if (!m_passopen) return;
    bool written = false;
    if (m_output) {
        written = m_output != &m_file || m_file.seek(slotOffset(m_currentframe), CArchiveStream::begin);
        written = written && m_current.writepixels(m_output);
        if (!written && !m_writefailed)
            LogPrintf("movie::processing write failed %s\n", m_output->path().c_str());
    } else if (m_aviwriter && m_aviwriter->isOpen() && m_mode != MOVIE_RECORD_AVI) {
        const int before = m_aviframeswritten;
        aviwriteframe();
        written = m_aviframeswritten > before;
    } else {
        return;
    }
    // A record without its frame would move every later offset onto the wrong frame.
    if (!written) {
        m_writefailed = 1;
        return;
    }
    const MovieFrameRecord* r = frameRecord(m_currentframe);
    m_edited.push_back(r ? *r : recordOf(m_current));
    ++m_editedcount;
}

CZZchildimage* CZZMovie::setCurrentFrame(int i) {
    if (i < 0 || i >= m_framecount) i = 0;
    if (m_slotcount <= 0) return &m_current;
    const int slot = frameSlot(i);
    if (i != m_currentframe) emitLeftFrame();
    if (m_mode != MOVIE_MEMORY) {
        readFrame(slot, &m_work);
        m_current.usedataof(&m_work);
    } else {
        pointCurrentAtSlot(slot);
        applyRecord(slot, &m_current);
    }
    m_currentframe = i;
    return &m_current;
}

int CZZMovie::goToFrame(int i) {
    setCurrentFrame(i);
    return m_currentframe;
}

int CZZMovie::firstFrame() {
    return goToFrame(0);
}

int CZZMovie::nextFrame(int stop) {
    if (m_currentframe < m_framecount - 1 && m_currentframe + 1 != stop) return goToFrame(m_currentframe + 1);
    return goToFrame(0);
}

int CZZMovie::elapsedFields() const {
    if (m_framecount <= 0 || m_records.empty()) return 0;
    const int now = frameSlot(m_currentframe), first = frameSlot(0);
    if (size_t(now) >= m_records.size() || size_t(first) >= m_records.size()) return 0;
    // Field numbers come from files and may be anything.
    const int64_t fields = int64_t(m_records[size_t(now)].fieldnumber) - m_records[size_t(first)].fieldnumber;
    return int(std::clamp<int64_t>(fields, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Processing passes

void CZZMovie::dropOutput() {
    if (m_ownoutput) {
        m_ownoutput->close();
        m_passoutput.discard();
        m_ownoutput.reset();
    }
    // An abandoned pass through the H.264 writer must not become a later pass's output.
    if (m_aviwriter && m_mode != MOVIE_RECORD_AVI) {
        m_aviwriter->discard();
        aviwriteclose();
    }
    m_output = nullptr;
    m_passopen = 0;
}

bool CZZMovie::openprocessing(bool inPlace, const char* name) {
    return openOutput(inPlace, name, m_current);
}

bool CZZMovie::openOutput(bool inPlace, const char* name, const CZZimage& shape) {
    m_edited.clear();
    m_editedcount = 0;
    m_writefailed = 0;
    m_passok = 0;
    dropOutput();
    // Frames only ever held in memory are edited where they are: there is no file beside
    // which a new one could go, and none to protect.
    if (!CompressVideoOutput && inPlace && (m_derived || (m_mode == MOVIE_MEMORY && m_path.empty()))) {
        if (m_mode == MOVIE_FILE) m_output = &m_file;
        m_passopen = 1;
        return true;
    }
    // A new file never takes the movie's own name, nor overwrites the file the movie
    // came from (a raw import, a recording): without another name it gets a letter.
    const std::string given = name ? name : "";
    std::string outName = given;
    if (given.empty() || given == m_path) {
        outName = CPassOutput::freeName(m_path, CompressVideoOutput ? ".avi" : ".mve");
        if (outName.empty()) {
            // Every lettered name is taken: never write over one of them.
            LogPrintf("movie::openprocessing: no free output name for %s\n", m_path.c_str());
            ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
            return false;
        }
    }
    if (CompressVideoOutput) {
        aviwriteopen(outName.c_str(), shape);
        if (!m_aviwriter || !m_aviwriter->isOpen()) {
            LogPrintf("movie::openprocessing failed\n");
            ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
            return false;
        }
        m_passopen = 1;
        return true;
    }
    const std::string outputPath = CPassOutput::withExtension(outName, ".mve");
    LogPrintf("movie::openprocessing %s\n", outputPath.c_str());
    // Written beside the target and moved over it only once complete, so a failed
    // pass never damages a file that was there.
    m_ownoutput = std::make_unique<CMovieFile>();
    ImageFileHeader header;
    shape.makeheader(&header);
    if (!m_passoutput.begin(outputPath) ||
        !m_ownoutput->open(m_passoutput.temp(), CMovieFile::createTruncate) ||
        !m_ownoutput->writeInt(kMovieMarker) || !CZZimage::writeheader(m_ownoutput.get(), &header)) {
        LogPrintf("movie::openprocessing failed\n");
        dropOutput();
        ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
        return false;
    }
    m_output = m_ownoutput.get();
    m_passopen = 1;
    return true;
}

bool CZZMovie::finishOutput() {
    bool ok = !m_writefailed && m_ownoutput->writeInt(m_editedcount) && m_ownoutput->writeInt(0);
    ok = m_ownoutput->close() && ok;
    ok = ok && m_passoutput.commit();
    if (!ok) {
        LogPrintf("movie::closeprocessing: could not write %s\n", m_passoutput.target().c_str());
        m_passoutput.discard();
    }
    m_ownoutput.reset();
    return ok;
}

void CZZMovie::closeprocessing() {
    const bool passWasOpen = m_passopen;
    m_passopen = 0;
    m_passok = 0;
    auto copyEdited = [this] {
        for (size_t k = 0; k < m_edited.size() && k < m_records.size(); ++k)
            m_records[k] = m_edited[k];
    };
    auto failed = [this] {
        // The movie stays what it was; the failed output is gone.
        ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
        m_edited.clear();
    };
    if (passWasOpen && m_aviwriter && m_aviwriter->isOpen() && m_mode != MOVIE_RECORD_AVI) {
        const std::string written = m_aviwritepath;
        if (m_writefailed) m_aviwriter->discard();
        const bool ok = !m_writefailed && m_aviwriter->close();
        aviwriteclose();
        if (!ok) return failed();
        if (m_mode == MOVIE_MEMORY) m_mode = MOVIE_CLOSED;
        close();
        m_passok = open(written.c_str());
        copyEdited();
    } else if (m_output == nullptr) {
        m_passok = passWasOpen;
    } else {
        const int32_t num = m_ratenum, den = m_rateden;
        const bool separate = m_output != &m_file;
        std::string reopen = m_path;
        bool ok = true;
        m_output = nullptr;
        if (separate) {
            ok = finishOutput();
            if (ok) reopen = m_passoutput.target();
        } else if (m_writefailed || !m_file.flush()) {
            // Part of the file may be rewritten already; what is on disk is reopened.
            ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
            m_writefailed = 1;
        }
        if (!ok) return failed();
        if (m_mode == MOVIE_MEMORY) m_mode = MOVIE_CLOSED; // the output file replaces the memory
        close();
        m_path = reopen;
        m_passok = doOpen() && !m_writefailed;
        m_derived = 1;
        m_ratenum = num;
        m_rateden = den;
        copyEdited();
    }
    m_edited.clear();
    if (m_mode == MOVIE_MEMORY && passWasOpen) m_modified = 1;
}

bool CZZMovie::dosave(const char* path, int from, int to) {
    LogPrintf("movie::dosave:%s\n", path ? path : "");
    clampRange(&from, &to);
    if (from >= to) return false;
    goToFrame(from);
    if (!openprocessing(false, path)) return false;
    for (int i = from + 1; i < to; ++i)
        goToFrame(i);
    emitLeftFrame();
    closeprocessing();
    return m_passok != 0;
}

bool CZZMovie::save(const char* path, int from, int to) {
    const std::string target = path ? path : "";
    const int keep = m_currentframe;
    clampRange(&from, &to);
    bool result = false;
    std::string extNew, extOld;
    GetFileExtension(target, extNew);
    GetFileExtension(m_path, extOld);
    if (m_mode == MOVIE_MEMORY || from != 0 || to != m_framecount) {
        result = dosave(path, from, to);
    } else if (target == m_path) {
        result = false;
    } else if (extNew != extOld) {
        result = dosave(path, from, to);
    } else if (m_mode == MOVIE_FILE || m_mode == MOVIE_AVI) {
        const std::string old = m_path;
        const bool derived = m_derived;
        close();
        bool moved;
        if (derived) {
            LogPrintf("czzmovie::save rename %s to %s\n", old.c_str(), target.c_str());
            moved = moveFileOver(old, target);
        } else {
            LogPrintf("czzmovie::save copy %s to %s\n", old.c_str(), target.c_str());
            moved = CopyFileBytes(old, target);
        }
        if (!moved) {
            LogPrintf("czzmovie save %s to %s exception.\n", old.c_str(), target.c_str());
            open(old.c_str()); // the movie stays where it was
            m_derived = derived ? 1 : 0;
        } else {
            result = open(target.c_str());
        }
    } else {
        LogPrintf("czzmovie didn't save %s to %s\n", m_path.c_str(), target.c_str());
    }
    goToFrame(keep);
    return result;
}

namespace {

// The frames of a raw file into rows lying one after the other at dst. One thread reading
// and converting stays well behind the page cache, so a large file is read in bands of
// frames side by side, each through a handle of its own; a small one by file alone.
bool readRawFrames(CMovieFile& file, uint8_t* dst, int frames, int width, int height, size_t stride) {
    const uint64_t frameBytes = uint64_t(width) * uint64_t(height) * 2;
    const uint64_t total = frameBytes * uint64_t(frames);
    const int bands = total < (uint64_t(64) << 20) ? 1 : std::min({UsableCores(), 4, frames});
    auto band = [&](int b) {
        return std::pair(int64_t(frames) * b / bands, int64_t(frames) * (b + 1) / bands);
    };
    auto readBand = [&](CArchiveStream& from, int b) {
        const auto [f0, f1] = band(b);
        RawRowsParams rows;
        rows.width = width;
        rows.rows = uint64_t(f1 - f0) * uint64_t(height);
        rows.dstStride = stride;
        return from.seek(int64_t(f0) * int64_t(frameBytes), CArchiveStream::begin) &&
               ReadRawRows(&from, dst + size_t(f0) * size_t(height) * stride, rows);
    };
    return RunBandsSideBySide(bands, [&](int b, bool ownThread) {
        if (!ownThread) return readBand(file, b);
        CMovieFile own;
        return own.open(file.path(), CMovieFile::readOnly) && readBand(own, b);
    });
}

} // namespace

bool CZZMovie::importRaw(const char* path, int width, int height, int frames) {
    closeAll();
    m_path = path ? path : "";
    m_importFailure.clear();
    auto fail = [&](std::string why) {
        LogPrintf("importRaw %s: %s\n", m_path.c_str(), why.c_str());
        m_importFailure = std::move(why);
        return false;
    };
    CMovieFile file;
    if (!file.open(m_path, CMovieFile::readOnly)) return fail(file.openFailure());
    if (width < 1 || height < 1)
        return fail("its frame size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is no size");
    const uint64_t frameSamples = uint64_t(width) * uint64_t(height);
    const uint64_t held = file.length() / 2 / frameSamples;
    if (frames < 1) frames = int(std::min<uint64_t>(held, INT32_MAX));
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // Never size memory for frames the file does not hold.
    if (frames < 1) return fail("it holds no whole frame of " + size);
    if (uint64_t(frames) > held)
        return fail("it holds " + std::to_string(held) + " frames of " + size + ", fewer than the " +
                    std::to_string(frames) + " its header gives");
    // Frames beyond the memory there is would only be paged out again, or end the program.
    const MemoryStatus memory = GetMemoryStatus();
    const uint64_t freeBytes = std::min(memory.availPhys, memory.availVirtual);
    const uint64_t need = uint64_t(frames) * frameSamples;
    if (need > freeBytes)
        return fail("it is too large: its " + std::to_string(frames) + " frames of " + size + " need " +
                    std::to_string(need >> 20) + " MB of memory, and " + std::to_string(freeBytes >> 20) +
                    " MB are free");
    m_mode = MOVIE_MEMORY;
    // Not cleared first: the read below writes every byte, 0 where the file fails it.
    if (createImages(frames, width, height, ZZ_GREY, false) == 0 && m_slotcount != frames) {
        closeAll();
        return fail("it is too large: there is no memory for its " + std::to_string(frames) + " frames of " +
                    size + " (" + std::to_string(need >> 20) + " MB)");
    }
    m_framecount = 0;
    m_wrapped = 0;
    m_oldest = 0;
    // The slots lie one after the other in one block, so the movie is one run of rows
    // the file fills in large reads.
    if (!readRawFrames(file, m_memory.data(), frames, width, height, size_t(m_work.stride()))) {
        // Frames half read are no movie: nothing of them may be shown or saved.
        closeAll();
        return fail("its frames could not be read");
    }
    for (int k = 0; k < frames; ++k)
        m_records[size_t(k)] = {k, 0, 0, 0}; // the whole record: an origin of -1 would shift the frame
    m_framecount = frames;
    m_currentframe = 0;
    pointCurrentAtSlot(0);
    file.close();
    m_modified = 1;
    return true;
}
