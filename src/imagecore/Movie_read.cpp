// Reading frames of an open movie and moving between them.

#include "imagecore/Movie.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "imagecore/AviFile.h"
#include "platform/base/Log.h"
// Copies the stored record of a slot onto the image: its field number, its X origin (its own Y
// origin is kept), its frame Y origin and its interlace. A slot out of range, or one whose record
// still has field number -1 (never filled), leaves the image as it is.
void CZZMovie::applyRecord(int slot, CZZimage* image) {
    if (slot < 0 || size_t(slot) >= m_records.size()) return;
    const MovieFrameRecord& r = m_records[size_t(slot)];
    if (r.fieldnumber == -1) return;
    image->setFieldNumber(r.fieldnumber);
    image->setOrigin(r.originx, image->originY());
    image->setframeoriginy(r.originy);
    image->setInterlace(r.interlace);
}

// Reads a slot from the file or AVI into the image, then fills an empty record. With per-frame
// headers the record comes from the header just read; otherwise it gets field number 2*slot, the
// image's interlace and zero origins (slot 5 gives field 10). applyRecord then runs so a stored
// record and a new one reach the image the same way.
void CZZMovie::readFrame(int slot, CZZimage* image) {
    if (image == nullptr) return;
    MovieFrameRecord* record =
        slot >= 0 && size_t(slot) < m_records.size() ? &m_records[size_t(slot)] : nullptr;
    if (m_mode == MOVIE_FILE) m_file.seek(slotOffset(slot), CArchiveStream::begin);
    if (m_perframeheaders && m_mode == MOVIE_FILE) {
        if (!image->readfile(&m_file))
            LogPrintf("movie frame %i unreadable: %s\n", slot, image->fileError().c_str());
        if (record && record->fieldnumber == -1) *record = frameRecordOf(*image);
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

// An index outside the movie falls back to frame 0. The returned index is the one used, even when
// nothing was read (null image, index past the slots, or a failed resize).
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
        // The copy happens only when the whole slot lies in the buffer: slot 3 of 1000-byte frames
        // needs 4000 bytes. Rows are copied one at a time because source rows step by the work
        // image's stride, not by the target's row length.
        if (uint64_t(slot + 1) * uint64_t(bytes) <= m_memory.size()) {
            for (int y = 0; y < image->height(); ++y)
                memcpy(image->row(y), src + int64_t(y) * m_work.stride(), size_t(image->rowBytes()));
        }
    }
    applyRecord(slot, image);
    return i;
}

// Writes the frame being left to the pass output, or else to the AVI writer, then keeps its record
// in the edited list. With neither, nothing is written or recorded.
void CZZMovie::emitLeftFrame() {
    if (!m_passopen) return;
    bool written = false;
    if (m_output) {
        // Only the movie's own file needs a seek to the slot's offset first.
        written = m_output != &m_file || m_file.seek(slotOffset(m_currentframe), CArchiveStream::begin);
        written = written && m_current.writepixels(m_output);
        if (!written && !m_writefailed)
            LogPrintf("movie::processing write failed %s\n", m_output->path().c_str());
    } else if (m_aviwriter && m_aviwriter->isOpen() && m_mode != MOVIE_RECORD_AVI) {
        const int before = m_aviframeswritten;
        aviwriteframe();
        // AVI success is judged by the written-frame count growing.
        written = m_aviframeswritten > before;
    } else {
        return;
    }
    // A record without its frame would move every later offset onto the wrong frame.
    if (!written) {
        // Keeps the output's failure from being logged again for later frames.
        m_writefailed = 1;
        return;
    }
    const MovieFrameRecord* r = frameRecord(m_currentframe);
    // A slot without a stored record gets one made from the current image.
    m_edited.push_back(r ? *r : frameRecordOf(m_current));
    ++m_editedcount;
}

// The frame left behind is emitted only when the index changes, so choosing the same frame again
// does not write it twice.
CZZchildimage* CZZMovie::setCurrentFrame(int i) {
    if (i < 0 || i >= m_framecount) i = 0;
    // With no slots the current image comes back unchanged and the current index is not updated.
    if (m_slotcount <= 0) return &m_current;
    const int slot = frameSlot(i);
    if (i != m_currentframe) emitLeftFrame();
    if (m_mode != MOVIE_MEMORY) {
        readFrame(slot, &m_work);
        // The current image shares the work image's pixels instead of holding its own.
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

// Goes back to frame 0 after the last frame, or when the next frame would be stop: with 10 frames,
// frame 9 leads to 0; with stop 5, frame 4 leads to 0.
int CZZMovie::nextFrame(int stop) {
    if (m_currentframe < m_framecount - 1 && m_currentframe + 1 != stop) return goToFrame(m_currentframe + 1);
    return goToFrame(0);
}

int CZZMovie::elapsedFields() const {
    if (m_framecount <= 0 || m_records.empty()) return 0;
    // Counts fields from frame 0 to the current frame by their slots' field numbers.
    const int now = frameSlot(m_currentframe), first = frameSlot(0);
    if (size_t(now) >= m_records.size() || size_t(first) >= m_records.size()) return 0;
    // Field numbers come from files and may be anything.
    const int64_t fields = int64_t(m_records[size_t(now)].fieldnumber) - m_records[size_t(first)].fieldnumber;
    return int(std::clamp<int64_t>(fields, INT32_MIN, INT32_MAX));
}
