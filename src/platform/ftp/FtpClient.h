#pragma once
// An FTP connection over libcurl: folder listings, the head of a file and whole files
// into a local folder. Every operation has a connect limit, a limit on how long the server
// may stay silent or trickle, and a deadline for the whole of it; what it receives is
// bounded in bytes, and it asks its caller every few hundredths of a second whether to go
// on, so a device that stops answering or never stops sending cannot hold the program.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/FileReplacement.h"
#include "platform/ftp/FtpListing.h"

struct FtpParams {
    std::string server;
    int port = 21;
    std::string user;
    std::string password; // kept in memory only, never logged
    long connectSeconds = 15;
    // A server silent this long fails the operation, and so does a transfer that brings
    // less than lowSpeedBytes a second over this long: a trickle is no answer either.
    long silenceSeconds = 30;
    long lowSpeedBytes = 1024;
    // The whole of a listing or a file's head, and of a download.
    long stepSeconds = 60;
    long downloadSeconds = 3600;
    bool active = true; // the device's server expects PORT
};

// A listing larger than this is no folder of a device: a hundred thousand entries fit
// many times over, a server that never stops sending is cut off here.
constexpr uint64_t kMaxFtpListingBytes = uint64_t(32) << 20;
constexpr uint64_t kUnboundedDownload = 0;

// Progress of an operation: bytes so far and the whole (0 when unknown); false stops it.
// Called before the operation starts and then at least every few hundredths of a second
// while it runs, whether or not bytes arrive.
using FtpProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Why a text for the server (what: "user name", "password", ...) cannot be sent: a control
// character would end the command it goes into and start another. None when it can.
std::optional<std::string> ftpTextProblem(const std::string& what, const std::string& text);
// The first of a connection's texts that holds a control character: why, and (in what)
// which text it is.
std::optional<std::string> ftpTextsProblem(const std::string& server, const std::string& user,
                                           const std::string& password, const std::string& path,
                                           const char** what = nullptr);

// One download on its way to a local file. It is written to a temporary file of its own
// beside that file, made exclusively under a name no other transfer takes (another download
// of the same file, in this program or another, writes its own), and takes the file's name
// only by commit(). One not committed is removed with the object; one a killed program
// left goes as FileReplacement's stale temporaries do.
class FtpDownload {
public:
    explicit FtpDownload(std::string local);
    FtpDownload(const FtpDownload&) = delete;
    FtpDownload& operator=(const FtpDownload&) = delete;

    const std::string& local() const { return m_local; }
    // Where the finished download lies until commit(); empty when none does.
    const std::string& tempPath() const { return m_file.tempPath(); }
    // Bytes of the finished download.
    uint64_t size() const { return m_size; }
    // The finished download takes the name local, replacing a file or a link there, never
    // the file a link names. An error text, and the download removed, when it cannot.
    std::optional<std::string> commit();
    // Removes the download; what lies under the name local stays as it was.
    void drop() { m_file.discard(); }

private:
    friend class FtpConnection;
    std::string m_local;
    FileReplacement m_file;
    uint64_t m_size = 0;
};

class FtpConnection {
public:
    explicit FtpConnection(FtpParams params);
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // Logs on and lists the root; an error text when that fails.
    std::optional<std::string> connect(const FtpProgress& progress = {});
    // The entries of a remote folder ("/" or "/a/b"), at most kMaxFtpListingBytes of them.
    std::optional<std::string> list(const std::string& folder, FtpListing* out,
                                    const FtpProgress& progress = {});
    // Up to maxBytes of the start of a remote file, ASCII transfer.
    std::optional<std::string> head(const std::string& path, size_t maxBytes, std::string* out,
                                    const FtpProgress& progress = {});
    // The remote file into local (a full local path): written to a temporary file beside it
    // and renamed only when complete, so a failed or stopped download leaves no half file.
    // A file of more than maxBytes (kUnboundedDownload: no limit) is not fetched.
    std::optional<std::string> download(const std::string& remote, const std::string& local, bool ascii,
                                        const FtpProgress& progress = {},
                                        uint64_t maxBytes = kUnboundedDownload);
    // As download, but the whole file stays in part's temporary until the caller commits
    // it or drops it: files that belong together take their real names only when all of
    // them arrived. A binary download is whole only when it holds the size the server
    // announced for it, or else the size listedBytes the folder's listing gave; a failure,
    // a torn file among them, leaves no temporary.
    std::optional<std::string> downloadPart(const std::string& remote, FtpDownload& part, bool ascii,
                                            const FtpProgress& progress = {},
                                            uint64_t maxBytes = kUnboundedDownload,
                                            std::optional<uint64_t> listedBytes = std::nullopt);

    const FtpParams& params() const { return m_params; }

private:
    struct Handle;
    struct Sink;
    std::string url(const std::string& path, bool folder) const;
    std::optional<std::string> refused(const std::string& path) const;
    std::optional<std::string> run(const std::string& path, bool folder, Sink& sink, long deadlineSeconds,
                                   const FtpProgress& progress, const std::string& what);
    FtpParams m_params;
    std::unique_ptr<Handle> m_handle;
};

// The local path for a remote file's name inside folder; none when the name is unsafe.
std::optional<std::string> localPathFor(const std::string& folder, const std::string& remotePath);
