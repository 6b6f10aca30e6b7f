#pragma once
// CZZimage: the one image type of the program. A rectangle of 8-bit pixels (grey,
// packed blue-green-red, or a raw Bayer mosaic) that knows where it lies in the full
// camera frame and whether it holds a whole frame or one interlaced field.
//
// Coordinates: frame coordinates are pixels and rows of the full camera frame (origins
// and callers' rectangles); local coordinates are pixels and stored rows of this image.
// A field image stores every second frame row: frame row y lies in stored row y / 2.
// Rectangles are right- and bottom-exclusive; an empty one means the whole image.
//
// Failures are return values and a line in the program log; nothing here throws.
//
// Every size change goes through the virtual resize, so a view (CZZchildimage) never
// reallocates. An image also knows how many bytes from its first pixel it may touch
// (capacity()); no operation reads or writes past them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagecore/ColourWeights.h"
#include "imagecore/Dib.h"
#include "imagecore/DisplayContrast.h"
#include "imagecore/ImageFileHeader.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Geometry.h"

class CAmcState;
class CRandomPointTable;
class CZZchildimage;
struct CPixelOffsetList;
class CdataVect;
class CPointSink;
struct CapillaryFindArgs;

// Colour modes.
enum : int32_t { ZZ_GREY = 0, ZZ_RGB = 1, ZZ_BAYER = 2 };

// What a painter needs to show an image. The bits are the image's own rows unless
// they had to be converted (Bayer) or copied (a view whose last row is short), in
// which case they live in converted.
struct ImageDisplayBits {
    const uint8_t* bits = nullptr; // top row first
    int32_t bytesPerLine = 0;
    int32_t width = 0; // stored pixels and rows
    int32_t height = 0;
    bool indexed = false; // 8 bits through colours, else 24 bits blue-green-red
    std::array<RGBQUAD, 256> colours{};
    CRect target; // frame coordinates; a field image spans twice its rows
    std::vector<uint8_t> converted;
};

class CZZimage {
public:
    // Damaged headers ask for absurd sizes; no image is larger than this.
    static constexpr size_t kMaxBytes = size_t(1) << 30;

    CZZimage();
    CZZimage(int32_t width, int32_t frameheight, int32_t fieldnumber, int32_t interlace, int32_t colourmode);
    virtual ~CZZimage();
    CZZimage(const CZZimage&) = delete;
    CZZimage& operator=(const CZZimage&) = delete;

    // ---- construction and geometry
    void reset();
    // (width, stored height, bytes per pixel). Keeps the buffer and its bytes when the
    // byte count stays; else a new zero-filled buffer. False, image unchanged, on failure.
    virtual bool resize(int32_t width, int32_t height, int32_t bpp);
    bool setsize(int32_t width, int32_t frameheight);
    void colourset(int32_t mode);
    int32_t frameheight() const;
    int32_t frameoriginy() const;
    int32_t setframeoriginy(int32_t framerow);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t stride() const { return m_stride; }
    int32_t rowBytes() const { return m_rowbytes; }
    int32_t bytesPerPixel() const { return m_bpp; }
    static constexpr int32_t bppFor(int32_t colourmode) { return colourmode == ZZ_RGB ? 3 : 1; }
    int32_t colourMode() const { return m_colourmode; }
    int32_t interlace() const { return m_interlace; }
    bool isField() const { return m_interlace == 1 || m_interlace == 2; }
    int32_t fieldNumber() const { return m_fieldnumber; }
    int32_t originX() const { return m_originx; }
    int32_t originY() const { return m_originy; } // stored rows
    int32_t paletteIndex() const { return m_palette; }
    uint8_t zeroBlack() const { return m_zeroblack; }
    uint8_t lutApplied() const { return m_lutapplied; }
    uint8_t* pixels() { return m_pixels; }
    const uint8_t* pixels() const { return m_pixels; }
    bool hasPixels() const { return m_pixels != nullptr; }
    size_t capacity() const { return m_capacity; }
    uint8_t* row(int32_t y) { return m_pixels + size_t(y) * size_t(m_stride); }
    const uint8_t* row(int32_t y) const { return m_pixels + size_t(y) * size_t(m_stride); }
    const char* tag() const { return m_tag; }
    void setTagChar(char c) { m_tag[0] = c; }
    void setFieldNumber(int32_t n) { m_fieldnumber = n; }
    // 0, 1 or 2; false for anything else.
    bool setInterlace(int32_t interlace);
    void setOrigin(int32_t x, int32_t storedy) {
        m_originx = x;
        m_originy = storedy;
    }
    const BITMAPINFO* displayHeader() const { return m_bitmapinfo.get(); }
    // The display colours, for a preview that tints some of them; null until first shown.
    BITMAPINFO* displayHeader() { return m_bitmapinfo.get(); }
    CRandomPointTable* randomTable() const { return m_random.get(); }
    void setRandomTable(std::unique_ptr<CRandomPointTable> table);
    // Why the last load or save failed, for the caller's message.
    const std::string& fileError() const { return m_fileerror; }
    virtual bool isView() const { return false; }

