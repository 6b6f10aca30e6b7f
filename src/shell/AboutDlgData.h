#pragma once
// The About dialog's texts: which modules this installation runs, the memory
// figures and the free space where the program works.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Log.h"
#include "platform/framework/Ui.h"

struct DiskSpace {
    uint64_t freeKB = 0;    // available to an ordinary user
    std::string mountPoint; // the file system's mount point, "/" at the least
};

// The free space of the file system that holds folder; nothing when it cannot be read.
std::optional<DiskSpace> GetDiskSpace(const std::string& folder = ".");
// blocks * blockSize / 1024 without overflow (saturated at the largest value).
uint64_t FreeKilobytes(uint64_t blocks, uint64_t blockSize);
// The mount point of the file system that holds path (which must exist); empty on failure.
std::string MountPointOf(const std::string& path);

class CAboutDlgData : public DialogData {
public:
    // Each named after what it shows; the dialog's control ids in the comments.
    std::string product;           // 4002
    std::string totalPhysical;     // 4282
    std::string availablePhysical; // 4029
    std::string memoryLoad;        // 4244
    std::string virtualUsed;       // 4399
    std::string diskFree;          // 4111

    // The texts as the dialog shows them when it opens. There are no drive letters
    // here: the disk line names the mount point of the current folder instead.
    void Fill(int tavEN, int vantrelEN, const MemoryStatus& memory, const std::optional<DiskSpace>& disk);
};
