// TIFF through libtiff, read from and written to the image's stream (a file or memory),
// so the readers work alike on disk and in the fuzzer.

#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imagecore/PaletteGrey.h"
#include "imagecore/PixelClamp.h"
#include "imagecore/TiffTags.h"
#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

namespace {

// libtiff's messages go to the log through the caller, not to the terminal.
struct TiffMessages {
    std::string first;
};

int onTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* messages = static_cast<TiffMessages*>(user);
    if (messages != nullptr && messages->first.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        messages->first = module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;
}

int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The reading side: the stream from its present position on.
struct ReadHandle {
    CArchiveStream* stream;
    uint64_t base;
    uint64_t size;
};

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
    auto* r = static_cast<ReadHandle*>(h);
    return n <= 0 ? 0 : tmsize_t(r->stream->read(buf, size_t(n)));
}
tmsize_t noWriteProc(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t readSeekProc(thandle_t h, toff_t off, int whence) {
    auto* r = static_cast<ReadHandle*>(h);
    const int64_t offset = int64_t(off);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = int64_t(r->stream->position() - r->base) + offset;
    else if (whence == SEEK_END)
        target = int64_t(r->size) + offset;
    if (target < 0 || uint64_t(target) > r->size) return toff_t(-1);
    if (!r->stream->seek(int64_t(r->base) + target, CArchiveStream::begin)) return toff_t(-1);
    return toff_t(target);
}
toff_t readSizeProc(thandle_t h) {
    return static_cast<ReadHandle*>(h)->size;
}

// The writing side: bytes in memory, handed to the stream once libtiff is done.
struct WriteHandle {
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;
};

tmsize_t memReadProc(thandle_t h, void* buf, tmsize_t n) {
    auto* w = static_cast<WriteHandle*>(h);
    if (n <= 0 || w->pos >= w->bytes.size()) return 0;
    const size_t got = std::min<size_t>(size_t(n), w->bytes.size() - size_t(w->pos));
    std::memcpy(buf, w->bytes.data() + w->pos, got);
    w->pos += got;
    return tmsize_t(got);
}
tmsize_t memWriteProc(thandle_t h, void* buf, tmsize_t n) {
    auto* w = static_cast<WriteHandle*>(h);
    if (n <= 0) return 0;
    if (w->pos + uint64_t(n) > w->bytes.size()) w->bytes.resize(size_t(w->pos + uint64_t(n)));
    std::memcpy(w->bytes.data() + w->pos, buf, size_t(n));
    w->pos += uint64_t(n);
    return n;
}
toff_t memSeekProc(thandle_t h, toff_t off, int whence) {
    auto* w = static_cast<WriteHandle*>(h);
    int64_t target = int64_t(off);
    if (whence == SEEK_CUR)
        target += int64_t(w->pos);
    else if (whence == SEEK_END)
        target += int64_t(w->bytes.size());
    if (target < 0) return toff_t(-1);
    w->pos = uint64_t(target);
    return toff_t(target);
}
toff_t memSizeProc(thandle_t h) {
    return static_cast<WriteHandle*>(h)->bytes.size();
}

// The colour table of an 8-bit palette file, or nothing when it has none. Entries are
// 16-bit and become bytes as libtiff's own RGBA reading makes them: the high byte. A
// table whose entries all fit a byte was written by old tools as bytes and is taken as
// it stands, as libtiff does too.
std::optional<std::vector<PaletteColour>> tiffColourTable(TIFF* tif) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return std::nullopt;
    constexpr size_t n = 256;
    bool sixteen = false;
    for (size_t i = 0; i < n && !sixteen; ++i)
        sixteen = red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
    const auto byte = [sixteen](uint16_t v) { return uint8_t(sixteen ? v >> 8 : v); };
    std::vector<PaletteColour> table(n);
    for (size_t i = 0; i < n; ++i)
        table[i] = {byte(red[i]), byte(green[i]), byte(blue[i])};
    return table;
}

int closeProc(thandle_t) {
    return 0;
}
int noMapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void noUnmapProc(thandle_t, void*, toff_t) {}

// Larger single allocations inside libtiff come only from damaged files.
constexpr tmsize_t kTiffMaxAlloc = tmsize_t(256) << 20;

