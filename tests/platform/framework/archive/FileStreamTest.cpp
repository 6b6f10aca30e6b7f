// Archives over files: open rules, flushing, seeking back (old chart files).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ArchiveTestClasses.h"
#include "support/SpecialFiles.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory, named by process id and test name, emptied before and removed
// after, so files from another run or test cannot change the result.
class ArchiveFileStream : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vantrel_archive_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(ArchiveFileStream, MissingFileOrFolderDoesNotOpen) {
    CFileStream f;
    EXPECT_FALSE(f.open((dir / "missing.zz1").string(), CFileStream::modeRead));
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(f.open(dir.string(), CFileStream::modeRead));
    EXPECT_FALSE(f.isOpen());
    // Opening for writing does not create missing parent folders.
    EXPECT_FALSE(f.open((dir / "no" / "such" / "dir.zz1").string(), CFileStream::modeWrite));
}

// A named pipe or a device under a document's name is refused at once, for reading and
// for writing, instead of holding the program in open().
TEST_F(ArchiveFileStream, APipeOrADeviceIsRefusedWithoutWaiting) {
    const std::string fifo = (dir / "image.bmp").string();
    ASSERT_TRUE(makeFifo(fifo));
    for (const CFileStream::Mode mode : {CFileStream::modeRead, CFileStream::modeWrite}) {
        CFileStream f;
        // The mode is printed with any failure so the two passes of the loop can be told apart.
        EXPECT_TRUE(returnsWithoutWaitingOn(fifo, [&] { EXPECT_FALSE(f.open(fifo, mode)); })) << int(mode);
        EXPECT_FALSE(f.isOpen());
    }
    CFileStream device;
    // A character device is refused for reading too.
    EXPECT_FALSE(device.open("/dev/zero", CFileStream::modeRead));
}

TEST_F(ArchiveFileStream, WriteFlushReadBack) {
    const std::string path = (dir / "doc.zz1").string();
    {
        CFileStream f;
        ASSERT_TRUE(f.open(path, CFileStream::modeWrite));
        CArchive ar(f, CArchive::store);
        TArcItem item(42);
        ar << uint32_t(0x5A5A) << std::string("caf\xC3\xA9") << &item;
        ar.Close(); // flushed to disk
        // 4 bytes for the u32, 5 for the string (a length byte 04 and four characters, as the hex
        // below shows), and 18 for the object record.
        EXPECT_EQ(fs::file_size(path), 4u + 5u + 18u);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(hexOf(std::vector<uint8_t>(onDisk.begin(), onDisk.begin() + 9)), "5A 5A 00 00 04 63 61 66 E9");

    CFileStream f;
    ASSERT_TRUE(f.open(path, CFileStream::modeRead));
    // Nothing is read yet, so all 4 + 5 + 18 = 27 bytes remain.
    EXPECT_EQ(f.remaining(), 27u);
    CArchive ar(f, CArchive::load);
    uint32_t magic;
    std::string s;
    ar >> magic >> s;
    // Only the object's 18 bytes are left.
    EXPECT_EQ(ar.remaining(), 18u);
    std::unique_ptr<CObject> obj(ar.ReadObject(RUNTIME_CLASS(TArcItem)));
    EXPECT_EQ(static_cast<TArcItem*>(obj.get())->value, 42);
    EXPECT_EQ(ar.remaining(), 0u);
    uint8_t extra;
    // Reading past the end throws CArchiveException.
    EXPECT_THROW(ar >> extra, CArchiveException);
}

TEST_F(ArchiveFileStream, SeekBackAfterReadingAHeader) {
    // An old chart file starts with its trace array, not with the magic number:
    // read a u32, find it is not 0x5A5A, move back 4 bytes and start again.
    const std::string path = (dir / "old.zz1").string();
    {
        CFileStream f;
        ASSERT_TRUE(f.open(path, CFileStream::modeWrite));
        CArchive ar(f, CArchive::store);
        CObArray none;
        none.Serialize(ar);
        ar << int32_t(1) << 2.5;
        ar.Close();
    }
    CFileStream f;
    ASSERT_TRUE(f.open(path, CFileStream::modeRead));
    CArchive ar(f, CArchive::load);
    uint32_t magic;
    // The file begins with the empty array's count 00 00 and the first two bytes of the int32 1,
    // 01 00, so this reads 0x00010000.
    ar >> magic;
    EXPECT_NE(magic, 0x5A5Au);
    // The archive is flushed before its stream is moved back 4 bytes to the start, and the array
    // is then read again from byte 0.
    ar.Flush();
    ASSERT_TRUE(ar.GetFile()->seek(-4, CArchiveStream::current));
    CObArray traces;
    traces.Serialize(ar);
    int32_t version;
    double velocity;
    ar >> version >> velocity;
    EXPECT_EQ(version, 1);
    EXPECT_EQ(velocity, 2.5);
    // Seeking past the end or before the start fails.
    EXPECT_FALSE(ar.GetFile()->seek(1, CArchiveStream::end));
    EXPECT_FALSE(ar.GetFile()->seek(-1, CArchiveStream::begin));
}

TEST_F(ArchiveFileStream, MemoryStreamSeeksAndOverwrites) {
    CMemStream m;
    {
        CArchive ar(m, CArchive::store);
        ar << uint32_t(1) << uint32_t(2);
    }
    // Checked after the archive's scope ended: the stream stands after the eight bytes written.
    EXPECT_EQ(m.position(), 8u);
    ASSERT_TRUE(m.seek(0, CArchiveStream::begin));
    {
        CArchive ar(m, CArchive::store);
        // After the seek to 0, a new store overwrites the first four bytes in place and the size
        // stays 8.
        ar << uint32_t(7);
    }
    EXPECT_EQ(hexOf(m.bytes()), "07 00 00 00 02 00 00 00");
    m.rewind();
    CArchive ar(m, CArchive::load);
    uint32_t a, b;
    ar >> a >> b;
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 2u);
    // 9 is past the 8-byte end and fails; -8 from the end reaches 0, leaving 8 bytes.
    EXPECT_FALSE(m.seek(9, CArchiveStream::begin));
    EXPECT_TRUE(m.seek(-8, CArchiveStream::end));
    EXPECT_EQ(m.remaining(), 8u);
}
