/*
 * Wraps a stdio stream over a descriptor that must be a regular file, and keeps its own position,
 * size and last operation so that reads, writes and seeks can be mixed freely. open resets that
 * state, read and write advance it, and seek, truncate and cutTo set it again. writeOut asks the
 * kernel to start or finish writing a byte range to disc. CDiscWriteback joins contiguous written
 * ranges into stretches and hands each to its WriteOut without waiting. Once the bytes handed over
 * exceed the window, it waits on the oldest stretches, and its first failure stops it for good.
 */
#include "imagecore/MovieFile.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "imagecore/ByteOrder.h"
#include "platform/base/RegularFile.h"

CMovieFile::~CMovieFile() {
    close();
}

// Closing first releases any earlier file, and clearing m_openFailure makes openFailure describe
// this call only. Every mode except readOnly uses "r+b", which matches the O_RDWR descriptor;
// createTruncate has already emptied the file through O_TRUNC.
bool CMovieFile::open(const std::string& path, OpenMode mode) {
    close();
    m_openFailure.clear();
    int flags = O_CLOEXEC | O_NOCTTY;
    const char* fmode = "r+b";
    switch (mode) {
    case readOnly:
        fmode = "rb";
        break;
    case readWrite:
        flags |= O_RDWR;
        break;
    case createKeep:
        flags |= O_RDWR | O_CREAT;
        break;
    case createTruncate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    // Read as the program's other files are: a pipe under the name would hold open() for
    // good. Opened for writing it does not wait, and the type is checked below.
    FileReadResult refused;
    const int fd = mode == readOnly ? openRegularFile(path, &refused) : ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        m_openFailure = mode == readOnly ? refused.reason() : std::strerror(errno);
        return false;
    }
    struct stat st {};
    // For the write modes this is the first place a directory or device is caught. The descriptor
    // is closed by hand because no FILE owns it yet.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_openFailure = "not a regular file";
        ::close(fd);
        return false;
    }
    m_fp = fdopen(fd, fmode);
    if (m_fp == nullptr) {
        m_openFailure = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Frames are megabytes; a larger buffer saves system calls on row-by-row access.
    setvbuf(m_fp, nullptr, _IOFBF, 1 << 20);
    m_path = path;
    m_pos = 0;
    // From here m_size is kept by write and truncate, not read again; sizeOnDisc asks the system.
    m_size = uint64_t(st.st_size);
    m_last = none;
    m_writable = mode != readOnly;
    m_error = 0;
    return true;
}

bool CMovieFile::close() {
    if (m_fp == nullptr) return true;
    // fclose releases the stream even when it fails, so m_fp is cleared either way and only
    // m_error keeps the failure.
    const bool ok = fclose(m_fp) == 0;
    if (!ok) m_error = errno;
    m_fp = nullptr;
    m_path.clear();
    m_pos = m_size = 0;
    m_last = none;
    return ok;
}

void CMovieFile::switchTo(LastOp op) {
    // The C library needs a positioning call between reading and writing.
    if (m_last != none && m_last != op) fseeko(m_fp, off_t(m_pos), SEEK_SET);
    m_last = op;
}

size_t CMovieFile::read(void* buf, size_t n) {
    if (m_fp == nullptr || n == 0) return 0;
    switchTo(reading);
    const size_t got = fread(buf, 1, n, m_fp);
    m_pos += got;
    return got;
}

bool CMovieFile::write(const void* buf, size_t n) {
    if (m_fp == nullptr || !m_writable) return false;
    if (n == 0) return true;
    switchTo(writing);
    const size_t put = fwrite(buf, 1, n, m_fp);
    m_pos += put;
    // E.g. size 100, position 96, 8 bytes written: position and size both become 104.
    if (m_pos > m_size) m_size = m_pos;
    if (put != n) m_error = errno;
    return put == n;
}

uint64_t CMovieFile::remaining() const {
    return m_pos < m_size ? m_size - m_pos : 0;
}

bool CMovieFile::flush() {
    if (m_fp == nullptr) return false;
    if (fflush(m_fp) == 0) return true;
    m_error = errno;
    return false;
}

