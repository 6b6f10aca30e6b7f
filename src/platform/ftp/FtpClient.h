#pragma once
// An FTP connection over libcurl: folder listings, the head of a file and whole files
// into a local folder. Every operation has a connect limit and a limit on how long the
// server may stay silent, so a device that stops answering cannot hold the program.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ftp/FtpListing.h"

struct FtpParams {
    std::string server;
    int port = 21;
    std::string user;
    std::string password; // kept in memory only, never logged
    long connectSeconds = 15;
    long silenceSeconds = 30; // a server silent this long fails the operation
    bool active = true;       // the device's server expects PORT
};

// Progress of a download: bytes so far and the whole (0 when unknown); false stops it.
using FtpProgress = std::function<bool(uint64_t done, uint64_t total)>;

class FtpConnection {
public:
    explicit FtpConnection(FtpParams params);
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // Logs on and lists the root; an error text when that fails.
    std::optional<std::string> connect();
    // The entries of a remote folder ("/" or "/a/b").
    std::optional<std::string> list(const std::string& folder, FtpListing* out);
    // Up to maxBytes of the start of a remote file, ASCII transfer.
    std::optional<std::string> head(const std::string& path, size_t maxBytes, std::string* out);
    // The remote file into local (a full local path): written to a temporary file beside it
    // and renamed only when complete, so a failed or stopped download leaves no half file.
    std::optional<std::string> download(const std::string& remote, const std::string& local, bool ascii,
                                        const FtpProgress& progress = {});
    // As download, but the whole file stays under downloadPartPath(local) until the caller
    // renames it (commitDownload) or drops it (dropDownload): files that belong together
    // take their real names only when all of them arrived. A failure leaves no part.
    std::optional<std::string> downloadPart(const std::string& remote, const std::string& local, bool ascii,
                                            const FtpProgress& progress = {});

    const FtpParams& params() const { return m_params; }

private:
    std::string url(const std::string& path, bool folder) const;
    struct Handle;
    FtpParams m_params;
    std::unique_ptr<Handle> m_handle;
};

// Where a download to local lies until it is whole: local + ".part".
std::string downloadPartPath(const std::string& local);
// The whole download of downloadPart takes the name local (replacing a file there); an
// error text, and the part removed, when it cannot.
std::optional<std::string> commitDownload(const std::string& local);
// The part of a download to local removed (nothing when there is none).
void dropDownload(const std::string& local);

// The local path for a remote file's name inside folder; none when the name is unsafe.
std::optional<std::string> localPathFor(const std::string& folder, const std::string& remotePath);
