/*
 * String helpers split a path at its last separator or dot and write the piece into the caller's
 * string. The file helpers go through openRegularFile and readRegularFile, so a source is refused
 * before any read unless it is a regular file. CopyFileBytes streams the source in 64 KiB chunks
 * through writeAll and removes the target again on failure. MakeDirectoryPath first normalises the
 * path with LocalPathFrom, then creates each prefix in turn, checking it with IsDirectory.
 */
#include "platform/base/PathHelpers.h"

#include "platform/base/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// With '/' or '\\' as the separator, either character matches: separator '/' and c '\\' gives
// true. Any other separator, such as ':', matches only itself.
bool isSeparator(char c, char separator) {
    if (separator == '/' || separator == '\\') return c == '/' || c == '\\';
    return c == separator;
}

// Scans backwards and returns the index of the last separator, or npos. Testing s[i - 1] with i >
// 0 keeps an empty string from underflowing. Example: "a/b\\c" with '/' gives 3.
std::string::size_type lastSeparator(const std::string& s, char separator) {
    for (std::string::size_type i = s.size(); i > 0; --i)
        if (isSeparator(s[i - 1], separator)) return i - 1;
    return std::string::npos;
}

// A drive prefix is one ASCII letter followed by ':', as in "C:" or "c:x".
bool hasDrive(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// write may store fewer bytes than asked, so the loop advances past what was written. EINTR is
// retried; any other error, or a write of 0 bytes, gives false.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

bool GetNameAfterLast(const std::string& s, std::string& out, char separator) {
    auto pos = lastSeparator(s, separator);
    // substr builds a temporary before the assignment, so out may be the same object as s.
    // Example: "a/b.txt" gives "b.txt".
    out = pos == std::string::npos ? s : s.substr(pos + 1);
    return true;
}

bool GetFileExtension(const std::string& s, std::string& out) {
    auto pos = s.rfind('.');
    out = pos == std::string::npos ? std::string() : s.substr(pos + 1);
    return true;
}

bool StripExtension(const std::string& s, std::string& out) {
    auto pos = s.rfind('.');
    // Cuts at the last dot: "a.tar.gz" gives "a.tar"; with no dot the whole string is kept.
    out = pos == std::string::npos ? s : s.substr(0, pos);
    return true;
}

std::string PathWithoutExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so "dir.v2/file" is returned unchanged,
    // while "dir/file.txt" gives "dir/file".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

bool GetStemAfterLast(const std::string& s, std::string& out, char separator) {
    std::string name;
    // The extension is stripped from the name alone, so a dot in a folder does not count: "x.d/y"
    // gives "y".
    GetNameAfterLast(s, name, separator);
    return StripExtension(name, out);
}

bool GetDirectoryPart(const std::string& s, std::string& out, char separator) {
    auto pos = lastSeparator(s, separator);
    // The trailing separator is kept: "a/b" gives "a/".
    out = pos == std::string::npos ? std::string() : s.substr(0, pos + 1);
    return true;
}

bool StripExtensionSz(const char* path, char* out) {
    if (!out) return true;
    if (!path) {
        *out = '\0';
        return true;
    }
    // strrchr searches the whole path, folders included. memmove instead of memcpy lets out be
    // path itself.
    const char* dot = std::strrchr(path, '.');
    std::size_t n = dot ? std::size_t(dot - path) : std::strlen(path);
    std::memmove(out, path, n);
    out[n] = '\0';
    return true;
}

bool GetDirectoryPartSz(const char* path, char* out) {
    if (!out) return true;
    std::size_t n = 0;
    // n ends one past the last '/' or '\\', so the separator is kept; a null path gives an empty
    // string.
    if (path)
        for (std::size_t i = 0; path[i]; ++i)
            if (path[i] == '/' || path[i] == '\\') n = i + 1;
    std::memmove(out, path ? path : "", n);
    out[n] = '\0';
    return true;
}

bool CopyFileBytes(const std::string& from, const std::string& to) {
    // The source is opened first, so a missing or non-regular source fails before to is created or
    // truncated.
    int in = openRegularFile(from);
    if (in < 0) return false;
    struct stat src {
    }, dst{};
    // Truncating the destination would erase the source when both are one file; a pipe or a
    // device is no copy's target, and opening one for writing could block.
    if (::stat(to.c_str(), &dst) == 0 &&
        (!S_ISREG(dst.st_mode) ||
         (::fstat(in, &src) == 0 && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino))) {
        ::close(in);
        return false;
    }
    // O_NONBLOCK keeps the open from waiting on a pipe put there after the stat. The file is
    // created with mode 0666 less the umask.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat written {};
    // Something other than a regular file put there since the check is left alone.
    if (out >= 0 && (::fstat(out, &written) != 0 || !S_ISREG(written.st_mode))) {
        ::close(out);
        out = -1;
    }
    if (out < 0) {
        ::close(in);
        return false;
    }

    bool ok = true;
    char buf[65536];
    for (;;) {
        // A read of 0 bytes is the end of the file; EINTR is retried.
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAll(out, buf, std::size_t(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // close can report a write that failed late, so its result counts as well.
    if (::close(out) != 0) ok = false;
    // A half copy must not pass for the file.
    if (!ok) ::unlink(to.c_str());
    return ok;
}

bool ReadFileToString(const std::string& path, std::string* out) {
    std::string bytes;
    // readRegularFile is called without a limit; on failure *out has not been touched.
    if (!out || !readRegularFile(path, bytes).ok()) return false;
    // Text mode as the files' Windows writers meant it: CR LF is one line end.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR that comes right before an LF is dropped: "a\r\r\nb" gives "a\r\nb".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    out->append(text);
    return true;
}

void ReplaceChar(char from, char to, std::string* s) {
    if (!s) return;
    for (char& c : *s)
        if (c == from) c = to;
}

std::string LocalPathFrom(const std::string& path) {
    // Example: "C:\\exams\\x" drops "C:", and the backslashes then become "/exams/x".
    std::string p = hasDrive(path) ? path.substr(2) : path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

int MakeDirectoryPath(const char* path) {
    if (!path || !*path) return 0;
    const std::string p = LocalPathFrom(path);
    // A bare drive such as "C:" leaves nothing to create and gives 0.
    if (p.empty()) return 0;
    // The prefix is built component by component, so repeated separators collapse.
    std::string prefix = p.front() == '/' ? "/" : "";
    std::size_t pos = 0;
    while (pos < p.size()) {
        while (pos < p.size() && p[pos] == '/')
            ++pos;
        if (pos >= p.size()) break;
        std::size_t end = p.find('/', pos);
        if (end == std::string::npos) end = p.size();
        // A "/" goes in only between components, so none is doubled after the root.
        if (!prefix.empty() && prefix.back() != '/') prefix += '/';
        prefix.append(p, pos, end - pos);
        // EEXIST is accepted only when a folder is really there now, for example one made by
        // another process since the check. A file of that name gives 0. Example: "a//b/" creates
        // "a", then "a/b".
        if (!IsDirectory(prefix) && ::mkdir(prefix.c_str(), 0777) != 0 &&
            !(errno == EEXIST && IsDirectory(prefix)))
            return 0;
        pos = end;
    }
    return 1;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Two paths name one file when the device and the inode number are both equal.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