    // ---- pixel access (the first byte of a pixel)
    // Local x, y in frame rows (halved for a field image); 0 outside the buffer.
    int32_t getpixel(int32_t x, int32_t y) const;
    uint32_t getframepixel(int32_t x, int32_t y) const;
    // -1 without pixels or outside the image.
    int32_t getframepixelchecked(int32_t x, int32_t y) const;
    // Writes nothing outside the buffer.
    void setframepixel(int32_t x, int32_t y, uint8_t value);

    // ---- copies and views (rectangles in frame coordinates)
    bool copy(const CZZimage* source);
    bool copyconverted(const CZZimage* source);
    bool copyrect(const CZZimage* source, CRect rect);
    bool copyROI(const CZZimage* source, const CRect* rect);
    bool copyfromToROI(const CZZimage* source, CRect rect);
    // A view of the clipped rectangle; it must not outlive this buffer.
    std::unique_ptr<CZZchildimage> childROI(CRect rect);
    bool extractfrom(const CZZimage* source, int32_t selector);
    bool copyheaderfrom(const CZZimage* image);

    // ---- rows and fields
    void flipvertical();
    void swapfields();
    void split(CZZimage* first, CZZimage* second) const;
    void merge(const CZZimage* first, const CZZimage* second);

    // ---- rectangle normalisers
    void clipROI(CRect* rect) const;
    void cliplocalROI(CRect* rect) const;
    bool clipROIforfield(CRect* rect, int32_t selector) const;

    // ---- region statistics and point operations (one byte per pixel, width bytes a row)
    void statsROI(CRect rect, double* mean, uint8_t* min, uint8_t* max) const;
    void offsetROI(CRect rect, int32_t offset);
    void gainROI(CRect rect, double gain);
    void gainoffsetROI(CRect rect, double gain, double offset);
    void thresholdROI(CRect rect, int32_t level);
    void equalise(CRect rect);
    void negativeROI(CRect rect);
    // Rectangle in local x and frame rows.
    void removedust(CRect rect);
    // Through a 256-entry table: the point operations above are all of this kind.
    void applytable(CRect rect, const std::array<uint8_t, 256>& table);

    // ---- two images of equal width and height
    void subtract(const CZZimage* other, int32_t offset);
    void average(const CZZimage* other);
    void andimage(const CZZimage* other);

    // ---- conversions. Arrays are spans so that a short array is refused, not overrun.
    bool fromu16(std::span<const uint16_t> data, int32_t rowlength, double factor);
    bool fromdouble(std::span<const double> data, int32_t rowlength, double factor);
    // Pixels outside the accumulator's rows and columns are left out.
    bool accumulate(std::span<uint32_t> sums, int32_t accx, int32_t accy, int32_t accwidth,
                    std::span<uint32_t> counts) const;
    bool fromaccumulator(std::span<const int32_t> sums, int32_t accwidth, std::span<const uint32_t> counts);
    bool copyrgb32(std::span<const uint32_t> data, int32_t rowwidth, const ColourWeights& weights);
    // A grey image of three planes stacked (top, middle, bottom; height / 3 rows each)
    // becomes a colour image as wide, a third as high: red from the top plane, green from
    // the middle, blue from the bottom. False, unchanged, for any other image.
    bool planestorgb();
    // Demosaicks into a caller's buffer, which must hold (height - 1) * rowlength +
    // width * 3 bytes; false when it does not or the image is not Bayer.
    bool bayertorgb(uint8_t* rgb, int32_t rowlength, size_t rgbcapacity) const;
    // Into a new zero-filled buffer of width * 3 bytes a row; empty when not Bayer.
    std::vector<uint8_t> bayertorgb() const;
    void bayertogrey();

    // ---- histograms
    // Count i into out[i] for i < 256; 1 when all 256 were written, 0 without pixels
    // or with a histogram shorter than 256.
    int32_t histogram(CRect rect, std::span<int32_t> out) const;
    uint8_t modeROI(CRect rect) const;
    int32_t peakbrightness(int32_t n) const;
    int32_t levels(int32_t n, uint8_t* mode, uint8_t* dark, uint8_t* bright, int32_t divisor) const;
    int32_t autolevelsROI(CRect rect, uint8_t* mode, uint8_t* dark, uint8_t* bright, int32_t divisor) const;

