#include "imagedoc/DustMaskLogic.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/DimList.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/RegularFile.h"
#include "platform/framework/Archive.h"

namespace {

constexpr const char* kMaskFilter = "Dustmask (*.dm)|*.dm||";
// A mask of rectangles; anything larger is not a mask file.
constexpr size_t kMaxDustMaskBytes = size_t(16) << 20;

// The rectangle a mask item stands for: from its first to its last point, drawn either
// way; empty with fewer than two points.
CRect dustRect(const CDim& dim) {
    const int32_t n = dim.pointCount();
    if (n < 2) return CRect();
    CPoint a, b;
    dim.GetPoint(0, &a);
    dim.GetPoint(n - 1, &b);
    CRect r(a.x, a.y, b.x, b.y);
    r.NormalizeRect();
    return r;
}

// The part of a rectangle in frame coordinates that lies on the image, in the image's
// own columns and frame rows; false when none does. removedust clips as well, but
// without the image's origin, and it takes an empty rectangle for the whole image.
bool onImage(const CZZimage& image, CRect* r) {
    const int64_t x0 = image.originX(), y0 = image.frameoriginy();
    const int64_t left = std::max<int64_t>(r->left - x0, 0);
    const int64_t right = std::min<int64_t>(r->right - x0, image.width());
    const int64_t top = std::max<int64_t>(r->top - y0, 0);
    const int64_t bottom = std::min<int64_t>(r->bottom - y0, image.frameheight());
    if (left >= right || top >= bottom) return false;
    *r = CRect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    return true;
}

// What a mask file was when it was looked at: a file written, replaced, touched or
// created since shows in one of these.
struct MaskFileStamp {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0; // ns
    int64_t changed = 0;  // ns
    bool operator==(const MaskFileStamp&) const = default;
};

MaskFileStamp stampOf(const std::string& path) {
    MaskFileStamp stamp;
    stamp.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// The mask file the program refused last, as it was then.
std::optional<MaskFileStamp> theRefusedMask;

} // namespace

void DustMaskLogic::forgetRefusal() {
    theRefusedMask.reset();
}

std::string DustMaskLogic::path() const {
    return LocalPathFrom(m_settings.filename);
}

bool DustMaskLogic::load(CDimList& mask) const {
    const std::string file = path();
    // Taken before the read: a file changed while it is read is read again next time.
    const MaskFileStamp stamp = stampOf(file);
    if (theRefusedMask == stamp) return false;
    const auto refuse = [&](const std::string& reason) {
        LogPrintf("dust mask %s not read: %s\n", file.c_str(), reason.c_str());
        theRefusedMask = stamp;
        return false;
    };
    std::string bytes;
    const FileReadResult read = readRegularFile(file, bytes, kMaxDustMaskBytes);
    if (!read.ok()) return refuse(read.reason());
    CMemStream in(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    CArchive ar(in, CArchive::load);
    try {
        mask.Serialize(ar);
    } catch (const CArchiveException& e) {
        // A damaged record leaves the list as it was: empty.
        return refuse(e.what());
    }
    theRefusedMask.reset();
    return true;
}

std::optional<std::string> DustMaskLogic::save(CDimList& mask) const {
    const std::string file = path();
    CMemStream bytes;
    CArchive ar(bytes, CArchive::store);
    mask.Serialize(ar);
    ar.Close();
    // The old mask stays whole until the new one is on disk.
    FileReplacement replacement(file);
    std::string error;
    if (replacement.targetIsReadOnly())
        error = "the file is read-only";
    else if (!replacement.create() || !replacement.write(bytes.bytes().data(), bytes.bytes().size()) ||
             !replacement.commit())
        error = replacement.error();
    if (error.empty()) return std::nullopt;
    LogPrintf("dust mask %s not written: %s\n", file.c_str(), error.c_str());
    return error;
}

FileDialogSpec DustMaskLogic::fileDialog(const std::string& dataFolder, bool saving) const {
    std::string name;
    GetNameAfterLast(LocalPathFrom(m_settings.filename), name);
    std::string root = dataFolder;
    if (!root.empty() && root.back() != '/') root += '/';
    FileDialogSpec spec;
    spec.filter = kMaskFilter;
    spec.defaultExt = "dm";
    spec.initialPath = root + name;
    spec.overwritePrompt = saving;
    return spec;
}

void DustMaskLogic::apply(const CDimList& mask, CZZimage& image) {
    for (int32_t i = 0; i < mask.GetCount(); ++i) {
        CRect r = dustRect(*mask.GetAt(i));
        if (!r.IsRectEmpty() && onImage(image, &r)) image.removedust(r);
    }
}

void DustMaskLogic::repairSpot(CZZimage& image, CRect rect) {
    // An empty rectangle gives the whole image, repaired from its border rows and columns.
    image.childROI(rect)->removedust(CRect());
}
