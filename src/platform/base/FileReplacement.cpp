/*
 * Replaces a file by writing a uniquely named temporary beside it and renaming that over the
 * target, after first sweeping the folder's stale temporaries. Calls go create(), then write() or
 * the caller's own writes to tempPath(), then finish() or commit(); discard(), which the
 * destructor also runs, drops a temporary that was not committed. The sweep times and the name
 * serial are shared by every object in the process.
 */
#include "platform/base/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/NameClaim.h"

namespace {

constexpr char kTempMark[] = ".tmp";

bool allDigits(const std::string& text, size_t from, size_t to) {
    // At most 18 digits, which a 64-bit long holds, so the strtol call below cannot overflow.
    if (from >= to || to - from > 18) return false;
    for (size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// A process that may be alive: EPERM means it is, under another user.
bool processExists(long pid) {
    if (pid <= 0) return false;
    // Signal 0 only probes the process: success, or any error but ESRCH, counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// When each folder was last swept by this process.
std::map<std::string, std::time_t>& sweptFolders() {
    static std::map<std::string, std::time_t> swept;
    return swept;
}

} // namespace

void FileReplacement::forgetSweptFolders() {
    sweptFolders().clear();
}

bool FileReplacement::isTemporaryName(const std::string& name, long* pid) {
    const size_t mark = name.rfind(kTempMark);
    // For example, "a.tmp.tmp12-3" parses as pid 12 and serial 3, because rfind takes the last
    // mark; a name that starts with the mark is refused.
    if (mark == std::string::npos || mark == 0) return false;
    const size_t digits = mark + sizeof kTempMark - 1;
    const size_t dash = name.find('-', digits);
    if (dash == std::string::npos || !allDigits(name, digits, dash) ||
        !allDigits(name, dash + 1, name.size()))
        return false;
    if (pid != nullptr) *pid = std::strtol(name.c_str() + digits, nullptr, 10);
    return true;
}

int FileReplacement::removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    std::vector<std::string> stale;
    const std::time_t now = std::time(nullptr);
    const uid_t me = ::geteuid();
    // Paths are removed only after closedir, so the folder does not change while it is being read.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        long pid = 0;
        // Our own are removed by the object that made them, if it ever lets go.
        if (!isTemporaryName(name, &pid) || pid == long(::getpid())) continue;
        struct stat st {};
        const std::string path = folder + "/" + name;
        // lstat does not follow links, so only regular files of this effective user qualify.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
        const long age = long(now - st.st_mtime);
        // For example, a temporary 15 minutes old goes if its process is gone; otherwise it stays
        // until it is 24 hours old.
        if (age >= kAbandonedAfterSeconds || (age >= kStaleAfterSeconds && !processExists(pid)))
            stale.push_back(path);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& path : stale) {
        if (::unlink(path.c_str()) != 0) continue;
        LogPrintf("stale temporary removed: %s\n", path.c_str());
        ++removed;
    }
    return removed;
}

FileReplacement::FileReplacement(const std::string& path, AtLink atLink)
    : m_target(path), m_followLink(atLink == AtLink::replaceWhatItNames) {
    struct stat st {};
    // Only replaceWhatItNames resolves a link, through every level; if realpath fails, the path
    // stays as given.
    if (m_followLink && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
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
    // For example, "a.txt" gives "." and "/a.txt" gives "/".
    return sep == 0 ? "/" : m_target.substr(0, sep);
}

bool FileReplacement::targetIsReadOnly() const {
    return ::access(m_target.c_str(), F_OK) == 0 && ::access(m_target.c_str(), W_OK) != 0;
}

bool FileReplacement::create() {
    discard();
    const std::string dir = folder();
    const std::time_t now = std::time(nullptr);
    auto [last, first] = sweptFolders().try_emplace(dir, now);
    // The time is stored before sweeping, so a folder is swept at most once per
    // kStaleAfterSeconds.
    if (first || now - last->second >= kStaleAfterSeconds) {
        last->second = now;
        removeStaleTemporaries(dir);
    }
    struct stat old {};
    // With replaceTheLink a link is not a regular file, so the temporary keeps the rights it was
    // opened with.
    const bool existed =
        (m_followLink ? ::stat(m_target.c_str(), &old) : ::lstat(m_target.c_str(), &old)) == 0 &&
        S_ISREG(old.st_mode);
    // Opened with 0666, a new file gets the rights the umask leaves, as a file written in
    // place would.
    static unsigned serial = 0;
    // A name already taken (EEXIST) moves on to the next serial, up to 100 tries; any other error
    // stops at once.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = m_target + kTempMark + std::to_string(::getpid()) + "-" + std::to_string(serial++);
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
        // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type.
        rc = ::fchmod(m_fd, old.st_mode & 07777);
        (void)rc;
    }
    return true;
}

bool FileReplacement::write(const void* data, size_t size) {
    // From here on the stream owns the descriptor.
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

bool FileReplacement::finish() {
    if (m_fd < 0) {
        m_error = std::strerror(EBADF);
        return false;
    }
    int error = 0;
    // errno is cleared so that an earlier fault is not reported; a stream error without errno
    // becomes EIO.
    errno = 0;
    if (m_stream != nullptr && (std::fflush(m_stream) != 0 || std::ferror(m_stream)))
        error = errno != 0 ? errno : EIO;
    if (error == 0 && ::fsync(m_fd) != 0) error = errno;
    // The file is closed even after a failed flush or sync, and the first error is the one kept.
    const bool closed = m_stream != nullptr ? std::fclose(m_stream) == 0 : ::close(m_fd) == 0;
    if (error == 0 && !closed) error = errno;
    m_stream = nullptr;
    m_fd = -1;
    // On success m_temp stays set for commit() to rename.
    if (error != 0) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        m_error = std::strerror(error);
        return false;
    }
    return true;
}

bool FileReplacement::commit() {
    // After finish() m_fd is -1 and m_temp still names the closed file, so a finished temporary is
    // not finished twice.
    if (m_fd >= 0 && !finish()) return false;
    if (m_temp.empty()) {
        m_error = std::strerror(EBADF);
        return false;
    }
    std::string refused;
    // A refusal text from NameClaim is reported in place of errno.
    if (!NameClaim::mayReplace(m_target, &refused) || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        m_error = refused.empty() ? std::strerror(errno) : refused;
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    // The temporary's name is gone after the rename; clearing it keeps discard() from unlinking
    // anything.
    m_temp.clear();
    NameClaim::replaced(m_target);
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
