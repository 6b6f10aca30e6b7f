/*
 * Runs FTP operations on one libcurl easy handle, driven through a multi handle that the
 * connection owns. list, head and the download calls each fill a Sink that says where the bytes go
 * and how many may come. They then call run, which checks the texts, sets the shared options,
 * performs the transfer while polling the caller's progress, and turns libcurl's code and the
 * Sink's cut reason into one message for the user. downloadPart writes into an FtpDownload's
 * temporary file and checks its length on disk before the caller may commit it.
 */
#include "platform/ftp/FtpClient.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

#include "platform/base/Log.h"

namespace fs = std::filesystem;

struct FtpConnection::Handle {
    CURL* curl = nullptr;
    // Operations run through a multi handle of their own, so the program is asked at short
    // intervals whether to go on, not once a second at best; it also keeps the log-on.
    CURLM* multi = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

// Where the bytes of one operation go, and why it was cut short when it was. Nothing
// thrown may leave a curl callback: a failure is kept here and the transfer ended.
struct FtpConnection::Sink {
    // Records which rule ended a transfer, since every such end reaches run only as a write error.
    enum class Cut { none, enough, tooMuch, noMemory, notWritten };
    std::string* text = nullptr;
    FileReplacement* file = nullptr;
    std::string filePath;     // where file goes, for the user
    uint64_t max = 0;         // 0: no limit
    bool enoughAtMax = false; // reaching max ends the transfer as a success (a file's head)
    bool ascii = false;       // ASCII transfer of a file
    // With max set, this never passes max, because write trims or refuses any chunk that would
    // cross it.
    uint64_t received = 0;
    int64_t announced = -1; // the size the server gave for the transfer; -1: none
    Cut cut = Cut::none;
    std::string writeError;

