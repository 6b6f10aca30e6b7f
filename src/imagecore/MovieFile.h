#pragma once
// The file under a movie: read, read-write or created, with 64-bit positions. It is an
// archive stream, so the image readers and writers work on it directly.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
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

    // Only a regular file: a named pipe or a device is refused without being waited for.
    bool open(const std::string& path, OpenMode mode);
    // Why the last open failed, for the user ("not a regular file (a named pipe)").
    const std::string& openFailure() const { return m_openFailure; }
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
    // Has the system start writing the file's bytes in [offset, offset + length) to the disc;
    // with wait, waits until they are there and lets the cache drop them. 0, or the errno
    // of a system that cannot.
    int writeOut(uint64_t offset, uint64_t length, bool wait);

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
    std::string m_openFailure;
};

// Keeps what a long recording writes from piling up in the system's cache until the system
// stalls every write of the process at once: each stretch written is handed to the disc
// straight away, and once more than a window of stretches is on its way the oldest is
// waited for. A system that cannot do it is asked once.
class CDiscWriteback {
public:
    // Writes [offset, offset + length) out (wait: and waits for it); 0 or an errno.
    using WriteOut = std::function<int(uint64_t offset, uint64_t length, bool wait)>;
    static constexpr uint64_t kStretch = uint64_t(2) << 20;
    static constexpr uint64_t kWindow = uint64_t(32) << 20;

    explicit CDiscWriteback(WriteOut writeOut, uint64_t stretch = kStretch, uint64_t window = kWindow);
    // Bytes [offset, offset + length) were just written.
    void written(uint64_t offset, uint64_t length);
    // The errno that stopped it; 0 while it works.
    int failure() const { return m_failure; }

private:
    struct Stretch {
        uint64_t offset = 0, length = 0;
    };
    void handOver();
    bool call(const Stretch& s, bool wait);

    WriteOut m_writeOut;
    uint64_t m_stretch, m_window;
    Stretch m_open;              // written, not handed over yet
    std::deque<Stretch> m_onWay; // handed over, not waited for
    uint64_t m_onWayBytes = 0;
    int m_failure = 0;
};
