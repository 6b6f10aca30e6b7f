#pragma once
// Reading the program's own files (settings, defaults, profiles, lists beside the
// program) without ever blocking: a named pipe or a device under such a name would
// otherwise hold the program in open() or read() for good.

#include <cstddef>
#include <limits>
#include <string>

// How an attempt to read a file ended, and why it failed.
struct FileReadResult {
    enum class Status { ok, missing, notRegular, tooLarge, failed };

    Status status = Status::ok;
    int error = 0;           // errno, for missing and failed
    unsigned type = 0;       // st_mode & S_IFMT, for notRegular
    std::size_t maxSize = 0; // the limit, for tooLarge

    bool ok() const { return status == Status::ok; }
    // For messages and the log ("not a regular file (a named pipe)"); empty when ok.
    std::string reason() const;
};

// Opens path read-only when it is a regular file, following links. The type is checked
// before the open, so no device is ever opened, and again on the descriptor, so a file
// swapped in between is refused too; O_NONBLOCK keeps even that from blocking. -1 when
// refused, with *result saying why.
int openRegularFile(const std::string& path, FileReadResult* result = nullptr);

// The whole file into bytes (replaced; empty unless ok). A file of more than maxSize bytes
// is not read (tooLarge).
FileReadResult readRegularFile(const std::string& path, std::string& bytes,
                               std::size_t maxSize = std::numeric_limits<std::size_t>::max());
// At most the first maxBytes of the file into bytes (replaced; empty unless ok): a longer
// file is read only that far.
FileReadResult readRegularFileHead(const std::string& path, std::string& bytes, std::size_t maxBytes);