class TiffFile {
public:
    TiffFile(const char* mode, thandle_t handle, TIFFReadWriteProc read, TIFFReadWriteProc write,
             TIFFSeekProc seek, TIFFSizeProc size) {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        if (opts) {
            TIFFOpenOptionsSetErrorHandlerExtR(opts, onTiffError, &messages);
            TIFFOpenOptionsSetWarningHandlerExtR(opts, onTiffWarning, nullptr);
            TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kTiffMaxAlloc);
            tif = TIFFClientOpenExt("image", mode, handle, read, write, seek, closeProc, size, noMapProc,
                                    noUnmapProc, opts);
            TIFFOpenOptionsFree(opts);
        }
    }
    ~TiffFile() { close(); }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    void close() {
        if (tif) TIFFClose(tif);
        tif = nullptr;
    }
    std::string why(const std::string& what) const {
        return messages.first.empty() ? what : what + " (" + messages.first + ")";
    }
    TIFF* tif = nullptr;
    TiffMessages messages;
};

// Why a three-sample file whose colours are not RGB cannot be read.
std::string colourSpaceRefusal(uint16_t photometric) {
    const char* what = nullptr;
    switch (photometric) {
    case PHOTOMETRIC_YCBCR:
        return "the TIFF's colours are YCbCr, which can be read only from JPEG-compressed files with the "
               "samples of a pixel together";
    case PHOTOMETRIC_SEPARATED:
        what = "ink separations";
        break;
    case PHOTOMETRIC_CIELAB:
        what = "CIE L*a*b*";
        break;
    case PHOTOMETRIC_ICCLAB:
        what = "ICC L*a*b*";
        break;
    case PHOTOMETRIC_ITULAB:
        what = "ITU L*a*b*";
        break;
    default:
        break;
    }
    return "the TIFF's three samples are " +
           (what ? std::string(what) : "of photometric kind " + std::to_string(photometric)) +
           ", not red, green and blue; only RGB colour pictures (and JPEG-compressed YCbCr) can be read";
}

} // namespace

