#include "platform/base/NameClaim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/Log.h"

namespace {

// The file a claimed name holds now: the empty claim, or what a writer put over it.
struct Held {
    dev_t dev = 0;
    ino_t ino = 0;
    bool written = false; // a writer replaced the claim
};

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

// Every name claimed in this process and not yet kept or released, by its key.
std::map<std::string, Held>& registry() {
    static std::map<std::string, Held> held;
    return held;
}

std::string folderOf(const std::string& path) {
    const size_t sep = path.rfind('/');
    if (sep == std::string::npos) return ".";
    return sep == 0 ? "/" : path.substr(0, sep);
}

std::string nameOf(const std::string& path) {
    const size_t sep = path.rfind('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// One name however a writer spells its folder ("rec/x", "./rec/x", a link to rec).
std::string keyOf(const std::string& path) {
    char* real = ::realpath(folderOf(path).c_str(), nullptr);
    if (real == nullptr) return path;
    std::string key = real;
    std::free(real);
    if (key.back() != '/') key += '/';
    return key + nameOf(path);
}

bool sameFile(const struct stat& st, const Held& held) {
    return S_ISREG(st.st_mode) && st.st_dev == held.dev && st.st_ino == held.ino;
}

// Removes path when it is still the file this process holds under key; unlike the
// writer's own temporaries, anything else there is someone else's.
void removeIfHeld(const std::string& path, const Held& held, bool onlyEmptyClaim) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !sameFile(st, held)) return;
    if (onlyEmptyClaim && (held.written || st.st_size != 0)) return;
    if (::unlink(path.c_str()) != 0)
        LogPrintf("claimed name %s not removed: %s\n", path.c_str(), std::strerror(errno));
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

bool anyWithStem(const std::vector<std::string>& names, const std::string& stem) {
    const std::string prefix = stem + ".";
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0;
    });
}

} // namespace

NameClaim::~NameClaim() {
    keep();
}

NameClaim::NameClaim(NameClaim&& other) noexcept
    : m_stem(std::move(other.m_stem)), m_paths(std::move(other.m_paths)), m_number(other.m_number),
      m_exhausted(other.m_exhausted), m_error(std::move(other.m_error)) {
    other.forget();
}

NameClaim& NameClaim::operator=(NameClaim&& other) noexcept {
    if (this != &other) {
        keep();
        m_stem = std::move(other.m_stem);
        m_paths = std::move(other.m_paths);
        m_number = other.m_number;
        m_exhausted = other.m_exhausted;
        m_error = std::move(other.m_error);
        other.forget();
    }
    return *this;
}

void NameClaim::forget() {
    m_stem.clear();
    m_paths.clear();
    m_number = -1;
}

NameClaim NameClaim::firstFree(const std::function<std::string(int)>& candidate, int tries,
                               const std::vector<std::string>& extensions, Taken taken) {
    NameClaim claim;
    // One look at the folder: what is there now is passed over without a try, and a name
    // made after the look is found by the exclusive creation.
    std::vector<std::string> names;
    if (taken == Taken::anyExtension && tries > 0) names = namesIn(folderOf(candidate(0)));
    for (int n = 0; n < tries; ++n) {
        const std::string stem = candidate(n);
        if (taken == Taken::anyExtension && anyWithStem(names, nameOf(stem))) continue;
        int error = 0;
        if (claim.claimAll(stem, extensions, &error)) {
            claim.m_number = n;
            return claim;
        }
        if (error != EEXIST) {
            claim.m_error = std::strerror(error);
            LogPrintf("no name claimed for %s: %s\n", stem.c_str(), claim.m_error.c_str());
            return claim;
        }
    }
    claim.m_exhausted = true;
    return claim;
}

bool NameClaim::claimAll(const std::string& stem, const std::vector<std::string>& extensions, int* error) {
    std::vector<std::string> made;
    std::vector<Held> held;
    for (const std::string& ext : extensions) {
        const std::string path = stem + ext;
        // O_EXCL fails on any name that exists, a link (even a broken one) or a folder included.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            *error = errno;
            if (fd >= 0) {
                ::close(fd);
                ::unlink(path.c_str());
            }
            for (size_t i = 0; i < made.size(); ++i)
                removeIfHeld(made[i], held[i], true);
            return false;
        }
        ::close(fd);
        made.push_back(path);
        held.push_back({st.st_dev, st.st_ino, false});
    }
    {
        const std::lock_guard<std::mutex> lock(registryLock());
        for (size_t i = 0; i < made.size(); ++i)
            registry()[keyOf(made[i])] = held[i];
    }
    m_stem = stem;
    m_paths = std::move(made);
    return true;
}

void NameClaim::keep() {
    letGo(true);
}

void NameClaim::release() {
    letGo(false);
}

void NameClaim::letGo(bool onlyEmptyClaims) {
    if (m_paths.empty()) return;
    const std::lock_guard<std::mutex> lock(registryLock());
    for (const std::string& path : m_paths) {
        const auto it = registry().find(keyOf(path));
        if (it == registry().end()) continue;
        removeIfHeld(path, it->second, onlyEmptyClaims);
        registry().erase(it);
    }
    forget();
}

bool NameClaim::mayReplace(const std::string& target, std::string* why) {
    const std::lock_guard<std::mutex> lock(registryLock());
    if (registry().empty()) return true;
    const auto it = registry().find(keyOf(target));
    if (it == registry().end()) return true;
    struct stat st {};
    // Gone altogether: nobody's file is lost by writing the name again.
    if (::lstat(target.c_str(), &st) != 0 || sameFile(st, it->second)) return true;
    if (why != nullptr) *why = target + " was claimed for this file, but another file is there now";
    LogPrintf("not replaced: %s is no longer the file claimed for it\n", target.c_str());
    return false;
}

bool NameClaim::heldHere(const std::string& path) {
    const std::lock_guard<std::mutex> lock(registryLock());
    return !registry().empty() && registry().count(keyOf(path)) > 0;
}

void NameClaim::replaced(const std::string& target) {
    const std::lock_guard<std::mutex> lock(registryLock());
    if (registry().empty()) return;
    const auto it = registry().find(keyOf(target));
    if (it == registry().end()) return;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return;
    it->second = {st.st_dev, st.st_ino, true};
}
