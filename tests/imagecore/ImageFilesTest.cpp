// Loading and saving by extension: formats picked exactly, rectangles, and saves that
// never damage the file already there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Pixel (x, y) holds 10·y + x + 1, so row 1 reads 11..16 and row 2 reads 21..26; the
        // rectangle test below relies on (2, 1) being 13 and (4, 2) being 25.
        fillGrey(image, 6, 4, [](int x, int y) { return 10 * y + x + 1; });
    }
    TempDir dir;
    CZZimage image;
    ScriptedUi scripted;
    // ScopedUi is handed `scripted`, which is declared just above it, so `scripted` is already
    // constructed when it is installed and outlives it on teardown.
    ScopedUi installed{scripted};
};

// `saved` is whether save succeeds and creates the file; `loads` is whether that file can then be
// read back.
struct FormatCase {
    const char* name;
    bool saved;
    bool loads;
};

class SaveByExtension : public ImageFiles, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SaveByExtension, PicksTheFormatExactly) {
    const FormatCase c = GetParam();
    const std::string path = dir.file(c.name);
    // The zero rectangle is what these tests pass to save or load the whole image.
    EXPECT_EQ(image.save(path, 0, 0, 0, 0, DisplayContrast{}), c.saved) << c.name;
    EXPECT_EQ(dir.exists(c.name), c.saved) << c.name;
    // A refused save leaves nothing to read back.
    if (!c.saved) return;
    CZZimage back;
    EXPECT_EQ(back.load(path, 0, 0, 0, 0, ColourWeights{}), c.loads) << c.name;
    if (c.loads) {
        EXPECT_EQ(rowsOf(back), rowsOf(image)) << c.name;
    }
}

// Extensions match only in all-lower or all-upper case, so "Zzg" is refused; ".tiff" is written
// but cannot be loaded again.
INSTANTIATE_TEST_SUITE_P(Image, SaveByExtension,
                         ::testing::Values(FormatCase{"a.zzg", true, true}, FormatCase{"a.ZZG", true, true},
                                           FormatCase{"a.bmp", true, true}, FormatCase{"a.BMP", true, true},
                                           FormatCase{"a.tif", true, true}, FormatCase{"a.TIF", true, true},
                                           FormatCase{"a.tiff", true, false},
                                           FormatCase{"a.TIFF", true, false},
                                           FormatCase{"a.Zzg", false, false},
                                           FormatCase{"a.png", false, false},
                                           FormatCase{"noextension", false, false}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "a.zzg" becomes "a_zzg".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '.') ch = '_';
                             return n;
                         });

// The old fault: the target was emptied before the extension was looked at.
TEST_F(ImageFiles, UnknownExtensionLeavesAnExistingFileAlone) {
    // "Bmp" is mixed case and so not a known extension: save must refuse before it opens the
    // target.
    const std::string path = dir.write("keep.Bmp", std::string("precious bytes"));
    EXPECT_FALSE(image.save(path, 0, 0, 0, 0, DisplayContrast{}));
    EXPECT_EQ(dir.read("keep.Bmp"), "precious bytes");
    // fileError() holds the reason for the last failure.
    EXPECT_NE(image.fileError().find("unknown"), std::string::npos);
}

TEST_F(ImageFiles, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string path = dir.write("old.zzg", std::string("old"));
    CZZimage empty;
    // An image holding no pixels cannot be saved; the old content must survive.
    EXPECT_FALSE(empty.save(path, 0, 0, 0, 0, DisplayContrast{}));
    EXPECT_EQ(dir.read("old.zzg"), "old");

    CZZimage badBmp; // a rectangle that holds no pixels
    fillGrey(badBmp, 4, 4, [](int, int) { return 1; });
    const std::string bmp = dir.write("old.bmp", std::string("old"));
    // A rectangle at (100, 100) lies outside the 4x4 image, so nothing can be written.
    EXPECT_FALSE(badBmp.save(bmp, 100, 100, 5, 5, DisplayContrast{}));
    EXPECT_EQ(dir.read("old.bmp"), "old");
    // Only the two targets are left, with no temporary file beside them.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"old.bmp", "old.zzg"}));
}