bool CMovieFile::seek(int64_t offset, SeekFrom from) {
    if (m_fp == nullptr) return false;
    int64_t target = offset;
    // E.g. with size 1000, seek(-200, end) gives 800. A target past the end is allowed and leaves
    // m_size alone, which is why remaining clamps to 0.
    if (from == current) target += int64_t(m_pos);
    if (from == end) target += int64_t(m_size);
    if (target < 0) return false;
    if (fseeko(m_fp, off_t(target), SEEK_SET) != 0) return false;
    m_pos = uint64_t(target);
    m_last = none;
    return true;
}

bool CMovieFile::truncate(uint64_t size) {
    if (m_fp == nullptr || !m_writable) return false;
    // Flushing first keeps buffered bytes from being written after the cut and lengthening the
    // file again. The position moves only when it lies past the new end.
    if (fflush(m_fp) != 0 || ftruncate(fileno(m_fp), off_t(size)) != 0) return false;
    m_size = size;
    if (m_pos > size) seek(int64_t(size), begin);
    return true;
}

uint64_t CMovieFile::sizeOnDisc() const {
    struct stat st {};
    // Bytes still in the stdio buffer are not counted, unlike length().
    if (m_fp == nullptr || fstat(fileno(m_fp), &st) != 0) return 0;
    return uint64_t(st.st_size);
}

bool CMovieFile::cutTo(uint64_t size) {
    if (m_fp == nullptr || !m_writable) return false;
    // The bytes a full disc refused would otherwise be tried again at the next seek.
    __fpurge(m_fp);
    // clearerr resets the stream's error and end flags, so later reads and writes are not refused.
    clearerr(m_fp);
    if (ftruncate(fileno(m_fp), off_t(size)) != 0) return false;
    m_size = size;
    m_pos = size;
    m_last = none;
    return fseeko(m_fp, off_t(size), SEEK_SET) == 0;
}

bool CMovieFile::readInt(int32_t* v) {
    uint8_t b[4];
    if (read(b, 4) != 4) return false;
    *v = getLEi32(b);
    return true;
}

bool CMovieFile::writeInt(int32_t v) {
    uint8_t b[4];
    putLEi32(b, v);
    return write(b, 4);
}

int CMovieFile::writeOut(uint64_t offset, uint64_t length, bool wait) {
    if (m_fp == nullptr) return EBADF;
    const int fd = fileno(m_fp);
    const unsigned flags =
        wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER
             : SYNC_FILE_RANGE_WRITE;
    // This works on the kernel's cache only, so bytes still in the stdio buffer need a flush first
    // to be covered.
    if (sync_file_range(fd, off64_t(offset), off64_t(length), flags) != 0) return errno;
    // Written frames are not read again while recording; the cache is better left to others.
    if (wait) posix_fadvise(fd, off_t(offset), off_t(length), POSIX_FADV_DONTNEED);
    return 0;
}

CDiscWriteback::CDiscWriteback(WriteOut writeOut, uint64_t stretch, uint64_t window)
    : m_writeOut(std::move(writeOut)), m_stretch(stretch), m_window(window) {}

void CDiscWriteback::written(uint64_t offset, uint64_t length) {
    // Once a WriteOut has failed, nothing more is collected or handed over.
    if (m_failure != 0 || length == 0) return;
    // A ring that went round starts a stretch of its own.
    if (m_open.length > 0 && offset != m_open.offset + m_open.length) handOver();
    if (m_open.length == 0) m_open.offset = offset;
    m_open.length += length;
    // E.g. with a 2 MiB stretch, two 1 MiB writes at 0 and 1 MiB are joined and handed over
    // together.
    if (m_open.length >= m_stretch) handOver();
}

bool CDiscWriteback::call(const Stretch& s, bool wait) {
    // A failure clears the queue, so stretches already handed over are never waited for.
    m_failure = m_writeOut(s.offset, s.length, wait);
    if (m_failure == 0) return true;
    m_onWay.clear();
    m_onWayBytes = 0;
    return false;
}

void CDiscWriteback::handOver() {
    const Stretch s = std::exchange(m_open, Stretch{});
    if (!call(s, false)) return;
    m_onWay.push_back(s);
    m_onWayBytes += s.length;
    // E.g. a 32 MiB window with 2 MiB stretches: the 17th brings 34 MiB, one wait brings it back
    // to 32, and the loop stops because it tests for more than the window.
    while (m_onWayBytes > m_window) {
        const Stretch oldest = m_onWay.front();
        m_onWay.pop_front();
        m_onWayBytes -= oldest.length;
        if (!call(oldest, true)) return;
    }
}
