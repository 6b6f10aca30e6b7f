// Files that would hold the program or take its memory where a Cytoscan recording or FCF
// planes are read: named pipes under the header's, the raw file's and the planes' names
// (in the open dialog's preview too), a header of gigabytes and a raw file no memory holds.
// Each is refused with its cause, without waiting and within a memory ceiling.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/framework/Ui.h"
#include "support/InContext.h"
#include "support/SpecialFiles.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/CytoscanDlgs.h"
#include "video/CytoscanHeader.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDoc.h"
#include "video/FcfPlanes.h"

namespace {

const char* const kRecordingHeader =
    "<?xml version=\"1.0\"?>\n<CYTOSCAN>\n<WIDTH>640</WIDTH>\n<HEIGHT>480</HEIGHT>\n</CYTOSCAN>\n";

class HostileFilesTest : public ZBasicDocFixture {};

TEST_F(HostileFilesTest, ANamedPipeAsTheHeaderIsRefusedWithoutWaiting) {
    const std::string fifo = dir.file("pipe.hdr");
    ASSERT_TRUE(makeFifo(fifo));
    // Chosen in the open dialog, which previews it first.
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    script.answerDialog<COpenCytoscanDlg>([](COpenCytoscanDlg&) {});
    script.openFileAnswers.push_back(fifo);
    bool read = true;
    std::optional<std::string> preview = std::string("untouched");
    EXPECT_TRUE(returnsWithoutWaitingOn(fifo, [&] {
        doc.OpenCytoscanFile();
        ASSERT_FALSE(script.openFileSpecs.empty());
        preview = script.openFileSpecs.back().preview(fifo);
        read = doc.ReadRawHeader(fifo);
    }));
    EXPECT_EQ(preview, std::nullopt);
    EXPECT_FALSE(read);
    EXPECT_EQ(script.lastMessage(),
              "The Cytoscan header " + fifo + " cannot be read: not a regular file (a named pipe).");
    EXPECT_TRUE(log.contains("pipe.hdr not read"));
    EXPECT_FALSE(doc.HasFrames());
    EXPECT_TRUE(doc.GetPathName().empty());
}

TEST_F(HostileFilesTest, AHeaderOfGigabytesIsRefusedWithinLittleMemory) {
    // Three gigabytes of hole after a header's start.
    const std::string big = dir.file("big.hdr");
    const std::string start = kRecordingHeader;
    ASSERT_TRUE(makeSparseFile(big, std::vector<uint8_t>(start.begin(), start.end()), 3LL << 30));
    EXPECT_TRUE(runsWithinMemory(64LL << 20, [&] {
        InContext<CDynaCapDoc> doc;
        const bool refused = doc.OnNewDocument() && !doc.ReadRawHeader(big) && !doc.HasFrames();
        // The preview reads its head only.
        const std::optional<std::string> preview = cytoscanHeaderPreview(big);
        return refused &&
               script.lastMessage() == "The file " + big +
                                           " is larger than 1 MB: no Cytoscan header is that large, it is "
                                           "not read." &&
               preview && preview->find("WIDTH=640") != std::string::npos;
    }));
    // Exactly the bound is still a header.
    const std::string most =
        dir.write("most.hdr", start + std::string(kMaxCytoscanHeaderBytes - start.size(), ' '));
    std::string why;
    EXPECT_TRUE(readCytoscanHeaderText(most, &why).has_value()) << why;
    dir.write("more.hdr", start + std::string(kMaxCytoscanHeaderBytes + 1 - start.size(), ' '));
    EXPECT_FALSE(readCytoscanHeaderText(dir.file("more.hdr"), &why).has_value());
}

TEST_F(HostileFilesTest, ANamedPipeAsTheRawFileIsRefusedWithoutWaiting) {
    const std::string hdr = dir.write("rec.hdr", kRecordingHeader);
    ASSERT_TRUE(makeFifo(dir.file("rec.raw")));
    InContext<CDynaCapDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(returnsWithoutWaitingOn(dir.file("rec.raw"), [&] { EXPECT_TRUE(doc.ReadRawHeader(hdr)); }));
    EXPECT_FALSE(doc.HasFrames());
    EXPECT_EQ(script.lastMessage(), "Could not read the Cytoscan raw file " + dir.file("rec") +
                                        ".raw: not a regular file (a named pipe).");
}

TEST_F(HostileFilesTest, ARawFileNoMemoryHoldsIsCalledTooLarge) {
    // 30000 frames of 640 x 480 from the file's size alone: 9 GB of pixels, 18 GB of file.
    const std::string hdr = dir.write("huge.hdr", kRecordingHeader);
    ASSERT_TRUE(makeSparseFile(dir.file("huge.raw"), {}, 640LL * 480 * 2 * 30000));
    EXPECT_TRUE(runsWithinMemory(256LL << 20, [&] {
        InContext<CDynaCapDoc> doc;
        const bool opened = doc.OnNewDocument() && doc.ReadRawHeader(hdr);
        const std::string shown = script.lastMessage();
        std::printf("%s\n", shown.c_str());
        std::fflush(stdout);
        return opened && !doc.HasFrames() &&
               shown.rfind(
                   "Could not read the Cytoscan raw file " + dir.file("huge") +
                       ".raw: it is too large: its 30000 frames of 640 x 480 pixels need 8789 MB of memory",
                   0) == 0;
    }));
}

TEST_F(HostileFilesTest, ANamedPipeAsTheFcfPlanesIsNotWaitedFor) {
    InContext<fcfdoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.m_image = patternImage(8, 4);
    ASSERT_TRUE(doc.AllocPlanes());
    for (double& v : doc.Planes().flux)
        v = 3.0;
    doc.Recompute();
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("f.zzfcf")));
    const std::string planes = rawPlanesPath(dir.file("f.zzfcf"));
    std::filesystem::remove(planes);
    ASSERT_TRUE(makeFifo(planes));
    bool opened = false;
    FcfPlanes read;
    EXPECT_TRUE(returnsWithoutWaitingOn(planes, [&] {
        InContext<fcfdoc> back;
        opened = back.OnOpenDocument(dir.file("f.zzfcf"));
        read = back.Planes();
        FcfPlanes direct;
        ASSERT_TRUE(direct.allocate(8, 4));
        EXPECT_FALSE(readRawPlanes(planes, direct, false));
    }));
    // The document opens with planes of zeros, as without a planes file.
    EXPECT_TRUE(opened);
    EXPECT_EQ(read.flux, std::vector<double>(32, 0.0));
    EXPECT_TRUE(log.contains("not a regular file (a named pipe)"));
}

} // namespace
