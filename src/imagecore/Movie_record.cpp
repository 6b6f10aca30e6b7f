// A movie recorded from the camera: frames handed over at the camera's pace, written by
// the recording writer behind them.

#include "imagecore/Movie.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "imagecore/AviFile.h"
#include "imagecore/RecordingWriter.h"
#include "platform/base/Log.h"

bool CZZMovie::Record(int slots, const char* path, int skip, int x, int y, int width, int height,
                      IMovieCamera* camera, bool fromCamera) {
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
    const bool compressed = compressedOutput();
    const int mode = target.empty() ? MOVIE_MEMORY : compressed ? MOVIE_RECORD_AVI : MOVIE_RECORD_FILE;
    if (mode != m_mode) closeAll();
    m_path = target;
    m_mode = mode;
    m_wrapped = 0;
    m_perframeheaders = 0;
    m_framecount = m_currentframe = m_oldest = 0;
    m_writefailed = 0;
    m_recorderror = 0;
    const int colour = camera ? camera->fgGetColourMode() : ZZ_GREY;
    const int requestedSlots = slots;
    const bool fields = fromCamera && camera && !camera->fgIsNonInterlaced();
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
    m_recordFps = camera ? camera->fgGetFps() : kNoCameraFps;
    m_ratenum = int32_t(m_recordFps * 1000.0);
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
    if (fromCamera && m_slotcount > 0 && camera) {
        // Another camera still recording into it would write over the new frames.
        if (m_camera != nullptr && m_camera != camera) m_camera->fgStopRecording(this);
        camera->fgAllocbufs(requestedSlots, width, requestedHeight);
        if (camera->fgRecordMovie(this, skip, x, y, width, requestedHeight)) m_camera = camera;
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
            m_records[size_t(m_currentframe)] = frameRecordOf(m_current);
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
    endRecording(m_camera ? m_camera->fgGetFps() : m_recordFps);
}

void CZZMovie::endRecording(double fps) {
    LogPrintf("CZZMovie::stopRecording...");
    if (m_mode == MOVIE_RECORD_FILE || m_mode == MOVIE_RECORD_AVI) {
        // close() writes the trailer; the reopened file takes its counts from it.
        close();
        doOpen();
    } else if (m_mode == MOVIE_MEMORY) {
        m_modified = 1;
    }
    m_ratenum = int32_t(fps * 1000.0);
    m_rateden = 1000;
    firstFrame();
    LogPrintf("....CZZMovie::stopRecording: %s filled imagecount=%i\n", m_wrapped ? "was" : "not",
              m_framecount);
}

void CZZMovie::stopCapture() {
    IMovieCamera* camera = m_camera;
    if (camera && camera->fgIsRecording()) {
        // Read first: stopping makes the camera let go of the movie.
        const double fps = camera->fgGetFps();
        camera->fgStopRecording(this);
        endRecording(fps);
    }
}
