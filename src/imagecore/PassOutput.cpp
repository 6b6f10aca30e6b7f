/*
 * Writes an output into a private temporary beside its target and moves it over the target only on
 * commit, so the target is never seen half written. The order of calls is begin(), then writing to
 * temp(), then commit() or discard(); the destructor discards whatever was never committed. begin
 * creates the temporary with mkstemp and gives it the target's permission bits, or a new file's.
 * commit asks NameClaim whether the target may be replaced before moving the temporary over it.
 * Every failure leaves its reason in m_error.
 */
#include "imagecore/PassOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/PathHelpers.h"

// rename is tried first. Only a cross-device error (EXDEV) falls back to copying the bytes and
// then unlinking the source; any other rename error, or a failed copy, returns false with the
// source left in place.
bool moveFileOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV || !CopyFileBytes(from, to)) return false;
    ::unlink(from.c_str());
    return true;
}

CPassOutput::~CPassOutput() {
    discard();
}

std::string CPassOutput::withExtension(const std::string& name, const std::string& ext) {
    std::string stem = name;
    if (name.find('.') != std::string::npos) StripExtension(name, stem);
    return stem + ext;
}

NameClaim CPassOutput::claimFreeName(const std::string& base, const std::string& ext) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string stem = withExtension(base, "");
    // sizeof counts the terminating null, so there are 52 candidates, n = 0..51; for stem "run", n
    // = 0 gives "runA" and n = 26 gives "runa".
    return NameClaim::firstFree([&](int n) { return stem + kLetters[n]; }, int(sizeof kLetters) - 1, {ext});
}

bool CPassOutput::begin(const std::string& target) {
    // Any temporary from an earlier uncommitted begin() is removed before a new one is made.
    discard();
    m_target = target;
    m_error.clear();
    // mkstemp replaces the six X's in place, so pattern holds the real name once it returns.
    std::string pattern = target + ".partXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        m_error = "cannot create a file beside " + target + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes it private; the finished file gets the rights the old one had, or a
    // new file's.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask above was read by setting it and setting it back. A new file gets 0666 less the
    // mask, e.g. 0644 for mask 022; an existing target's permission bits, setuid, setgid and
    // sticky included, are copied.
    struct stat old {};
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask);
    ::close(fd);
    m_temp = pattern;
    return true;
}

bool CPassOutput::commit() {
    if (m_temp.empty()) {
        m_error = "nothing was written for " + m_target;
        return false;
    }
    std::string refused;
    // When the claim is refused the temporary is removed, so the target stays as it was.
    if (!NameClaim::mayReplace(m_target, &refused)) {
        m_error = "cannot put the file in place of " + m_target + ": " + refused;
        discard();
        return false;
    }
    if (!moveFileOver(m_temp, m_target)) {
        m_error = "cannot put the file in place of " + m_target + ": " + std::strerror(errno);
        discard();
        return false;
    }
    // The temporary now is the target: clearing the name makes isOpen() false and keeps discard()
    // from unlinking it.
    m_temp.clear();
    NameClaim::replaced(m_target);
    return true;
}

void CPassOutput::discard() {
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}
