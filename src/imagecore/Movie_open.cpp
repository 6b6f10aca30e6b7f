// Opening a movie file (".mve" or AVI) into the store or for reading frame by frame, and
// closing it.

#include "imagecore/Movie.h"

#include <cerrno>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"

namespace {

bool sameTextIgnoringCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace
// Everything open is closed first. A null path becomes empty, and doOpen picks the reader from the
// name.
bool CZZMovie::open(const char* path) {
    closeAll();
    m_path = path ? path : "";
    return doOpen();
}

bool isAviPath(const std::string& path) {
    std::string ext;
    GetFileExtension(path, ext);
    // The path must contain a dot, and its extension must be avi in any case, so clip.AVI opens as
    // AVI.
    return path.find('.') != std::string::npos && sameTextIgnoringCase(ext, "avi");
}

// A name ending in avi goes to openAVI, which takes the rate from the stream. Anything else is
// read as a movie file at a rate of 1 over 1. Either way the movie starts neither derived nor
// modified.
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

// The first int is a marker, and the first image header gives the frame shape. The file position
// is restored on every exit.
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
    // Current-format files keep one header and store bare pixels per frame; other files repeat the
    // header in each record. For 640 x 480 grey with a 64-byte header, current frames are 307200
    // bytes from byte 68, and the others are 307264 bytes from byte 4.
    const bool current = marker <= kMovieMarker;
    m_perframeheaders = current ? 0 : 1;
    m_framesize = current ? pixelBytes : recordBytes;
    m_firstoffset = current ? 4 + headerBytes : 4;
    const int64_t length = int64_t(m_file.length());
    // A negative marker means count and oldest sit in the last 8 bytes; otherwise the marker
    // itself is the count.
    const bool trailer = marker < 0;

    int64_t count = marker;
    int64_t oldest = 0;
    const int64_t room = length - m_firstoffset - (trailer ? 8 : 0);
    // fits is the number of whole frames the file has room for: 3,000,000 bytes of room over
    // frames of 307200 gives 9.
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
            // A trailer that cannot be true is ignored. The frames are then counted over the whole
            // length, its last 8 bytes included, starting from slot 0.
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
    // A count beyond int is treated as none, so no store is made.
    if (count > INT32_MAX) count = 0;
    m_oldest = int32_t(oldest); // as read: an unwrapped ring's is the slot written next
    if (count > 0) {
        createImages(int(count), 0, 0, ZZ_GREY);
        m_framecount = m_slotcount;
    }
    // The first frame is read from byte 4 into m_work, and m_current takes its data even when the
    // read fails.
    bool ok = m_file.seek(4, CArchiveStream::begin) && m_work.readfile(&m_file);
    m_current.usedataof(&m_work);
    m_file.seek(remembered, CArchiveStream::begin);
    if (!ok) LogPrintf("movie first frame unreadable: %s\n", m_work.fileError().c_str());
    return ok && m_framecount > 0;
}

void CZZMovie::close() {
    if (m_modified) LogPrintf("closing modified movie!\n");
    // A memory movie is left whole here; closeAll switches it to closed first so that its memory
    // is freed.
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
            // frames is where the trailer starts: 68 + 10 * 307200 = 3072068. A trailer that
            // failed to write is cut off at that point.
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
    // Any camera recording into this movie is stopped before anything closes.
    if (m_camera) m_camera->fgStopRecording(this);
    if (m_mode == MOVIE_MEMORY) m_mode = MOVIE_CLOSED;
    close();
    dropOutput();
    freeMemory();
    m_current.pointTo(nullptr, 0, 0);
    // m_current is detached and pointed back at m_work's data.
    m_current.usedataof(&m_work);
    m_framecount = m_currentframe = m_oldest = m_slotcount = 0;
    m_mode = MOVIE_CLOSED;
}

void CZZMovie::closeLog() {
    if (m_log.is_open()) m_log.close();
}
