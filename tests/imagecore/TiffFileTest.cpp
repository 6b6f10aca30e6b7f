// TIFF through libtiff: the tags of a written grey file, round trips, colour files,
// and files the reader must refuse (other depths and sample counts, damage).

#include <gtest/gtest.h>
#include <tiffio.h>

#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "imagecore/PixelClamp.h"
#include "imagecore/TiffTags.h"
#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// A TIFF made by libtiff itself: one strip per row, the given layout and samples; more
// tags may be set (or those set changed) before the rows are written.
std::vector<uint8_t> makeTiff(uint32_t w, uint32_t h, uint16_t samples, uint16_t bits, uint16_t planar,
                              uint16_t compression,
                              const std::function<uint8_t(uint32_t, uint32_t, uint16_t)>& v,
                              const std::function<void(TIFF*)>& tags = nullptr) {
    TempDir dir;
    const std::string path = dir.file("fixture.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    // EXPECT_NE only records a failed open. The early return then hands the caller an empty
    // vector, so the test fails on an empty stream instead of passing a null handle to libtiff.
    EXPECT_NE(t, nullptr);
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    // Three or more samples are labelled RGB and fewer are labelled min-is-black. The tags
    // callback runs later and may replace this, as the palette, YCbCr and CIELab fixtures do.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // One row per strip means each TIFFWriteScanline call below fills exactly one strip. The JPEG
    // fixture raises this to 16 rows in its callback.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    // Two- and four-sample layouts declare their last sample as unassociated alpha. This gives
    // libtiff a consistent grey-plus-alpha or RGBA description for the refused cases.
    if (samples == 2 || samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // The callback runs after every default field, so its values win. It also runs before the
    // first scanline, while the layout can still be changed.
    if (tags) tags(t);
    // v sets only the first byte of each sample, so a 16-bit sample keeps a zero second byte from
    // the vector's initialisation. With bits 16, sample s of pixel x starts at byte (x * samples +
    // s) * 2.
    const size_t bytesPerSample = bits / 8;
    if (planar == PLANARCONFIG_CONTIG) {
        // In the contiguous layout one scanline interleaves every sample of every pixel, so it is
        // w * samples * bytesPerSample bytes long.
        std::vector<uint8_t> line(w * samples * bytesPerSample);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x)
                for (uint16_t s = 0; s < samples; ++s)
                    line[(x * samples + s) * bytesPerSample] = v(x, y, s);
            TIFFWriteScanline(t, line.data(), y, 0);
        }
    } else {
        // In the separate layout one scanline holds a single sample across the row. The plane
        // index s goes to TIFFWriteScanline, and every row of plane 0 is written before plane 1
        // starts.
        std::vector<uint8_t> line(w * bytesPerSample);
        for (uint16_t s = 0; s < samples; ++s)
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x)
                    line[x * bytesPerSample] = v(x, y, s);
                TIFFWriteScanline(t, line.data(), y, s);
            }
    }
    // Closing writes out the directory, so the bytes are read back only after this call.
    TIFFClose(t);
    return dir.readBytes("fixture.tif").value_or(std::vector<uint8_t>{});
}

// The first directory's entries by tag: the value, or for ASCII the text.
struct Entry {
    // The raw field type code. readDirectory compares it with TIFF_SHORT and TIFF_ASCII to decide
    // how to read the value.
    uint16_t type = 0;
    uint32_t count = 0;
    // Holds an inline number, or for larger data the file offset stored in the entry.
    uint32_t value = 0;
    std::string text;
};

