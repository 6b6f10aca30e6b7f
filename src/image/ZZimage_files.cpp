// Loading and saving by the file name's extension. A save writes a temporary file
// beside the target and renames it over the target only once it is complete, so a
// failed save leaves the old file as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/ZZimage.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"

namespace {

enum class Format { none, zzg, bmp, tif };

// The extension is compared exactly, as the file dialogs write it.
Format loadFormat(const std::string& ext) {
    // Only these exact spellings match, so a mixed-case extension such as "Bmp" gives
    // Format::none.
    if (ext == "zzg" || ext == "ZZG") return Format::zzg;
    if (ext == "bmp" || ext == "BMP") return Format::bmp;
    if (ext == "tif" || ext == "TIF") return Format::tif;
    return Format::none;
}

// Saving also accepts "tiff" and "TIFF", but loading does not, so loading a path ending in ".tiff"
// gives Format::none.
Format saveFormat(const std::string& ext) {
    if (ext == "tiff" || ext == "TIFF") return Format::tif;
    return loadFormat(ext);
}

// Gives the folder that holds path: "a/b.zzg" gives "a", "b.zzg" gives "." and "/b.zzg" gives "/".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// An fsync on the folder makes the rename that put the file in place durable. If the folder cannot
// be opened, the step is skipped, because the saved file is already complete.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. With a umask
// of 022 the result is 0644.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool CZZimage::load(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Cleared first so that any message left afterwards belongs to this call.
    m_fileerror.clear();
    std::string ext;
    GetFileExtension(path, ext);
    const Format format = loadFormat(ext);
    const bool rect = w > 0 && h > 0;
    CFileStream file;
    // The file is opened before the format is checked, so a missing file is reported even when its
    // extension is also unknown.
    if (!file.open(path, CFileStream::modeRead)) {
        failFile("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = false;
    switch (format) {
    case Format::zzg:
        if (rect) {
            // The sums are formed in 64 bits and passed through saturate, so x + w cannot wrap
            // before clipROI trims the rectangle to the image.
            CRect r(x, y, saturate(int64_t(x) + w), saturate(int64_t(y) + h));
            clipROI(&r);
            ok = readROI(&file, r.left, r.top, r.Width(), r.Height());
        } else {
            ok = readfile(&file);
        }
        break;
    case Format::bmp:
        // failFile records the message, and its result becomes ok, as on the other failure paths.
        ok = rect ? failFile("a rectangle cannot be read from a bitmap") : loadbmp(&file);
        break;
    case Format::tif:
        ok = rect ? failFile("a rectangle cannot be read from a TIFF file") : loadtiff(&file);
        break;
    case Format::none:
        failFile("unknown image file type \"" + ext + "\"");
        break;
    }
    // Only the path is logged; the reason stays in m_fileerror for the caller.
    if (!ok) LogPrintf("could not load image %s\n", path.c_str());
    return ok;
}

bool CZZimage::save(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) {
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
    // Equivalent to w > 0 && h > 0; any other w or h means the whole image.
    const bool rect = w >= 1 && h > 0;

    // Saving through a symbolic link replaces the file it names, not the link.
    std::string target = path;
    struct stat st {};
    // lstat sees the link itself, and realpath resolves the whole chain. If realpath fails, as for
    // a link whose file is gone, target stays the link's own path, and the rename below then
    // replaces the link.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // stat follows links, so the checks apply to the file that will be replaced. Folders and
    // devices are refused before anything is written.
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return refuse(path + " is not a file");
    if (exists && ::access(target.c_str(), W_OK) != 0) return refuse(path + " is read-only");
    // An existing file keeps all its permission bits, including setuid, setgid and sticky; a new
    // file gets 0666 less the umask.
    const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();

    // The temporary file sits beside the target, so the rename below stays within one filesystem.
    // mkstemp replaces the XXXXXX in temp in place and creates the file, which is why only its
    // name is kept.
    std::string temp = target + ".tmpXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return refuse("cannot write in " + folderOf(target) + ": " + std::strerror(errno));
    ::close(fd);
    ::chmod(temp.c_str(), mode);

    bool ok = false;
    {
        // The inner scope ends the stream before the rename and the unlink below.
        CFileStream file;
        if (!file.open(temp, CFileStream::modeWrite)) {
            failFile("cannot write " + temp + ": " + std::strerror(errno));
        } else {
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
                    // A rectangle of a bitmap is first copied into its own image. That image's
                    // error message is preferred over the generic one.
                    CZZimage part;
                    ok = part.copyrect(this,
                                       CRect(x, y, saturate(int64_t(x) + w), saturate(int64_t(y) + h))) &&
                         part.savebmp(&file);
                    if (!ok)
                        failFile(part.fileError().empty() ? "the rectangle holds no pixels"
                                                          : part.fileError());
                } else {
                    ok = savebmp(&file);
                }
                break;
            case Format::tif:
                // The rectangle is ignored here, unlike for the other two formats.
                ok = savetiff(&file); // always the whole image
                break;
            case Format::none:
                break;
            }
            // The flush surfaces buffered write failures, such as a full disk, before the rename
            // can put an incomplete file in place.
            if (ok && !file.flush())
                ok = failFile("the file could not be written completely: " +
                              std::string(std::strerror(errno)));
            // Every failure path leaves a message, even when the writer set none.
            if (!ok && m_fileerror.empty()) failFile("the file could not be written");
            file.close();
        }
    }
    // The rename only happens after a complete write, so the target holds either the old file or
    // the new one, never a partial one.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
        ok = failFile("cannot replace " + target + ": " + std::strerror(errno));
    if (!ok) {
        ::unlink(temp.c_str());
        LogPrintf("could not save image %s\n", path.c_str());
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}