    // This is libcurl's write callback. Any return other than size*count makes libcurl end the
    // transfer with CURLE_WRITE_ERROR, and run then tells the causes apart through cut.
    static size_t write(char* data, size_t size, size_t count, void* user) noexcept {
        auto* sink = static_cast<Sink*>(user);
        size_t n = size * count;
        try {
            // With max 100 and 90 received, a 20-byte chunk is cut to 10 bytes for a head. For any
            // other operation it ends the transfer as too much.
            if (sink->max > 0 && n > sink->max - sink->received) {
                if (!sink->enoughAtMax) {
                    sink->cut = Cut::tooMuch;
                    return 0;
                }
                n = size_t(sink->max - sink->received);
            }
            if (sink->text != nullptr) {
                sink->text->append(data, n);
            } else if (sink->file != nullptr && !sink->file->write(data, n)) {
                sink->writeError = sink->file->error();
                sink->cut = Cut::notWritten;
                return 0;
            }
            sink->received += n;
        } catch (...) {
            sink->cut = Cut::noMemory;
            return 0;
        }
        // head returns before any transfer when maxBytes is 0, so max is positive here whenever
        // enoughAtMax is set.
        if (sink->enoughAtMax && sink->received >= sink->max) {
            // Enough read: ending the transfer here is no failure of it.
            sink->cut = Cut::enough;
            return 0;
        }
        // Reached only with the chunk taken whole; a trimmed chunk always reaches max and returns
        // above.
        return size * count;
    }
};

namespace {

// This is both the smallest gap between progress calls and the poll timeout while a progress
// callback is set.
constexpr int kAskEveryMilliseconds = 40;

void initCurlOnce() {
    static std::once_flag once;
    // std::call_once makes the process-wide init run once, even when connections are made on
    // several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string hostOf(const std::string& server) {
    std::string host = server;
    if (host.rfind("ftp://", 0) == 0) host.erase(0, 6);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

std::string sizeText(uint64_t bytes) {
    // 32 << 20 gives "32 MB", while 1500000 gives "1500000 bytes", because it is not a whole
    // number of MiB.
    return bytes >= (uint64_t(1) << 20) && bytes % (uint64_t(1) << 20) == 0
               ? std::to_string(bytes >> 20) + " MB"
               : std::to_string(bytes) + " bytes";
}

} // namespace

std::optional<std::string> ftpTextProblem(const std::string& what, const std::string& text) {
    // Bytes are read as unsigned, so UTF-8 bytes of 0x80 and above pass and only C0 controls and
    // DEL are refused.
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return "The FTP " + what +
                   " holds a control character (a line break, say). It is not sent: the server would "
                   "take what follows it as commands of their own.";
    return std::nullopt;
}

FtpConnection::FtpConnection(FtpParams params)
    : m_params(std::move(params)), m_handle(std::make_unique<Handle>()) {
    initCurlOnce();
    // Either init may return null; run checks both before any operation.
    m_handle->curl = curl_easy_init();
    m_handle->multi = curl_multi_init();
}

FtpConnection::~FtpConnection() {
    if (m_handle->curl != nullptr) curl_easy_cleanup(m_handle->curl);
    if (m_handle->multi != nullptr) curl_multi_cleanup(m_handle->multi);
}

std::string FtpConnection::url(const std::string& path, bool folder) const {
    std::string u = "ftp://" + hostOf(m_params.server) + ":" + std::to_string(m_params.port);
    // Each component escaped: a blank or "#" in a name must not change the address.
    size_t i = 0;
    while (i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        if (slash > i) {
            // A null from curl_easy_escape leaves that component empty after its slash.
            char* escaped = curl_easy_escape(m_handle->curl, path.data() + i, int(slash - i));
            u += "/";
            u += escaped != nullptr ? escaped : "";
            curl_free(escaped);
        }
        i = slash + 1;
    }
    // Only a folder gets a trailing slash, which makes libcurl list it rather than fetch it.
    if (folder || u.back() != '/') u += folder ? "/" : "";
    // An empty file path still ends in "/", giving the server root.
    if (!folder && path.empty()) u += "/";
    return u;
}

std::optional<std::string> ftpTextsProblem(const std::string& server, const std::string& user,
                                           const std::string& password, const std::string& path,
                                           const char** what) {
    // Checked in this order, so the first bad text found is the one named.
    const std::pair<const char*, const std::string*> texts[] = {
        {"server name", &server}, {"user name", &user}, {"password", &password}, {"path", &path}};
    for (const auto& [name, text] : texts)
        if (std::optional<std::string> problem = ftpTextProblem(name, *text)) {
            if (what != nullptr) *what = name;
            return problem;
        }
    return std::nullopt;
}

std::optional<std::string> FtpConnection::refused(const std::string& path) const {
    const char* what = nullptr;
    std::optional<std::string> problem =
        ftpTextsProblem(m_params.server, m_params.user, m_params.password, path, &what);
    // Never the text itself: it may be the password.
    if (problem) LogPrintf("ftp: the %s holds a control character; nothing sent\n", what);
    return problem;
}

namespace {

// The options every operation shares.
void common(CURL* curl, const FtpParams& p, char* error) {
    // curl_easy_reset drops the earlier operation's options but keeps the live connection, so the
    // log-on carries over.
    curl_easy_reset(curl);
    // Only ftp may be used, so the URL cannot switch the transfer to another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, p.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, p.password.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, p.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, p.silenceSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, p.lowSpeedBytes);
    // The same span serves as the silence limit and the trickle limit; libcurl then fails with
    // CURLE_OPERATION_TIMEDOUT, which run tells apart.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, p.silenceSeconds);
    // Limits how long an active-mode server may take to open its data connection back to us.
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, p.silenceSeconds * 1000L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a threaded program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // "-" lets libcurl choose the local address for PORT.
    if (p.active) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    // Cleared so that run never logs a note left by an earlier operation.
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
}

// Runs the transfer set up on curl, asking progress before it starts and then at short
// intervals, bytes or not. stopped when progress said no.
CURLcode perform(CURL* curl, CURLM* multi, const FtpProgress& progress, const uint64_t& received,
                 bool& stopped) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    // Taken out again however this ends: a transfer still running is ended with it.
    struct Attached {
        CURLM* multi;
        CURL* curl;
        // Runs on every return, including the abort below, so the handle is never left attached to
        // the multi handle.
        ~Attached() { curl_multi_remove_handle(multi, curl); }
    } attached{multi, curl};
    const auto ask = [&] {
        curl_off_t total = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        // libcurl reports -1 when the size is unknown; the callback gets 0 then.
        return progress(received, total > 0 ? uint64_t(total) : 0);
    };
    // A fast transfer wakes the poll for every packet; the caller (a window that pumps its
    // events) is asked only every few hundredths of a second.
    auto asked = std::chrono::steady_clock::time_point{};
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (progress && now - asked >= std::chrono::milliseconds(kAskEveryMilliseconds)) {
            asked = now;
            if (!ask()) {
                stopped = true;
                return CURLE_ABORTED_BY_CALLBACK;
            }
        }
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        // Failures of the multi interface are mapped onto easy codes, so run handles a single kind
        // of result.
        if (mc != CURLM_OK) return mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) {
                const CURLcode result = msg->data.result;
                // The whole shown once; a Stop this late stops nothing.
                if (progress && result == CURLE_OK) ask();
                return result;
            }
        // libcurl wakes sooner for its own time limits.
        curl_multi_poll(multi, nullptr, 0, progress ? kAskEveryMilliseconds : 1000, nullptr);
    }
}

} // namespace

