#pragma once
// The file under a movie: read, read-write or created, with 64-bit positions. It is an
// archive stream, so the image readers and writers work on it directly.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/framework/Archive.h"

class CMovieFile : public CArchiveStream {
public:
    enum OpenMode {
        readOnly,
        readWrite,  // must exist
        createKeep, // created when missing, contents kept
        createTruncate,
    };
    CMovieFile() = default;
    ~CMovieFile() override;
    CMovieFile(const CMovieFile&) = delete;
    CMovieFile& operator=(const CMovieFile&) = delete;

    bool open(const std::string& path, OpenMode mode);
    // Flushes what was written; false when that failed.
    bool close();
    bool isOpen() const { return m_fp != nullptr; }
    const std::string& path() const { return m_path; }

    size_t read(void* buf, size_t n) override;
    bool write(const void* buf, size_t n) override;
    uint64_t remaining() const override;
    bool flush() override;
    bool seek(int64_t offset, SeekFrom from) override;
    uint64_t position() const override { return m_pos; }
    uint64_t length() const { return m_size; }
    // Cuts the file at size (a shorter movie written over a longer one).
    bool truncate(uint64_t size);
    bool readInt(int32_t* v);
    bool writeInt(int32_t v);
    // The errno of the last write, flush or close that failed; 0 when none did.
    int error() const { return m_error; }
    // The bytes the file holds on disc, whatever is still buffered; 0 when closed.
    uint64_t sizeOnDisc() const;
    // Drops what is buffered and not yet written, then cuts the file at size: after a
    // failed write the file ends on a boundary the caller knows.
    bool cutTo(uint64_t size);

private:
    enum LastOp { none, reading, writing };
    void switchTo(LastOp op);

    FILE* m_fp = nullptr;
    std::string m_path;
    uint64_t m_pos = 0;
    uint64_t m_size = 0;
    LastOp m_last = none;
    bool m_writable = false;
    int m_error = 0;
};
