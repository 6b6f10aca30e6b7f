/*
 * openRegularFile checks the type, opens without blocking, checks the type again on the
 * descriptor, then clears O_NONBLOCK. readUpTo builds on it for both public readers, and its cut
 * flag selects truncation or refusal past the limit. FileReadResult carries the status, with the
 * errno, file type or limit behind it, and reason() turns that into text.
 */
#include "platform/base/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names the non-regular S_IFMT values for reason().
const char* typeName(unsigned type) {
    switch (type) {
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a named pipe";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    default:
        return "of an unknown type";
    }
}

void setFailure(FileReadResult& r, int error) {
    r.error = error;
    // ENOTDIR counts as missing too: "a/b" where "a" is a file.
    r.status = error == ENOENT || error == ENOTDIR ? FileReadResult::Status::missing
                                                   : FileReadResult::Status::failed;
}

bool isRegular(FileReadResult& r, const struct stat& st) {
    if (S_ISREG(st.st_mode)) return true;
    r.status = FileReadResult::Status::notRegular;
    r.type = unsigned(st.st_mode & S_IFMT);
    return false;
}

} // namespace

std::string FileReadResult::reason() const {
    switch (status) {
    case Status::ok:
        return {};
    case Status::notRegular:
        return std::string("not a regular file (") + typeName(type) + ")";
    case Status::tooLarge:
        return "larger than " + std::to_string(maxSize) + " bytes";
    case Status::missing:
    case Status::failed:
        break;
    }
    // Both missing and failed show the stored errno's system text.
    return std::strerror(error);
}

int openRegularFile(const std::string& path, FileReadResult* result) {
    FileReadResult local;
    FileReadResult& r = result ? *result : local;
    // Resetting the result keeps stale fields from an earlier call out of this one.
    r = FileReadResult();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        setFailure(r, errno);
        return -1;
    }
    if (!isRegular(r, st)) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setFailure(r, errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !isRegular(r, st)) {
        // When isRegular failed, the status is already notRegular and is kept; errno is used only
        // when fstat failed.
        if (r.ok()) setFailure(r, errno);
        ::close(fd);
        return -1;
    }
    // Reads of a regular file wait for the disk whatever the flag says; the descriptor is
    // handed out as an ordinary one.
    const int flags = ::fcntl(fd, F_GETFL);
    // If fcntl fails, the descriptor is returned still non-blocking.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

namespace {

// The file into bytes up to maxSize; beyond it, cut stops there quietly, otherwise the
// result is tooLarge.
FileReadResult readUpTo(const std::string& path, std::string& bytes, std::size_t maxSize, bool cut) {
    bytes.clear();
    FileReadResult r;
    const int fd = openRegularFile(path, &r);
    if (fd < 0) return r;
    auto tooLarge = [&] {
        r.status = FileReadResult::Status::tooLarge;
        r.maxSize = maxSize;
    };
    struct stat st {};
    // Without cut, a file already larger than the limit is refused before any read. If fstat
    // fails, st_size stays 0 and nothing is reserved.
    if (::fstat(fd, &st) == 0 && std::uintmax_t(st.st_size) > maxSize && !cut)
        tooLarge();
    else if (st.st_size > 0)
        bytes.reserve(std::min(std::size_t(st.st_size), maxSize));
    char buf[65536];
    while (r.ok() && (!cut || bytes.size() < maxSize)) {
        const std::size_t room = maxSize - bytes.size();
        // In cut mode, a read asks for no more than the room left: a 100-byte limit with 70 bytes
        // read asks for 30.
        const ssize_t n = ::read(fd, buf, cut ? std::min(sizeof buf, room) : sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) setFailure(r, errno);
        if (n <= 0) break;
        // The file may grow while it is read.
        if (std::size_t(n) > room)
            tooLarge();
        else
            bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    // On any failure bytes is left empty, even when part of the file was read.
    if (!r.ok()) bytes.clear();
    return r;
}

} // namespace

FileReadResult readRegularFile(const std::string& path, std::string& bytes, std::size_t maxSize) {
    return readUpTo(path, bytes, maxSize, false);
}

FileReadResult readRegularFileHead(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    return readUpTo(path, bytes, maxBytes, true);
}