std::optional<std::string> FtpConnection::run(const std::string& path, bool folder, Sink& sink,
                                              long deadlineSeconds, const FtpProgress& progress,
                                              const std::string& what) {
    // Texts with control characters stop the operation before any option is set or anything is
    // sent.
    if (std::optional<std::string> problem = refused(path)) return problem;
    CURL* curl = m_handle->curl;
    if (curl == nullptr || m_handle->multi == nullptr) return "The FTP connection could not be made.";
    common(curl, m_params, m_handle->error);
    // CURLOPT_TIMEOUT bounds the whole operation, connect included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, deadlineSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, url(path, folder).c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Sink::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // An ASCII transfer lets the server and libcurl convert line ends.
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, sink.ascii ? 1L : 0L);
    const auto start = std::chrono::steady_clock::now();
    bool stopped = false;
    // Passing sink.received by reference lets each progress call see the count so far.
    const CURLcode rc = perform(curl, m_handle->multi, progress, sink.received, stopped);
    curl_off_t announced = -1;
    // The size is read even after a failure, so downloadPart can compare against it.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
        sink.announced = announced;
    // A head cut at its limit ends with CURLE_WRITE_ERROR, yet counts as success.
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && sink.cut == Sink::Cut::enough)) return std::nullopt;
    // The elapsed time tells a hit deadline from a silence or trickle timeout below.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The cause this operation knows of itself first: libcurl's error text may be a note
    // from an earlier step of the same operation, so it only goes to the log.
    std::string text;
    if (stopped) {
        text = "The transfer of " + what + " was stopped.";
    } else if (sink.cut == Sink::Cut::tooMuch) {
        text = "The FTP server sent more than " + sizeText(sink.max) + " for " + what +
               ", more than is allowed for it; the transfer was ended.";
    } else if (sink.cut == Sink::Cut::noMemory) {
        text = "There is not enough memory for " + what + "; the transfer was ended.";
    } else if (sink.cut == Sink::Cut::notWritten) {
        text = "Cannot write the file " + sink.filePath + ": " + sink.writeError + ".";
    } else if (rc == CURLE_LOGIN_DENIED) {
        text = "The FTP server refused the user name or password.";
    } else if (rc == CURLE_REMOTE_FILE_NOT_FOUND) {
        text = "The FTP server has no " + what + ".";
    } else if (rc == CURLE_COULDNT_RESOLVE_HOST) {
        text = "The FTP server's name " + hostOf(m_params.server) + " is not known.";
    } else if (rc == CURLE_COULDNT_CONNECT) {
        text = "The FTP server " + hostOf(m_params.server) + " (port " + std::to_string(m_params.port) +
               ") cannot be reached.";
    } else if (rc == CURLE_OPERATION_TIMEDOUT && seconds + 0.5 >= double(deadlineSeconds)) {
        text = "The FTP server did not finish " + what + " within " + std::to_string(deadlineSeconds) + " s.";
    } else if (rc == CURLE_OPERATION_TIMEDOUT && sink.received > 0) {
        text = "The FTP server sent " + what + " too slowly (less than " +
               std::to_string(m_params.lowSpeedBytes) + " bytes a second for " +
               std::to_string(m_params.silenceSeconds) + " s); the transfer was ended.";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        text = "The FTP server did not answer in time (" + what + ").";
    } else if (sink.received > 0) {
        text = "The transfer of " + what + " was cut after " + std::to_string(sink.received) +
               " bytes: " + curl_easy_strerror(rc) + ".";
    } else {
        text = "FTP error with " + what + ": " + curl_easy_strerror(rc) + ".";
    }
    // Only the log gets libcurl's error buffer; the user gets text.
    LogPrintf("ftp: %s (curl %d after %.1f s, %llu bytes; its first note: %s)\n", text.c_str(), int(rc),
              seconds, (unsigned long long)sink.received, m_handle->error);
    return text;
}