std::string TiffDateTime(const std::tm& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04i:%02i:%02i %02i:%02i:%02i", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

const char* TiffBuildDate() {
    return __DATE__;
}

namespace {

// What the header says of the pixels, checked before anything is allocated.
struct TiffLayout {
    uint16_t samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint32_t width = 0, height = 0;
    bool minIsWhite = false, separate = false;
    uint64_t line = 0;
    std::optional<std::vector<PaletteColour>> table;
};

// The layout of the open file, or false with the reason in why.
bool readTiffLayout(const TiffFile& t, uint64_t fileSize, TiffLayout& l, std::string& why) {
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    // One message, from the document that names the file: the cause is said here.
    if (l.bits != 8 || (l.samples != 1 && l.samples != 3)) {
        why = "Not an 8 bit greylevel image: the TIFF has " + std::to_string(l.samples) +
              (l.samples == 1 ? " sample" : " samples") + " of " + std::to_string(l.bits) +
              " bits per pixel; only 8-bit grey, palette or RGB pictures can be read";
        return false;
    }
    l.photometric = l.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    TIFFGetField(t.tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
    l.minIsWhite = l.samples == 1 && l.photometric == PHOTOMETRIC_MINISWHITE;
    if (l.samples == 1 && l.photometric == PHOTOMETRIC_PALETTE) {
        l.table = tiffColourTable(t.tif);
        if (!l.table) {
            why = t.why("palette TIFF without a colour table");
            return false;
        }
    }
    if (!TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &l.height) || l.width == 0 || l.height == 0 ||
        l.width > INT32_MAX || l.height > INT32_MAX) {
        why = t.why("TIFF without a valid width and height");
        return false;
    }
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_COMPRESSION, &l.compression);
    if (TIFFIsTiled(t.tif)) {
        why = "tiled TIFF files are not supported";
        return false;
    }
    if (l.samples == 3 && l.photometric != PHOTOMETRIC_RGB) {
        // JPEG colour is usually YCbCr with subsampled chroma: libjpeg gives it back as RGB
        // rows, as libtiff's own RGBA reading does. Other colour spaces would show their
        // numbers as red, green and blue, so they are refused.
        const bool jpegYCbCr = l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG &&
                               l.planar == PLANARCONFIG_CONTIG;
        if (!jpegYCbCr || !TIFFSetField(t.tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) {
            why = t.why(colourSpaceRefusal(l.photometric));
            return false;
        }
    }
    // A header may claim any size; the file must be able to hold it (compressed data
    // is allowed a generous ratio) before anything is allocated.
    const uint64_t bytes = uint64_t(l.width) * l.height * l.samples;
    const uint64_t room = l.compression == COMPRESSION_NONE ? fileSize : fileSize * 4096;
    if (bytes > room || bytes > CZZimage::kMaxBytes) {
        why = "TIFF of " + std::to_string(l.width) + " x " + std::to_string(l.height) +
              " does not fit its file of " + std::to_string(fileSize) + " bytes";
        return false;
    }
    l.separate = l.samples == 3 && l.planar == PLANARCONFIG_SEPARATE;
    l.line = uint64_t(TIFFScanlineSize64(t.tif));
    if (l.line < uint64_t(l.width) * (l.separate ? 1 : l.samples)) {
        why = t.why("TIFF rows of an unexpected size");
        return false;
    }
    return true;
}

// The rows of the file as they are read, one at a time into buf.
struct TiffRows {
    TIFF* tif;
    std::vector<uint8_t> buf;
    bool read(uint32_t r, uint16_t sample) { return TIFFReadScanline(tif, buf.data(), r, sample) >= 0; }
};

// Each of the three fills decoded (in colour mode mode) from the rows and gives back the
// row that could not be read, if one could not.

std::optional<uint32_t> readGreyRows(TiffRows& rows, const TiffLayout& l, const ColourWeights& w,
                                     int32_t mode, CZZimage& decoded) {
    const int32_t n = int32_t(l.width);
    const std::vector<uint8_t>& buf = rows.buf;
    const auto& table = l.table;
    // What each stored byte shows: white is 0 in a min-is-white file, and a palette
    // file's bytes are indices into its colour table.
    std::optional<std::array<uint8_t, 256>> levels;
    if (l.minIsWhite) {
        levels.emplace();
        for (size_t i = 0; i < 256; ++i)
            (*levels)[i] = uint8_t(255 - i);
    } else if (table) {
        levels = PaletteGreyLevels(*table, w);
    }
    for (uint32_t r = 0; r < l.height; ++r) {
        if (!rows.read(r, 0)) return r;
        uint8_t* o = decoded.row(int32_t(r));
        if (mode == ZZ_RGB && table) {
            for (int32_t x = 0; x < n; ++x) {
                const PaletteColour& c = (*table)[buf[x]];
                o[3 * x] = c.blue;
                o[3 * x + 1] = c.green;
                o[3 * x + 2] = c.red;
            }
            continue;
        }
        if (levels) MapThroughLevels(rows.buf.data(), size_t(n), *levels);
        if (mode == ZZ_RGB)
            for (int32_t x = 0; x < n; ++x)
                o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = buf[x];
        else
            std::memcpy(o, buf.data(), size_t(n));
    }
    return std::nullopt;
}

std::optional<uint32_t> readInterleavedRows(TiffRows& rows, const TiffLayout& l, const ColourWeights& w,
                                            int32_t mode, CZZimage& decoded) {
    const int32_t n = int32_t(l.width);
    for (uint32_t r = 0; r < l.height; ++r) {
        if (!rows.read(r, 0)) return r;
        uint8_t* o = decoded.row(int32_t(r));
        const uint8_t* s = rows.buf.data();
        for (int32_t x = 0; x < n; ++x, s += 3) {
            if (mode == ZZ_RGB) {
                o[3 * x] = s[2];
                o[3 * x + 1] = s[1];
                o[3 * x + 2] = s[0];
            } else {
                uint8_t v = truncClamp(s[0] * w.red);
                v = truncClamp(s[1] * w.green + v);
                o[x] = truncClamp(s[2] * w.blue + v);
            }
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> readPlanarRows(TiffRows& rows, const TiffLayout& l, const ColourWeights& w,
                                       int32_t mode, CZZimage& decoded) {
    const int32_t n = int32_t(l.width);
    const std::vector<uint8_t>& buf = rows.buf;
    // One plane after the other, each read in row order; the grey sum runs on in place.
    const double weight[3] = {w.red, w.green, w.blue};
    for (uint16_t sample = 0; sample < 3; ++sample) {
        for (uint32_t r = 0; r < l.height; ++r) {
            if (!rows.read(r, sample)) return r;
            uint8_t* o = decoded.row(int32_t(r));
            for (int32_t x = 0; x < n; ++x) {
                if (mode == ZZ_RGB)
                    o[3 * x + 2 - sample] = buf[x];
                else
                    o[x] = truncClamp(buf[x] * weight[sample] + (sample ? o[x] : 0));
            }
        }
    }
    return std::nullopt;
}

} // namespace

bool CZZimage::loadtiff(CArchiveStream* file, const ColourWeights& w) {
    if (file == nullptr) return false;
    ReadHandle handle{file, file->position(), file->remaining()};
    TiffFile t("rm", &handle, readProc, noWriteProc, readSeekProc, readSizeProc);
    if (!t.tif) return failFile(t.why("not a TIFF file"));
    TiffLayout layout;
    if (std::string why; !readTiffLayout(t, handle.size, layout, why)) return failFile(why);
    const uint32_t width = layout.width, height = layout.height;

    // The image keeps its colour mode: colour files fill colour images; grey and Bayer
    // images take grey values (a colour file turns a Bayer image grey).
    int32_t mode = m_colourmode;
    if (layout.samples == 3 && mode == ZZ_BAYER) mode = ZZ_GREY;
    CZZimage decoded;
    decoded.m_colourmode = mode;
    if (!decoded.resize(int32_t(width), int32_t(height), bppFor(mode)))
        return failFile("no memory for a TIFF of " + std::to_string(width) + " x " + std::to_string(height));
    TiffRows rows{t.tif, std::vector<uint8_t>(static_cast<size_t>(layout.line))};
    const std::optional<uint32_t> unread = layout.samples == 1 ? readGreyRows(rows, layout, w, mode, decoded)
                                           : !layout.separate
                                               ? readInterleavedRows(rows, layout, w, mode, decoded)
                                               : readPlanarRows(rows, layout, w, mode, decoded);
    if (unread) return failFile(t.why("TIFF could not be read in row " + std::to_string(*unread)));
    decoded.m_fieldnumber = 0;
    decoded.m_interlace = 0;
    decoded.m_originx = m_originx;
    decoded.m_originy = m_originy;
    t.close();
    return takeFrom(decoded);
}

bool CZZimage::savetiff(CArchiveStream* file) {
    if (file == nullptr) return false;
    if (!m_pixels || m_width <= 0 || m_height <= 0) return failFile("the image has no pixels to save");
    WriteHandle handle;
    TiffFile t("w", &handle, memReadProc, memWriteProc, memSeekProc, memSizeProc);
    if (!t.tif) return failFile(t.why("the TIFF writer could not start"));
    // Colour images are written as RGB; grey and Bayer mosaics as one grey sample.
    const bool rgb = m_colourmode == ZZ_RGB;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string stamp = TiffDateTime(local);
    TIFFSetField(t.tif, TIFFTAG_SAMPLESPERPIXEL, rgb ? 3 : 1);
    TIFFSetField(t.tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t.tif, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t.tif, TIFFTAG_IMAGEWIDTH, uint32_t(m_width));
    TIFFSetField(t.tif, TIFFTAG_IMAGELENGTH, uint32_t(m_height));
    TIFFSetField(t.tif, TIFFTAG_MAKE, kTiffMake);
    TIFFSetField(t.tif, TIFFTAG_SOFTWARE, kTiffSoftware);
    TIFFSetField(t.tif, TIFFTAG_MODEL, TiffBuildDate());
    TIFFSetField(t.tif, TIFFTAG_DATETIME, stamp.c_str());
    // libtiff may work on the row it is given, so it gets a copy.
    std::vector<uint8_t> line(size_t(m_width) * (rgb ? 3 : 1));
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* s = row(y);
        if (rgb) {
            for (int32_t x = 0; x < m_width; ++x) {
                line[3 * x] = s[3 * x + 2];
                line[3 * x + 1] = s[3 * x + 1];
                line[3 * x + 2] = s[3 * x];
            }
        } else {
            std::memcpy(line.data(), s, line.size());
        }
        if (TIFFWriteScanline(t.tif, line.data(), uint32_t(y), 0) != 1)
            return failFile(t.why("the TIFF could not be written"));
    }
    if (!TIFFFlush(t.tif)) return failFile(t.why("the TIFF could not be written"));
    t.close();
    if (!t.messages.first.empty()) return failFile(t.why("the TIFF could not be written"));
    return file->write(handle.bytes.data(), handle.bytes.size()) || failFile("the TIFF could not be written");
}
