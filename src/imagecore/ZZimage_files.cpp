// Loading and saving by the file name's extension. A save writes a temporary file
// beside the target and renames it over the target only once it is complete, so a
// failed save leaves the old file as it was.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "imagecore/ZZimage.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/SystemError.h"

namespace {

enum class Format { none, zzg, bmp, tif };

// The extension is compared exactly, as the file dialogs write it.
Format loadFormat(const std::string& ext) {
    // Only all-lower or all-upper spellings match, so "Bmp" is an unknown type.
    if (ext == "zzg" || ext == "ZZG") return Format::zzg;
    if (ext == "bmp" || ext == "BMP") return Format::bmp;
    if (ext == "tif" || ext == "TIF") return Format::tif;
    return Format::none;
}

// Saving also accepts tiff, which loading does not, so a file saved as name.tiff is refused by
// load.
Format saveFormat(const std::string& ext) {
    if (ext == "tiff" || ext == "TIFF") return Format::tif;
    return loadFormat(ext);
}

} // namespace

// When both w and h are above zero, the call asks for a rectangle, which only zzg can read; the
// rectangle is clipped to the image first. The file is opened before the type is checked, so a
// missing file is reported as such even when its extension is unknown.
bool CZZimage::load(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
                    const ColourWeights& weights) {
    m_fileerror.clear();
    std::string ext;
    GetFileExtension(path, ext);
    const Format format = loadFormat(ext);
    const bool rect = w > 0 && h > 0;
    CFileStream file;
    if (!file.open(path, CFileStream::modeRead)) {
        failFile("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = false;
    switch (format) {
    case Format::zzg:
        if (rect) {
            // Saturating keeps x + w from overflowing int32 before the clip.
            CRect r(x, y, saturate(int64_t(x) + w), saturate(int64_t(y) + h));
            clipROI(&r);
            ok = readROI(&file, r.left, r.top, r.Width(), r.Height());
        } else {
            ok = readfile(&file);
        }
        break;
    case Format::bmp:
        ok = rect ? failFile("a rectangle cannot be read from a bitmap") : loadbmp(&file, weights);
        break;
    case Format::tif:
        ok = rect ? failFile("a rectangle cannot be read from a TIFF file") : loadtiff(&file, weights);
        break;
    case Format::none:
        failFile("unknown image file type \"" + ext + "\"");
        break;
    }
    // Every failing path ends here, so each failed load is logged once.
    if (!ok) LogPrintf("could not load image %s\n", path.c_str());
    return ok;
}

bool CZZimage::save(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
                    const DisplayContrast& contrast, bool throughLinks) {
    m_fileerror.clear();
    std::string ext;
    GetFileExtension(path, ext);
    const Format format = saveFormat(ext);
    // Everything that can be known before writing is checked before the target is touched.
    auto refuse = [&](const std::string& why) {
        failFile(why);
        LogPrintf("could not save image %s\n", path.c_str());
        return false;
    };
    if (format == Format::none) return refuse("unknown image file type \"" + ext + "\"");
    if (!m_pixels) return refuse("the image has no pixels to save");
    // The same test as in load: both w and h must be positive.
    const bool rect = w >= 1 && h > 0;

    // Saving through a symbolic link replaces the file it names, not the link, unless asked not to.
    FileReplacement replacement(path, throughLinks ? FileReplacement::AtLink::replaceWhatItNames
                                                   : FileReplacement::AtLink::replaceTheLink);
    const std::string& target = replacement.target();
    struct stat st {};
    // A target that exists but is a directory or device is refused. One that does not exist yet
    // passes, because stat fails for it.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(path + " is not a file");
    if (replacement.targetIsReadOnly()) return refuse(path + " is read-only");
    // The temporary file beside the target is created here; from this point every failure must
    // discard it.
    if (!replacement.create())
        return refuse("cannot write in " + replacement.folder() + ": " + replacement.error());

    bool ok = false;
    {
        // Scoped so that the stream is closed before commit renames the file.
        CFileStream file;
        if (!file.open(replacement.tempPath(), CFileStream::modeWrite)) {
            failFile("cannot write " + replacement.tempPath() + ": " + failureCause(errno));
        } else {
            // Cleared, so that what a failed write leaves in it is that write's own cause.
            errno = 0;
            switch (format) {
            case Format::zzg:
                if (rect) {
                    CRect r(x, y, saturate(int64_t(x) + w), saturate(int64_t(y) + h));
                    clipROI(&r);
                    ok = writeROI(&file, r.left, r.top, r.Width(), r.Height());
                } else {
                    ok = writefile(&file);
                }
                break;
            case Format::bmp:
                if (rect) {
                    // A bitmap of a rectangle is made by copying the rectangle into its own image
                    // and saving that image whole. The copy's own message is kept when it has one.
                    CZZimage part;
                    ok = part.copyrect(this,
                                       CRect(x, y, saturate(int64_t(x) + w), saturate(int64_t(y) + h))) &&
                         part.savebmp(&file, contrast);
                    if (!ok)
                        failFile(part.fileError().empty() ? "the rectangle holds no pixels"
                                                          : part.fileError());
                } else {
                    ok = savebmp(&file, contrast);
                }
                break;
            case Format::tif:
                ok = savetiff(&file); // always the whole image
                break;
            case Format::none:
                break;
            }
            // Taken before flush, which may change errno, so the cause belongs to the format
            // writer.
            const int writeError = errno;
            // Buffered data may still fail to reach the disk, which turns a successful write into
            // a failure.
            if (ok && !file.flush()) {
                ok = failFile("the file could not be written completely: " + failureCause(errno));
            } else if (!ok) {
                // Uses the writer's own message, or a generic one, and adds the system cause when
                // errno was set.
                std::string why = m_fileerror.empty() ? "the file could not be written" : m_fileerror;
                if (writeError != 0) why += ": " + failureCause(writeError);
                failFile(why);
            }
            file.close();
        }
    }
    // commit does the rename. Any failure up to and including commit reaches discard, which
    // removes the temporary file.
    if (ok && !replacement.commit()) ok = failFile("cannot replace " + target + ": " + replacement.error());
    if (!ok) {
        replacement.discard();
        LogPrintf("could not save image %s\n", path.c_str());
        return false;
    }
    return true;
}