std::optional<std::string> FtpConnection::connect(const FtpProgress& progress) {
    // A server text that is empty after stripping is refused before anything goes out.
    if (hostOf(m_params.server).empty()) return "Please enter a valid FTP URL";
    FtpListing root;
    // The root listing only proves the log-on; its entries are thrown away.
    return list("/", &root, progress);
}

std::optional<std::string> FtpConnection::list(const std::string& folder, FtpListing* out,
                                               const FtpProgress& progress) {
    std::string text;
    Sink sink;
    sink.text = &text;
    // Bounds a server that never stops sending a listing.
    sink.max = kMaxFtpListingBytes;
    if (std::optional<std::string> problem =
            run(folder, true, sink, m_params.stepSeconds, progress, "the folder " + folder))
        return problem;
    FtpListing listing;
    try {
        // Only a bad_alloc is caught here; any other exception from the parser goes on to the
        // caller.
        listing = parseFtpListing(text);
    } catch (const std::bad_alloc&) {
        LogPrintf("ftp: no memory for the listing of %s (%zu bytes)\n", folder.c_str(), text.size());
        return "There is not enough memory for the listing of the folder " + folder + ".";
    }
    // Entries whose names could reach outside the folder are only logged; the listing keeps the
    // rest.
    for (const std::string& line : listing.refused)
        LogPrintf("ftp: listing of %s: entry refused, its name could leave the folder: %s\n", folder.c_str(),
                  line.c_str());
    if (out != nullptr) *out = std::move(listing);
    return std::nullopt;
}

std::optional<std::string> FtpConnection::head(const std::string& path, size_t maxBytes, std::string* out,
                                               const FtpProgress& progress) {
    std::string text;
    Sink sink;
    sink.text = &text;
    sink.max = maxBytes;
    sink.enoughAtMax = true;
    sink.ascii = true;
    // Asking for 0 bytes gives an empty text and no transfer.
    if (maxBytes == 0) {
        if (out != nullptr) out->clear();
        return std::nullopt;
    }
    if (std::optional<std::string> problem = run(path, false, sink, m_params.stepSeconds, progress, path))
        return problem;
    if (out != nullptr) *out = std::move(text);
    return std::nullopt;
}

std::optional<std::string> FtpConnection::download(const std::string& remote, const std::string& local,
                                                   bool ascii, const FtpProgress& progress,
                                                   uint64_t maxBytes) {
    // When this returns without a commit, part is destroyed and its temporary removed.
    FtpDownload part(local);
    if (std::optional<std::string> problem = downloadPart(remote, part, ascii, progress, maxBytes))
        return problem;
    return part.commit();
}