TEST_F(ImageFiles, SaveReplacesAndKeepsTheFilesMode) {
    const std::string path = dir.write("x.zzg", std::string("old"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(image.save(path, 0, 0, 0, 0, DisplayContrast{}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The replacement keeps the permission bits the old file had.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The 24 bytes are the 6x4 pixels at one byte each; the other 36 are the rest of the file.
    EXPECT_EQ(dir.readBytes("x.zzg")->size(), 36u + 24);
    // No temporary file is left after a successful replace.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"x.zzg"});
}

TEST_F(ImageFiles, SaveThroughALinkReplacesTheFileItNames) {
    const std::string real = dir.write("real.zzg", std::string("old"));
    const std::string link = dir.file("link.zzg");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(image.save(link, 0, 0, 0, 0, DisplayContrast{}));
    // The link stays a link; the new content lands in the file it names.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(dir.readBytes("real.zzg")->size(), 36u + 24);
}

TEST_F(ImageFiles, ReadOnlyTargetIsNotReplaced) {
    // Root ignores permission bits, so the save could not be expected to fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    const std::string path = dir.write("ro.zzg", std::string("old"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(image.save(path, 0, 0, 0, 0, DisplayContrast{}));
    EXPECT_EQ(dir.read("ro.zzg"), "old");
}

TEST_F(ImageFiles, RectanglesInFrameCoordinates) {
    // With origin (100, 50), frame (102, 51) is column 2, row 1; a 3x2 rectangle covers columns
    // 2–4 of rows 1–2, the values 13–15 and 23–25.
    image.setOrigin(100, 50);
    const std::string zzg = dir.file("part.zzg");
    ASSERT_TRUE(image.save(zzg, 102, 51, 3, 2, DisplayContrast{}));
    CZZimage part;
    ASSERT_TRUE(part.load(zzg, 0, 0, 0, 0, ColourWeights{}));
    EXPECT_EQ(rowsOf(part), (Rows{{13, 14, 15}, {23, 24, 25}}));
    // The saved part keeps the whole image's origin, not the rectangle's corner.
    EXPECT_EQ(part.originX(), 100); // the whole image's origin

    // Pasted back into a cleared image at the same frame position.
    CZZimage target;
    fillGrey(target, 6, 4, [](int, int) { return 0; });
    target.setOrigin(100, 50);
    // Loading with a rectangle pastes the part at its frame position: (2, 1) gets 13, (4, 2) gets
    // 25, and (0, 0) keeps its 0.
    ASSERT_TRUE(target.load(zzg, 102, 51, 3, 2, ColourWeights{}));
    EXPECT_EQ(target.row(1)[2], 13);
    EXPECT_EQ(target.row(2)[4], 25);
    EXPECT_EQ(target.row(0)[0], 0);

    const std::string bmp = dir.file("part.bmp");
    ASSERT_TRUE(image.save(bmp, 102, 51, 3, 2, DisplayContrast{}));
    CZZimage bmpPart;
    ASSERT_TRUE(bmpPart.load(bmp, 0, 0, 0, 0, ColourWeights{}));
    EXPECT_EQ(rowsOf(bmpPart), (Rows{{13, 14, 15}, {23, 24, 25}}));
    EXPECT_FALSE(bmpPart.load(bmp, 0, 0, 2, 2, ColourWeights{})); // no rectangles from bitmaps

    const std::string tif = dir.file("part.tif");
    // A tif save ignores the rectangle, so the whole 6-pixel-wide image is written.
    ASSERT_TRUE(image.save(tif, 102, 51, 3, 2, DisplayContrast{})); // the whole image
    CZZimage whole;
    ASSERT_TRUE(whole.load(tif, 0, 0, 0, 0, ColourWeights{}));
    EXPECT_EQ(whole.width(), 6);
    // Loading a rectangle from a tif is refused, as it is for bitmaps.
    EXPECT_FALSE(whole.load(tif, 0, 0, 2, 2, ColourWeights{}));
}

TEST_F(ImageFiles, LoadFailuresSayWhy) {
    // LogCapture gathers the log so the message for the junk file can be checked.
    LogCapture log;
    CZZimage back;
    EXPECT_FALSE(back.load(dir.file("missing.zzg"), 0, 0, 0, 0, ColourWeights{}));
    EXPECT_NE(back.fileError().find("cannot open"), std::string::npos);
    // The content starts like a bitmap but is not one, so it fails while decoding rather than at
    // open.
    const std::string junk = dir.write("junk.bmp", std::string("BM not really a bitmap at all"));
    EXPECT_FALSE(back.load(junk, 0, 0, 0, 0, ColourWeights{}));
    EXPECT_TRUE(log.contains("could not load image " + junk));
    // An unknown extension is refused on load too.
    EXPECT_FALSE(back.load(dir.write("x.jpg", std::string("abc")), 0, 0, 0, 0, ColourWeights{}));
}

} // namespace