    // ---- display
    // Each colour table built shows palette 0 of a grey image through contrast, the
    // caller's current setting.
    std::unique_ptr<BITMAPINFO> makebitmapinfo(const DisplayContrast& contrast);
    void updatebitmapinfo(const DisplayContrast& contrast);
    int32_t setpalette(int32_t index, const DisplayContrast& contrast);
    uint8_t setzeroblack(uint8_t flag, const DisplayContrast& contrast);
    void applylut(RGBQUAD* table, const DisplayContrast& contrast);
    void refreshlut(const DisplayContrast& contrast);
    // The bits and colours to draw; false without pixels.
    bool preparedraw(ImageDisplayBits* out, const DisplayContrast& contrast);
    // Decodes a packed DIB from the clipboard as a BMP file would be; *out = -1 when
    // its rows run top-down, else 0.
    bool pastedib(std::span<const uint8_t> dib, int32_t* out, const ColourWeights& weights);

    // ---- own file format and raw rows
    void makeheader(ImageFileHeader* header) const;
    // Geometry, field number, interlace, origin and colour mode from the header; a buffer
    // that cannot hold the new size is resized (false when that fails).
    bool applyheader(const ImageFileHeader* header);
    static bool writeheader(CArchiveStream* file, const ImageFileHeader* header);
    // Header in any of its three forms, normalised to the 36-byte form. Header bytes plus
    // pixel bytes; 0 for a short or impossible header.
    static int32_t readheader(CArchiveStream* file, ImageFileHeader* header);
    int32_t loadheader(CArchiveStream* file);
    bool readpixels(CArchiveStream* file);
    bool readfile(CArchiveStream* file);
    bool writepixels(CArchiveStream* file) const;
    bool writefile(CArchiveStream* file) const;
    bool readROI(CArchiveStream* file, int32_t x, int32_t y, int32_t w, int32_t h);
    bool writeROI(CArchiveStream* file, int32_t x, int32_t y, int32_t w, int32_t h) const;
    bool writefield(CArchiveStream* file, int32_t selector) const;
    bool readraw16(CArchiveStream* file);

    // ---- files by extension
    // Colour bitmaps and TIFF files into a grey image take their grey from weights.
    bool load(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
              const ColourWeights& weights);
    // A bitmap's colour table is the one shown, through contrast. A symbolic link at path:
    // the file it names is replaced, or with throughLinks false the link itself.
    bool save(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
              const DisplayContrast& contrast, bool throughLinks = true);

    // ---- BMP and TIFF
    bool loadbmp(CArchiveStream* file, const ColourWeights& weights);
    bool readdib(std::span<const uint8_t> dib, bool colourwanted, const ColourWeights& weights);
    bool savebmp(CArchiveStream* file, const DisplayContrast& contrast);
    bool loadtiff(CArchiveStream* file, const ColourWeights& weights);
    bool savetiff(CArchiveStream* file);

    // ---- neighbourhood filters (one byte per pixel, in place; Kernels_WindowFilters.cpp)
    void windowfilter(bool highpass, CZZimage* source, CRect rect, int32_t size);
    void customfilter(const int32_t weights[9], double factor, int32_t offset);
    void laplacian();
    void apexfilter(int32_t n, const int32_t* kernel, double factor, int32_t offset);
    void blur(float sigma);
    void binfrom(const CZZimage* source);
    void bin();

    // ---- rank and absolute-difference filters (Kernels_NonLinearFilters.cpp)
    void min3x3();
    void modifiedlaplacian();
    void summodifiedlaplacian(int32_t size);
    void lulul3();
    void luluu3();
    void mlulu();