// Committing replaces a link at the local path itself, not the file it names.
FtpDownload::FtpDownload(std::string local)
    : m_local(std::move(local)), m_file(m_local, FileReplacement::AtLink::replaceTheLink) {}

std::optional<std::string> FtpDownload::commit() {
    if (m_file.commit()) return std::nullopt;
    // The rename failed; the log and the returned text give the same error.
    LogPrintf("ftp: cannot rename the download to %s: %s\n", m_local.c_str(), m_file.error().c_str());
    return "Cannot write the file " + m_local + ": " + m_file.error() + ".";
}

std::optional<std::string> FtpConnection::downloadPart(const std::string& remote, FtpDownload& part,
                                                       bool ascii, const FtpProgress& progress,
                                                       uint64_t maxBytes,
                                                       std::optional<uint64_t> listedBytes) {
    // Any temporary of an earlier attempt with this part goes first, and its size reads 0 until
    // this download succeeds.
    part.drop();
    part.m_size = 0;
    if (std::optional<std::string> problem = refused(remote)) return problem;
    const auto failed = [&](const std::string& why) {
        LogPrintf("ftp: cannot write %s: %s\n", part.local().c_str(), why.c_str());
        part.drop();
        return "Cannot write the file " + part.local() + ": " + why + ".";
    };
    // A temporary that cannot be made stops the download before anything is sent.
    if (!part.m_file.create()) return failed(part.m_file.error());
    Sink sink;
    sink.file = &part.m_file;
    sink.filePath = part.local();
    sink.max = maxBytes;
    sink.ascii = ascii;
    std::optional<std::string> problem;
    try {
        problem = run(remote, false, sink, m_params.downloadSeconds, progress, remote);
    } catch (...) {
        part.drop();
        // The temporary is removed before the exception goes on, so none is left behind.
        throw;
    }
    if (problem) {
        part.drop();
        return problem;
    }
    // Whole on the disk, and as long as it should be, before it may take its name.
    if (!part.m_file.finish()) return failed(part.m_file.error());
    struct stat st {};
    // The size is read from the disk, not from the writes, and compared with what the callback
    // counted.
    if (::stat(part.tempPath().c_str(), &st) != 0) return failed(std::strerror(errno));
    part.m_size = uint64_t(st.st_size);
    // 1000 bytes received but 900 on disk fails the download and drops the temporary.
    if (part.m_size != sink.received)
        return failed(std::to_string(sink.received) + " bytes arrived, " + std::to_string(part.m_size) +
                      " reached the disk");
    // An ASCII transfer may change line ends, and so its length.
    std::optional<uint64_t> expected;
    const char* source = "announced";
    // The server's announced size wins over the listed one, and ASCII downloads are never
    // size-checked: an announced 1000 with 900 on disk is torn.
    if (!ascii && sink.announced >= 0) {
        expected = uint64_t(sink.announced);
    } else if (!ascii && listedBytes) {
        expected = listedBytes;
        source = "listed";
    }
    if (expected && *expected != part.m_size) {
        const std::string text = "The download of " + remote + " is torn: the FTP server " + source + " " +
                                 std::to_string(*expected) + " bytes, " + std::to_string(part.m_size) +
                                 " arrived.";
        LogPrintf("ftp: %s\n", text.c_str());
        part.drop();
        return text;
    }
    return std::nullopt;
}

std::optional<std::string> localPathFor(const std::string& folder, const std::string& remotePath) {
    // Only the last component is used: "/a/b.txt" gives "b.txt" inside folder.
    const size_t slash = remotePath.find_last_of('/');
    const std::string name = slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
    if (!safeFtpName(name)) {
        LogPrintf("ftp: the name %s could leave the folder; refused\n", name.c_str());
        return std::nullopt;
    }
    return (fs::path(folder) / name).string();
}