// Only the little-endian form is parsed: the first byte must be 'I' and the next word 42. The
// first directory's offset is in bytes 4 to 7, and each entry is 12 bytes: tag, type, count, then
// value or offset. Reads go through b.at, so a short buffer throws instead of reading past the
// end.
std::map<uint16_t, Entry> readDirectory(const std::vector<uint8_t>& b) {
    std::map<uint16_t, Entry> entries;
    auto u16 = [&](size_t o) { return uint16_t(b.at(o) | (b.at(o + 1) << 8)); };
    auto u32 = [&](size_t o) { return uint32_t(u16(o)) | (uint32_t(u16(o + 2)) << 16); };
    EXPECT_EQ(b.at(0), 'I');
    EXPECT_EQ(u16(2), 42);
    const size_t ifd = u32(4);
    const uint16_t n = u16(ifd);
    for (uint16_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * size_t(i);
        Entry entry;
        entry.type = u16(e + 2);
        entry.count = u32(e + 4);
        // A single SHORT sits in the low two bytes of the value field. Every other type reads all
        // four bytes, which for larger data is an offset.
        entry.value = entry.type == TIFF_SHORT && entry.count == 1 ? u16(e + 8) : u32(e + 8);
        if (entry.type == TIFF_ASCII) {
            // Text of four bytes or fewer, terminating NUL included, is stored inline. Longer text
            // lies at the offset in value. The copy drops the NUL, so a count of 12 yields 11
            // characters.
            const size_t at = entry.count <= 4 ? e + 8 : entry.value;
            entry.text.assign(b.begin() + long(at), b.begin() + long(at + entry.count - 1));
        }
        // Entries are keyed by tag, so a repeated tag would keep only its last entry.
        entries[u16(e)] = entry;
    }
    return entries;
}

// Every test in this fixture routes the program's user messages into scripted.messages. Members
// are built in declaration order, so scripted exists before ScopedUi installs it and outlives its
// removal.
class Tiff : public ::testing::Test {
protected:
    ScriptedUi scripted;
    ScopedUi installed{scripted};
};