    // ---- brightness and sharpness measures (one byte per pixel; Kernels_FocusMeasures.cpp)
    int32_t meanbrightness(int32_t n) const;
    double meanROI(CRect rect) const;
    double meanvalue() const;
    double laplacianfocus(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t d,
                          int32_t threshold) const;
    double laplacianfocusall(int32_t d, int32_t threshold) const;
    double secondderivfocus(CRect rect, int32_t d, int32_t threshold) const;
    double gradientfocus(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    // ---- sampling along measuring lines (Kernels_PixelOffsetList.cpp)
    void rebaseoffsets(const CPixelOffsetList* source, CPixelOffsetList* target) const;
    void sampleinto(const CPixelOffsetList* list, CdataVect* vector) const;
    void samplepointsinto(const CPixelOffsetList* list, CdataVect* vector) const;
    void setpixels(const CPixelOffsetList* list, uint8_t value);

    // ---- minima and region labelling (Kernels_Minima.cpp)
    int32_t find8regions(const CZZimage* source);
    void findminima(CPointSink* list, int32_t width, int32_t height, int32_t threshold, CZZimage* copy1,
                    CZZimage* copy2) const;
    void findminima8(CPointSink* list, int32_t threshold, int32_t tolerance, CZZimage* copy1,
                     CZZimage* copy2) const;
    int32_t walk2minima8(int32_t x, int32_t y, CZZimage* out) const;

    // ---- capillary finding and tracing (Kernels_CapillaryFind.cpp). The search settings come
    // as an argument, never from the program-wide ones, so images can be searched side by side.
    void capillarypreprocess(CRect rect, const CapillaryFindArgs& args);
    int32_t findcapillaries(uint32_t* areas, double* xs, double* ys, uint8_t* level, int32_t maxcount,
                            const CapillaryFindArgs& args);
    void tracecapillary(int32_t threshold, int32_t x, int32_t y, int32_t window);
    bool intermeans(uint8_t* level) const;
    void walkfill(uint8_t label, int32_t x, int32_t y);

    // ---- movement correction (Amc_Match.cpp). log may be null; rectangles are local.
    bool matchpyramid(CAmcState* state, std::ostream* log);
    double descentsearch(const CZZimage* image, int32_t count, const CRect* regions, int32_t* x, int32_t* y,
                         int32_t* flags, std::ostream* log) const;
    double regionscore(const CZZimage* image, int32_t count, const CRect* regions, int32_t x, int32_t y,
                       int32_t* flags, std::ostream* log) const;
    void searchbase(CAmcState* state, const CZZimage* eighth, int32_t* x, int32_t* y);
    void matchtobase(CAmcState* state, const CZZimage* image, int32_t* x, int32_t* y);
    void blockmatch(const CZZimage* base, double window, double range, int32_t resolution, int32_t step,
                    int32_t method);
    double ssdROI(const CZZimage* image, CRect rect, int32_t x, int32_t y, int32_t* count) const;
    void correlationmap(const CZZimage* a, const CZZimage* b);

    // ---- differences and mean profiles (ZZimage_profiles.cpp)
    // this = min((a - b)^2, 255) over the overlap of a and b at their origins; the mean
    // unclamped square over the overlap, 0 without one.
    double squareddifference(const CZZimage* a, const CZZimage* b);
    // this = min((this - other)^2, 255) when the sizes agree.
    void squareddifference(const CZZimage* other);
    // Rectangle in frame coordinates; selector 0 every row, 1 or 2 one field of a full frame.
    void columnprofile(CRect rect, CdataVect* vector, int32_t selector) const;
    void rowprofile(CRect rect, CdataVect* vector, int32_t selector) const;

protected:
    // Origins come from files and may be anything; sums of them saturate instead of wrapping.
    static int32_t saturate(int64_t v) {
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    }
    // Bytes from the first pixel that height rows at this stride reach.
    static size_t bytesFor(int32_t height, int32_t stride, int32_t rowbytes);
    void setSizeFields(int32_t width, int32_t height, int32_t stride, int32_t bpp);
    // Takes a decoded image's pixels and description: its buffer when this owns its
    // pixels, a copy into a view. False when a view cannot hold them.
    bool takeFrom(CZZimage& decoded);
    void takeTagFrom(const CZZimage* source) { m_tag[1] = source->m_tag[0]; }
    bool failFile(const std::string& why) const;
    // ownLayoutKept: an 8-bit DIB laid out as savebmp writes it keeps its bytes.
    bool readdibInto(std::span<const uint8_t> dib, bool colourwanted, int32_t* topdown,
                     const ColourWeights& weights, bool ownLayoutKept);

    std::unique_ptr<BITMAPINFO> m_bitmapinfo;
    char m_tag[4] = {'0', '0', 0, 0};
    int32_t m_fieldnumber = -1;
    int32_t m_interlace = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_originx = 0;
    int32_t m_originy = 0;
    uint8_t* m_pixels = nullptr;
    int32_t m_stride = 0;
    int32_t m_rowbytes = 0;
    int32_t m_palette = 0;
    uint8_t m_zeroblack = 1;
    std::unique_ptr<CRandomPointTable> m_random;
    int32_t m_colourmode = ZZ_GREY;
    int32_t m_bpp = 1;
    uint8_t m_lutapplied = 0;

    std::unique_ptr<uint8_t[]> m_buffer; // null for a view
    size_t m_capacity = 0;
    mutable std::string m_fileerror;
};
