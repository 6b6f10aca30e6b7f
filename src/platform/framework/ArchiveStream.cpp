/*
 * Provides two byte streams behind one interface: CMemStream keeps bytes in a vector with one
 * position shared by reads and writes, and CFileStream wraps a stdio FILE opened only on a regular
 * file. Both limit seeks to the range from zero to the current size, so the position never passes
 * the end. CFileStream tracks size and position itself rather than asking the file. On a closed
 * CFileStream, read returns 0 and write, seek and flush return false, so open() must succeed
 * first.
 */
#include "platform/framework/ArchiveStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"

size_t CMemStream::read(void* buf, size_t n) {
    // Reads stop at the end of the bytes: with 10 bytes, position 8 and n 5, got is 2 and the
    // position becomes 10.
    const size_t got = std::min<size_t>(n, m_bytes.size() - m_pos);
    if (got) std::memcpy(buf, m_bytes.data() + m_pos, got);
    m_pos += got;
    return got;
}

bool CMemStream::write(const void* buf, size_t n) {
    if (!n) return true;
    // Writing past the end grows the vector first so the copy lands inside it: position 8, n 5 and
    // 10 bytes resize it to 13.
    if (m_pos + n > m_bytes.size()) m_bytes.resize(m_pos + n);
    std::memcpy(m_bytes.data() + m_pos, buf, n);
    m_pos += n;
    return true;
}

bool CMemStream::seek(int64_t offset, SeekFrom from) {
    // From end the base is the size: offset -3 on 10 bytes gives 7. A target of 11 or below 0 is
    // refused and leaves the position unchanged, while the end itself is allowed.
    const int64_t base = from == begin ? 0 : from == current ? int64_t(m_pos) : int64_t(m_bytes.size());
    const int64_t target = base + offset;
    if (target < 0 || uint64_t(target) > m_bytes.size()) return false;
    m_pos = size_t(target);
    return true;
}

CFileStream::~CFileStream() {
    close();
}

bool CFileStream::open(const std::string& path, Mode mode) {
    // Reopening closes any previous file first, which also resets size and position to 0.
    close();
    // Regular files only, and never a wait: a named pipe or a device under a document's
    // name would otherwise hold the program in open() for good. Reads check the type
    // before opening; a write opens without waiting (a pipe with no reader is refused).
    int fd = -1;
    if (mode == modeRead) {
        FileReadResult why;
        fd = openRegularFile(path, &why);
        // Only a path that exists but is not regular gets a log line; any other read failure
        // returns false quietly.
        if (fd < 0 && why.status == FileReadResult::Status::notRegular)
            LogPrintf("%s not opened: %s\n", path.c_str(), why.reason().c_str());
    } else {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    }
    if (fd < 0) return false;
    struct stat st {};
    // Checked in both modes: a write open may have reached an existing pipe or device, and it is
    // refused here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Blocking again for the regular file it is (where the flag changes nothing anyway).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the FILE owns the descriptor and close() releases both with fclose; on failure
    // the descriptor is closed directly.
    m_fp = ::fdopen(fd, mode == modeRead ? "rb" : "wb");
    if (!m_fp) {
        ::close(fd);
        return false;
    }
    // A write starts at size 0 because O_TRUNC emptied the file.
    m_size = mode == modeRead ? uint64_t(st.st_size) : 0;
    m_pos = 0;
    return true;
}

void CFileStream::close() {
    if (m_fp) std::fclose(m_fp);
    m_fp = nullptr;
    m_size = m_pos = 0;
}

size_t CFileStream::read(void* buf, size_t n) {
    if (!m_fp || !n) return 0;
    const size_t got = std::fread(buf, 1, n, m_fp);
    m_pos += got;
    return got;
}

bool CFileStream::write(const void* buf, size_t n) {
    if (!m_fp) return false;
    if (!n) return true;
    const size_t put = std::fwrite(buf, 1, n, m_fp);
    m_pos += put;
    // Size follows the furthest byte written, so seek(0, end) after writing lands just past the
    // last byte.
    if (m_pos > m_size) m_size = m_pos;
    return put == n;
}

uint64_t CFileStream::remaining() const {
    return m_size > m_pos ? m_size - m_pos : 0;
}

bool CFileStream::flush() {
    if (!m_fp) return false;
    return std::fflush(m_fp) == 0 && fsync(fileno(m_fp)) == 0;
}

bool CFileStream::seek(int64_t offset, SeekFrom from) {
    if (!m_fp) return false;
    const int64_t base = from == begin ? 0 : from == current ? int64_t(m_pos) : int64_t(m_size);
    const int64_t target = base + offset;
    // Bounds come from the tracked size, not from the file; the move is made absolute with
    // SEEK_SET so the FILE position and m_pos agree.
    if (target < 0 || uint64_t(target) > m_size) return false;
    if (fseeko(m_fp, off_t(target), SEEK_SET) != 0) return false;
    m_pos = uint64_t(target);
    return true;
}