TEST_F(Tiff, GreyFileCarriesItsTags) {
    CZZimage image;
    fillGrey(image, 5, 3, [](int x, int y) { return 40 * y + x; });
    CMemStream out;
    ASSERT_TRUE(image.savetiff(&out));
    const auto dir = readDirectory(out.bytes());
    // The expected values include the width 5 and height 3 given to fillGrey. Each tag's presence
    // is asserted before its value is read, because at() would throw on a missing tag.
    const std::map<uint16_t, uint32_t> numbers = {{277, 1}, {258, 8}, {262, 1}, {284, 1}, {256, 5}, {257, 3}};
    for (const auto& [tag, value] : numbers) {
        ASSERT_TRUE(dir.count(tag)) << "tag " << tag;
        EXPECT_EQ(dir.at(tag).value, value) << "tag " << tag;
    }
    EXPECT_EQ(dir.at(271).text, "Orvel");
    EXPECT_EQ(dir.at(305).text, "Vantrel");
    // Only the shape of this text is fixed, not a particular value: a capitalised three-letter
    // word, a day padded with a space, and a four-digit year.
    EXPECT_TRUE(std::regex_match(dir.at(272).text, std::regex("[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}")))
        << dir.at(272).text;
    // The shape is four-digit year, month, day, then a colon-separated time. The seconds field
    // allows values up to 69, so 60 also matches.
    EXPECT_TRUE(std::regex_match(
        dir.at(306).text, std::regex("[0-9]{4}:[01][0-9]:[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << dir.at(306).text;
    EXPECT_EQ(dir.at(259).value, uint32_t(COMPRESSION_NONE));

    // Rewinding makes loadtiff read the same stream from its first byte.
    out.rewind();
    CZZimage back;
    ASSERT_TRUE(back.loadtiff(&out, ColourWeights{}));
    EXPECT_EQ(rowsOf(back), rowsOf(image));
    EXPECT_EQ(back.fieldNumber(), 0);
    // A good file must produce no user messages at all.
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(Tiff, DateTimeText) {
    std::tm january{};
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 give 2025:01. Single-digit fields
    // are zero-padded to two digits.
    january.tm_year = 125;
    january.tm_mon = 0;
    january.tm_mday = 5;
    january.tm_hour = 7;
    january.tm_min = 8;
    january.tm_sec = 9;
    EXPECT_EQ(TiffDateTime(january), "2025:01:05 07:08:09");
    january.tm_mon = 11;
    january.tm_mday = 31;
    january.tm_hour = 23;
    EXPECT_EQ(TiffDateTime(january), "2025:12:31 23:08:09");
}

TEST_F(Tiff, RgbImageIsWrittenAsRgb) {
    CZZimage image;
    // Each row holds two pixels of three bytes each.
    makeImage(image, ZZ_RGB, {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}});
    CMemStream out;
    ASSERT_TRUE(image.savetiff(&out));
    const auto dir = readDirectory(out.bytes());
    EXPECT_EQ(dir.at(277).value, 3u);
    EXPECT_EQ(dir.at(262).value, uint32_t(PHOTOMETRIC_RGB));

    out.rewind();
    CZZimage colour(1, 1, -1, 0, ZZ_RGB);
    ASSERT_TRUE(colour.loadtiff(&out, ColourWeights{}));
    EXPECT_EQ(rowsOf(colour), rowsOf(image)); // blue, green, red again in memory

    out.rewind();
    CZZimage grey;
    ASSERT_TRUE(grey.loadtiff(&out, ColourWeights{}));
    EXPECT_EQ(grey.colourMode(), ZZ_GREY);
    // Red first: trunc(30 * 0.299) = 8, trunc(20 * 0.587 + 8) = 19, trunc(10 * 0.114 + 19) = 20.
    EXPECT_EQ(grey.row(0)[0], 20);
}

TEST_F(Tiff, SeparatePlanesAndCompression) {
    // The value puts sample, row and column in the hundreds, tens and ones digits. Sample 2, row
    // 1, column 0 gives 210.
    const auto value = [](uint32_t x, uint32_t y, uint16_t s) { return uint8_t(100 * s + 10 * y + x); };
    const std::vector<uint8_t> planes = makeTiff(3, 2, 3, 8, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, value);
    CMemStream in(planes);
    CZZimage colour(1, 1, -1, 0, ZZ_RGB);
    ASSERT_TRUE(colour.loadtiff(&in, ColourWeights{}));
    // In memory, row 1 stores each pixel as blue, green, red. Pixel 0 is blue 210 (sample 2),
    // green 110, red 10.
    EXPECT_EQ(rowsOf(colour)[1], (std::vector<uint8_t>{210, 110, 10, 211, 111, 11, 212, 112, 12}));
    CMemStream again(planes);
    CZZimage grey;
    ASSERT_TRUE(grey.loadtiff(&again, ColourWeights{}));
    // Pixel (0, 0): red 0, green 100, blue 200: trunc(100 * 0.587) = 58, trunc(200 * 0.114 + 58) = 80.
    EXPECT_EQ(grey.row(0)[0], 80);

    // Each scheme is written by libtiff and must decode to the exact pixels.
    for (uint16_t compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
        CMemStream packed(makeTiff(40, 30, 1, 8, PLANARCONFIG_CONTIG, compression,
                                   [](uint32_t x, uint32_t y, uint16_t) { return uint8_t(x * y); }));
        CZZimage image;
        ASSERT_TRUE(image.loadtiff(&packed, ColourWeights{})) << compression << ": " << image.fileError();
        // x * y wraps modulo 256 in both the fixture and the check: 39 * 29 = 1131, stored as 107.
        EXPECT_EQ(image.row(29)[39], uint8_t(39 * 29)) << compression;
    }
}

// name becomes the instance suffix, samples and bits shape the fixture, and cause is text that
// fileError must contain.
struct Refused {
    const char* name;
    uint16_t samples, bits;
    const char* cause;
};

class RefusedTiff : public Tiff, public ::testing::WithParamInterface<Refused> {};

// The reader shows no box of its own: the document's one message names the file and
// gives this cause.
TEST_P(RefusedTiff, IsAFailureWithTheCause) {
    const Refused c = GetParam();
    // Every case is 4 x 4, contiguous and uncompressed with all samples 200, so only the sample
    // count and depth differ.
    CMemStream in(makeTiff(4, 4, c.samples, c.bits, PLANARCONFIG_CONTIG, COMPRESSION_NONE,
                           [](uint32_t, uint32_t, uint16_t) { return uint8_t(200); }));
    CZZimage image;
    // The image holds pixels before the load, so the test can check that a refused file leaves
    // them untouched.
    makeImage(image, ZZ_GREY, {{1, 2}});
    EXPECT_FALSE(image.loadtiff(&in, ColourWeights{})) << c.name;
    EXPECT_EQ(rowsOf(image), (Rows{{1, 2}}));
    EXPECT_TRUE(scripted.messages.empty()) << c.name;
    EXPECT_NE(image.fileError().find("Not an 8 bit greylevel image"), std::string::npos) << image.fileError();
    EXPECT_NE(image.fileError().find(c.cause), std::string::npos) << image.fileError();
}

// The generator names each instance after its case, for example
// RefusedTiff.IsAFailureWithTheCause/grey_alpha.
INSTANTIATE_TEST_SUITE_P(Image, RefusedTiff,
                         ::testing::Values(Refused{"sixteen_bits", 1, 16, "1 sample of 16 bits"},
                                           Refused{"grey_alpha", 2, 8, "2 samples of 8 bits"},
                                           Refused{"rgba", 4, 8, "4 samples of 8 bits"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One-sample files of other tools: a min-is-white picture and palette pictures, written
// by libtiff, read by us and by libtiff's own RGBA decoding; the RGBA is turned grey
// with the program's weights (a grey colour is its own level).
struct ColourTable {
    // One colour-map entry per channel, each 16 bits wide as the TIFF colour map stores them.
    uint16_t red, green, blue;
};

std::vector<uint8_t> makeOneSampleTiff(uint32_t w, uint32_t h, uint16_t photometric,
                                       const std::function<ColourTable(uint32_t)>& table,
                                       const std::function<uint8_t(uint32_t, uint32_t)>& v) {
    // A single 8-bit contiguous sample. The callback replaces the photometric value makeTiff chose
    // and, for palettes only, adds the map.
    return makeTiff(
        w, h, 1, 8, PLANARCONFIG_CONTIG, COMPRESSION_NONE,
        [&](uint32_t x, uint32_t y, uint16_t) { return v(x, y); },
        [&](TIFF* t) {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
            // Non-palette cases pass a null table, and this return means it is never called.
            if (photometric != PHOTOMETRIC_PALETTE) return;
            // An 8-bit index needs 256 entries per channel.
            std::vector<uint16_t> red(256), green(256), blue(256);
            for (uint32_t i = 0; i < 256; ++i) {
                const ColourTable c = table(i);
                red[i] = c.red;
                green[i] = c.green;
                blue[i] = c.blue;
            }
            TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        });
}

// libtiff's RGBA decoding of the file, top row first: grey rows, or blue, green, red.
Rows libtiffDecode(const std::vector<uint8_t>& bytes, int32_t mode) {
    TempDir dir;
    // The bytes go to a temporary file because TIFFOpen takes a path.
    const std::string path = dir.write("decode.tif", bytes);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(t, nullptr);
    if (!t) return {};
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
    // ORIENTATION_TOPLEFT puts the top row first in raster, matching rowsOf. A return of 1 means
    // the whole image was decoded. The trailing 0 asks libtiff not to stop at the first error.
    EXPECT_EQ(TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(t);
    const ColourWeights weights;
    Rows rows(h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = raster[size_t(y) * w + x];
            const uint8_t r = uint8_t(TIFFGetR(p)), g = uint8_t(TIFFGetG(p)), b = uint8_t(TIFFGetB(p));
            if (mode == ZZ_RGB)
                rows[y].insert(rows[y].end(), {b, g, r});
            else
                rows[y].push_back(
                    r == g && g == b ? r : uint8_t(r * weights.red + g * weights.green + b * weights.blue));
        }
    return rows;
}

struct OtherToolCase {
    const char* name;
    uint16_t photometric;
    std::function<ColourTable(uint32_t)> table;
    int32_t mode;
};

TEST_F(Tiff, OneSamplePicturesReadAsLibtiffShowsThem) {
    // Widens an 8-bit level by 257: 255 gives 65535 and 1 gives 257.
    const auto wide = [](uint32_t v) { return uint16_t(v * 257); };
    const std::vector<OtherToolCase> cases = {
        {"min_is_black", PHOTOMETRIC_MINISBLACK, nullptr, ZZ_GREY},
        {"min_is_white", PHOTOMETRIC_MINISWHITE, nullptr, ZZ_GREY},
        {"min_is_white_into_colour", PHOTOMETRIC_MINISWHITE, nullptr, ZZ_RGB},
        {"palette_of_colours", PHOTOMETRIC_PALETTE,
         [&](uint32_t i) {
             return ColourTable{wide(i), wide(255 - i), wide((i * 7) % 256)};
         },
         ZZ_GREY},
        {"palette_of_colours_into_colour", PHOTOMETRIC_PALETTE,
         [&](uint32_t i) {
             return ColourTable{wide(i), wide(255 - i), wide((i * 7) % 256)};
         },
         ZZ_RGB},
        {"palette_uneven_sixteen_bit", PHOTOMETRIC_PALETTE,
         [](uint32_t i) {
             // Entries whose low bytes are not copies of their high bytes. For example, i = 1
             // gives red 380, green 65335, blue 131.
             return ColourTable{uint16_t(i * 250 + 130), uint16_t(65535 - i * 200), uint16_t(i * 131)};
         },
         ZZ_GREY},
        {"palette_grey_ramp", PHOTOMETRIC_PALETTE,
         [&](uint32_t i) {
             return ColourTable{wide(i), wide(i), wide(i)};
         },
         ZZ_GREY},
        {"palette_greys_reversed", PHOTOMETRIC_PALETTE,
         [&](uint32_t i) {
             return ColourTable{wide(255 - i), wide(255 - i), wide(255 - i)};
         },
         ZZ_GREY},
        {"palette_of_byte_entries", PHOTOMETRIC_PALETTE,
         [](uint32_t i) {
             // Every entry fits in one byte: i = 255 gives 255, 0, 127.
             return ColourTable{uint16_t(i), uint16_t(255 - i), uint16_t(i / 2)};
         },
         ZZ_GREY},
    };
    for (const OtherToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = makeOneSampleTiff(
            16, 16, c.photometric, c.table, [](uint32_t x, uint32_t y) { return uint8_t(16 * y + x); });
        CMemStream in(file);
        // The starting mode decides whether the picture is kept as colour or turned grey.
        CZZimage image(1, 1, -1, 0, c.mode);
        ASSERT_TRUE(image.loadtiff(&in, ColourWeights{})) << image.fileError();
        EXPECT_EQ(image.colourMode(), c.mode);
        // libtiff's own RGBA decoding of the same bytes is the reference.
        EXPECT_EQ(rowsOf(image), libtiffDecode(file, c.mode));
    }
    EXPECT_TRUE(scripted.messages.empty());
}

// JPEG-compressed colour as other tools write it (tiffcp -c jpeg): YCbCr, subsampled,
// strips of whole JPEG blocks. JPEG is lossy, so the reference is libtiff's own decode.
TEST_F(Tiff, JpegYCbCrPicturesReadAsLibtiffDecodesThem) {
    // Red is 6x, green 7y and blue 128 + 3(x - y). For 37 x 35 these stay within 0 to 255: red at
    // most 216, green at most 238, blue from 26 to 236.
    const auto value = [](uint32_t x, uint32_t y, uint16_t s) {
        return uint8_t(s == 0 ? 6 * x : s == 1 ? 7 * y : 128 + 3 * (int(x) - int(y)));
    };
    for (const std::pair<uint16_t, uint16_t> subsampling :
         {std::pair{2, 2}, std::pair{2, 1}, std::pair{1, 1}}) {
        const uint16_t across = subsampling.first, down = subsampling.second;
        SCOPED_TRACE(std::to_string(across) + " x " + std::to_string(down));
        // 37 x 35 is not a whole number of JPEG blocks, so partial blocks at the right and bottom
        // edges are exercised.
        const std::vector<uint8_t> file =
            makeTiff(37, 35, 3, 8, PLANARCONFIG_CONTIG, COMPRESSION_JPEG, value, [&](TIFF* t) {
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
                TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, across, down);
                TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // libtiff converts the RGB given
                TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
            });
        // These asserts confirm libtiff really wrote JPEG-compressed YCbCr. Without them, a plain
        // file would pass unnoticed.
        const auto dir = readDirectory(file);
        ASSERT_EQ(dir.at(TIFFTAG_COMPRESSION).value, uint32_t(COMPRESSION_JPEG));
        ASSERT_EQ(dir.at(TIFFTAG_PHOTOMETRIC).value, uint32_t(PHOTOMETRIC_YCBCR));
        const Rows want = libtiffDecode(file, ZZ_RGB);

        CMemStream in(file);
        CZZimage colour(1, 1, -1, 0, ZZ_RGB);
        ASSERT_TRUE(colour.loadtiff(&in, ColourWeights{})) << colour.fileError();
        EXPECT_EQ(rowsOf(colour), want);

        // A grey image takes the same colours through the weights, red first.
        CMemStream again(file);
        CZZimage grey;
        ASSERT_TRUE(grey.loadtiff(&again, ColourWeights{})) << grey.fileError();
        const ColourWeights w;
        Rows greyWant(want.size());
        for (size_t y = 0; y < want.size(); ++y)
            for (size_t x = 0; x + 2 < want[y].size(); x += 3) {
                // Three truncating steps, red first, each adding to the previous truncated result.
                // This is the same order worked through in the RGB test.
                uint8_t v = truncClamp(want[y][x + 2] * w.red);
                v = truncClamp(want[y][x + 1] * w.green + v);
                greyWant[y].push_back(truncClamp(want[y][x] * w.blue + v));
            }
        EXPECT_EQ(rowsOf(grey), greyWant);
    }
}

// Three samples that are not red, green and blue are refused with the cause, not shown
// as if they were.
TEST_F(Tiff, ColoursOtherThanRgbAreRefusedWithTheCause) {
    struct Case {
        const char* name;
        uint16_t photometric;
        const char* cause;
    };
    // Each case pairs a colour space with the text its refusal must contain.
    for (const Case& c : {Case{"ycbcr_uncompressed", PHOTOMETRIC_YCBCR, "YCbCr"},
                          Case{"cielab", PHOTOMETRIC_CIELAB, "CIE L*a*b*"}}) {
        SCOPED_TRACE(c.name);
        CMemStream in(makeTiff(
            8, 8, 3, 8, PLANARCONFIG_CONTIG, COMPRESSION_NONE,
            [](uint32_t x, uint32_t, uint16_t) { return uint8_t(x); },
            [&](TIFF* t) {
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
                // YCbCr needs a subsampling tag, and 1, 1 means every pixel carries all three
                // samples.
                if (c.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
            }));
        // Captures log output for this scope; the full error text must appear in it.
        LogCapture log;
        CZZimage image;
        makeImage(image, ZZ_GREY, {{1, 2}});
        EXPECT_FALSE(image.loadtiff(&in, ColourWeights{}));
        EXPECT_EQ(rowsOf(image), (Rows{{1, 2}}));
        EXPECT_NE(image.fileError().find(c.cause), std::string::npos) << image.fileError();
        EXPECT_TRUE(log.contains(image.fileError()));
    }
}

TEST_F(Tiff, DamagedFilesAreRefused) {
    LogCapture log;
    // A 64 x 64 file whose every row runs 0 to 63.
    const std::vector<uint8_t> good = makeTiff(64, 64, 1, 8, PLANARCONFIG_CONTIG, COMPRESSION_NONE,
                                               [](uint32_t x, uint32_t, uint16_t) { return uint8_t(x); });
    // The strips come first and the directory last: cutting keeps the directory only
    // when the cut is inside the pixels, so both halves are tried.
    for (const size_t keep : {size_t(0), size_t(7), good.size() / 2, good.size() - 20}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
        CMemStream in(cut);
        CZZimage image;
        makeImage(image, ZZ_GREY, {{3}});
        EXPECT_FALSE(image.loadtiff(&in, ColourWeights{})) << keep;
        EXPECT_EQ(rowsOf(image), (Rows{{3}})) << keep;
    }
    // Pixels cut out of the middle: the directory promises more than the file holds.
    std::vector<uint8_t> hole = good;
    // Removes 2048 bytes just after the header, so every strip offset in the directory points past
    // the moved data.
    hole.erase(hole.begin() + 8, hole.begin() + 8 + 2048);
    for (size_t i = 4; i < 8; ++i)
        hole[i] = 0; // directory offset now wrong
    CMemStream in(hole);
    CZZimage image;
    EXPECT_FALSE(image.loadtiff(&in, ColourWeights{}));
    // Either capitalisation is accepted in the logged text.
    EXPECT_TRUE(log.contains("TIFF") || log.contains("tiff"));
}

TEST_F(Tiff, BayerMosaicRoundTripsAsGreySamples) {
    CZZimage mosaic;
    fillGrey(mosaic, 6, 4, [](int x, int y) { return 7 * x + y; });
    mosaic.colourset(ZZ_BAYER);
    CMemStream out;
    ASSERT_TRUE(mosaic.savetiff(&out));
    EXPECT_EQ(readDirectory(out.bytes()).at(277).value, 1u);
    out.rewind();
    // Starting in ZZ_BAYER mode keeps the one-sample file as a mosaic instead of plain grey.
    CZZimage back(1, 1, -1, 0, ZZ_BAYER);
    ASSERT_TRUE(back.loadtiff(&out, ColourWeights{}));
    EXPECT_EQ(back.colourMode(), ZZ_BAYER);
    EXPECT_EQ(rowsOf(back), rowsOf(mosaic));
}

TEST_F(Tiff, EmptyImageIsNotWritten) {
    CZZimage empty;
    CMemStream out;
    EXPECT_FALSE(empty.savetiff(&out));
    // A refused save must write no bytes at all.
    EXPECT_TRUE(out.bytes().empty());
}

} // namespace
