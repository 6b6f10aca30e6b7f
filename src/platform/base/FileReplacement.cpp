#include "platform/base/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

FileReplacement::FileReplacement(const std::string& path) : m_target(path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
        }
    }
}

FileReplacement::~FileReplacement() {
    discard();
}

std::string FileReplacement::folder() const {
    const size_t sep = m_target.rfind('/');
    if (sep == std::string::npos) return ".";
    return sep == 0 ? "/" : m_target.substr(0, sep);
}

bool FileReplacement::targetIsReadOnly() const {
    return ::access(m_target.c_str(), F_OK) == 0 && ::access(m_target.c_str(), W_OK) != 0;
}

bool FileReplacement::create() {
    discard();
    struct stat old {};
    const bool existed = ::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Opened with 0666, a new file gets the rights the umask leaves, as a file written in
    // place would.
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = m_target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        m_temp.clear();
        return false;
    }
    if (existed) {
        // Failing to keep the old owner or rights is not worth losing the write. The owner
        // goes first: changing it may clear set-id bits.
        int rc = ::fchown(m_fd, old.st_uid, old.st_gid);
        rc = ::fchmod(m_fd, old.st_mode & 07777);
        (void)rc;
    }
    return true;
}

bool FileReplacement::write(const void* data, size_t size) {
    if (m_stream == nullptr && m_fd >= 0) {
        m_stream = ::fdopen(m_fd, "wb");
        // Fewer, larger writes than the default buffer's block size.
        if (m_stream != nullptr) std::setvbuf(m_stream, nullptr, _IOFBF, 64 * 1024);
    }
    if (m_stream == nullptr) {
        m_error = std::strerror(m_fd < 0 ? EBADF : errno);
        return false;
    }
    if (std::fwrite(data, 1, size, m_stream) == size) return true;
    m_error = std::strerror(errno);
    return false;
}

void FileReplacement::closeTemp() {
    if (m_stream != nullptr)
        std::fclose(m_stream);
    else if (m_fd >= 0)
        ::close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
}

bool FileReplacement::commit() {
    if (m_fd < 0) {
        m_error = std::strerror(EBADF);
        return false;
    }
    int error = 0;
    errno = 0;
    if (m_stream != nullptr && (std::fflush(m_stream) != 0 || std::ferror(m_stream)))
        error = errno != 0 ? errno : EIO;
    if (error == 0 && ::fsync(m_fd) != 0) error = errno;
    const bool closed = m_stream != nullptr ? std::fclose(m_stream) == 0 : ::close(m_fd) == 0;
    if (error == 0 && !closed) error = errno;
    m_stream = nullptr;
    m_fd = -1;
    if (error == 0 && ::rename(m_temp.c_str(), m_target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        m_error = std::strerror(error);
        return false;
    }
    m_temp.clear();
    // The rename itself is durable only once the folder is synced.
    const int dir = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void FileReplacement::discard() {
    closeTemp();
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}
