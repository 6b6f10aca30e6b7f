#pragma once
// Byte streams under the archive: a file or memory.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A byte stream the archive reads or writes. Files and memory implement it.
class CArchiveStream {
public:
    enum SeekFrom { begin, current, end }; // as CFile::begin, current, end

    virtual ~CArchiveStream() = default;
    virtual size_t read(void* buf, size_t n) = 0;      // bytes read, fewer only at the end
    virtual bool write(const void* buf, size_t n) = 0; // false on a write error
    virtual uint64_t remaining() const = 0;            // bytes left to read
    virtual bool flush() { return true; }
    // Moves the read/write position; false (position unchanged) when it would leave the stream.
    virtual bool seek(int64_t offset, SeekFrom from) {
        (void)offset;
        (void)from;
        return false;
    }
    virtual uint64_t position() const { return 0; }
};

// Bytes in memory (clipboard records, copies of documents). Reads and writes
// happen at one position, as in a file: writing past the end grows the bytes.
class CMemStream : public CArchiveStream {
public:
    CMemStream() = default;
    explicit CMemStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    size_t read(void* buf, size_t n) override;
    bool write(const void* buf, size_t n) override;
    uint64_t remaining() const override { return m_bytes.size() - m_pos; }
    bool seek(int64_t offset, SeekFrom from) override;
    uint64_t position() const override { return m_pos; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> takeBytes() {
        m_pos = 0;
        return std::move(m_bytes);
    }
    void rewind() { m_pos = 0; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// A binary file. open() refuses missing files, folders and anything that is
// not a regular file when reading; writing creates or truncates.
class CFileStream : public CArchiveStream {
public:
    enum Mode { modeRead, modeWrite };
    CFileStream() = default;
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;
    bool open(const std::string& path, Mode mode);
    void close();
    bool isOpen() const { return m_fp != nullptr; }
    size_t read(void* buf, size_t n) override;
    bool write(const void* buf, size_t n) override;
    uint64_t remaining() const override;
    bool flush() override; // fflush and fsync: a save is complete only once on disk
    bool seek(int64_t offset, SeekFrom from) override;
    uint64_t position() const override { return m_pos; }
    uint64_t size() const { return m_size; }
    FILE* handle() const { return m_fp; }

private:
    FILE* m_fp = nullptr;
    uint64_t m_size = 0; // file size (at open for reading; grows while writing)
    uint64_t m_pos = 0;
};
