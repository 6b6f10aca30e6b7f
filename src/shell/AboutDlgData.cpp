/*
 * Builds the About dialog's texts. Fill picks the product name from two module flags and formats
 * the memory figures as kilobytes through string-table formats. It fills the disk line from a
 * DiskSpace that GetDiskSpace reads with statvfs, naming the mount point found by MountPointOf
 * where the text had a drive letter. A missing DiskSpace gives the fixed text 2001 instead.
 */
#include "shell/AboutDlgData.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/framework/StringTable.h"

namespace {

// A string-table text with one "%lu" (and perhaps "%%") filled in.
std::string formatCount(unsigned id, uint64_t value) {
    // Output longer than 255 characters is cut; the format's one "%lu" takes the value as unsigned
    // long.
    char buf[256];
    std::snprintf(buf, sizeof buf, LoadStringText(id).c_str(), static_cast<unsigned long>(value));
    return buf;
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // A path with no slash, or whose only slash is first, gives the root: "/usr" gives "/", while
    // "/usr/lib" gives "/usr".
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

uint64_t FreeKilobytes(uint64_t blocks, uint64_t blockSize) {
    // The product is formed in 128 bits, so 2^40 blocks of 2^30 bytes gives 2^60 KB without
    // wrapping; anything above the 64-bit maximum saturates.
    const unsigned __int128 kb = static_cast<unsigned __int128>(blocks) * blockSize / 1024;
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    return kb > max ? max : static_cast<uint64_t>(kb);
}

std::string MountPointOf(const std::string& path) {
    // realpath resolves links and "..", so the climb walks real folders; given nullptr it
    // allocates the buffer, which is freed just below.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string here = real;
    std::free(real);
    struct stat st {};
    if (::stat(here.c_str(), &st) != 0) return {};
    // Up the folders until the device changes: the last folder on this device is the mount point.
    while (here != "/") {
        const std::string up = parentOf(here);
        struct stat upSt {};
        // A parent that cannot be stat'ed also ends the climb, leaving the last folder reached as
        // the answer.
        if (::stat(up.c_str(), &upSt) != 0 || upSt.st_dev != st.st_dev) break;
        here = up;
    }
    return here;
}

std::optional<DiskSpace> GetDiskSpace(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
    DiskSpace space;
    // f_bavail counts blocks free to an ordinary user in units of f_frsize; when that reads 0,
    // f_bsize is used.
    space.freeKB = FreeKilobytes(fs.f_bavail, fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
    space.mountPoint = MountPointOf(folder);
    // MountPointOf can fail even after statvfs succeeded; falling back to "/" keeps the DiskSpace
    // rule of "/" at the least.
    if (space.mountPoint.empty()) space.mountPoint = "/";
    return space;
}

void CAboutDlgData::Fill(int tavEN, int vantrelEN, const MemoryStatus& memory,
                         const std::optional<DiskSpace>& disk) {
    // Exactly one flag set picks that module's name; both or neither give the combined text 10000.
    if (vantrelEN && !tavEN)
        product = LoadStringText(10019);
    else if (tavEN && !vantrelEN)
        product = LoadStringText(10018);
    else
        product = LoadStringText(10000);

    totalPhysical = formatCount(2002, memory.totalPhys / 1024);
    availablePhysical = formatCount(11003, memory.availPhys / 1024);
    memoryLoad = formatCount(11056, memory.memoryLoad);
    // Clamped at zero so that more available than total virtual memory cannot wrap the unsigned
    // subtraction.
    const uint64_t usedVirtual =
        memory.totalVirtual > memory.availVirtual ? memory.totalVirtual - memory.availVirtual : 0;
    virtualUsed = formatCount(11111, usedVirtual / 1024);

    if (!disk) {
        diskFree = LoadStringText(2001);
        return;
    }
    // The drive letter of the text becomes the mount point.
    std::string format = LoadStringText(2000);
    // Only the first "%c" becomes "%s", so the text must take "%lu" before it, matching the
    // argument order below.
    if (const std::size_t c = format.find("%c"); c != std::string::npos) format.replace(c, 2, "%s");
    char buf[512];
    std::snprintf(buf, sizeof buf, format.c_str(), static_cast<unsigned long>(disk->freeKB),
                  disk->mountPoint.c_str());
    diskFree = buf;
}
