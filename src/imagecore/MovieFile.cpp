#include "imagecore/MovieFile.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "imagecore/ByteOrder.h"

CMovieFile::~CMovieFile() {
    close();
}

bool CMovieFile::open(const std::string& path, OpenMode mode) {
    close();
    int flags = O_CLOEXEC;
    const char* fmode = "r+b";
    switch (mode) {
    case readOnly:
        flags |= O_RDONLY;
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
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fp = fdopen(fd, fmode);
    if (m_fp == nullptr) {
        ::close(fd);
        return false;
    }
    // Frames are megabytes; a larger buffer saves system calls on row-by-row access.
    setvbuf(m_fp, nullptr, _IOFBF, 1 << 20);
    m_path = path;
    m_pos = 0;
    m_size = uint64_t(st.st_size);
    m_last = none;
    m_writable = mode != readOnly;
    m_error = 0;
    return true;
}

bool CMovieFile::close() {
    if (m_fp == nullptr) return true;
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
    if (fflush(m_fp) != 0 || ftruncate(fileno(m_fp), off_t(size)) != 0) return false;
    m_size = size;
    if (m_pos > size) seek(int64_t(size), begin);
    return true;
}

uint64_t CMovieFile::sizeOnDisc() const {
    struct stat st {};
    if (m_fp == nullptr || fstat(fileno(m_fp), &st) != 0) return 0;
    return uint64_t(st.st_size);
}

bool CMovieFile::cutTo(uint64_t size) {
    if (m_fp == nullptr || !m_writable) return false;
    // The bytes a full disc refused would otherwise be tried again at the next seek.
    __fpurge(m_fp);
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
