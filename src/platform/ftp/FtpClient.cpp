#include "platform/ftp/FtpClient.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/Log.h"

namespace fs = std::filesystem;

struct FtpConnection::Handle {
    CURL* curl = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string hostOf(const std::string& server) {
    std::string host = server;
    if (host.rfind("ftp://", 0) == 0) host.erase(0, 6);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

size_t appendToString(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

struct HeadSink {
    std::string* out;
    size_t max;
};

size_t appendHead(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<HeadSink*>(user);
    const size_t room = sink->max - sink->out->size();
    const size_t n = size * count;
    sink->out->append(data, std::min(room, n));
    // Enough read: stopping the transfer here is no failure of it.
    return sink->out->size() >= sink->max ? 0 : n;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

int reportProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    const auto* progress = static_cast<const FtpProgress*>(user);
    return (*progress)(uint64_t(done), uint64_t(total)) ? 0 : 1;
}

} // namespace

FtpConnection::FtpConnection(FtpParams params)
    : m_params(std::move(params)), m_handle(std::make_unique<Handle>()) {
    initCurlOnce();
    m_handle->curl = curl_easy_init();
}

FtpConnection::~FtpConnection() {
    if (m_handle->curl != nullptr) curl_easy_cleanup(m_handle->curl);
}

std::string FtpConnection::url(const std::string& path, bool folder) const {
    std::string u = "ftp://" + hostOf(m_params.server) + ":" + std::to_string(m_params.port);
    // Each component escaped: a blank or "#" in a name must not change the address.
    size_t i = 0;
    while (i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        if (slash > i) {
            char* escaped = curl_easy_escape(m_handle->curl, path.data() + i, int(slash - i));
            u += "/";
            u += escaped != nullptr ? escaped : "";
            curl_free(escaped);
        }
        i = slash + 1;
    }
    if (folder || u.back() != '/') u += folder ? "/" : "";
    if (!folder && path.empty()) u += "/";
    return u;
}

namespace {

// The options every operation shares.
void common(CURL* curl, const FtpParams& p, char* error) {
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, p.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, p.password.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, p.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, p.silenceSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, p.silenceSeconds);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, p.silenceSeconds * 1000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (p.active) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
}

// The user's text for a failed operation on what, and a log line; never the password.
std::string failure(CURLcode rc, const char* error, const std::string& what) {
    std::string text;
    switch (rc) {
    case CURLE_LOGIN_DENIED:
        text = "The FTP server refused the user name or password.";
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        text = "The FTP server has no " + what + ".";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        text = "The FTP server did not answer in time (" + what + ").";
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        text = "The transfer of " + what + " was stopped.";
        break;
    default:
        text =
            "FTP error with " + what + ": " + (error != nullptr && *error ? error : curl_easy_strerror(rc));
    }
    LogPrintf("ftp: %s (curl %d)\n", text.c_str(), int(rc));
    return text;
}

} // namespace

std::optional<std::string> FtpConnection::connect() {
    if (hostOf(m_params.server).empty()) return "Please enter a valid FTP URL";
    FtpListing root;
    return list("/", &root);
}

std::optional<std::string> FtpConnection::list(const std::string& folder, FtpListing* out) {
    CURL* curl = m_handle->curl;
    if (curl == nullptr) return "The FTP connection could not be made.";
    common(curl, m_params, m_handle->error);
    std::string text;
    curl_easy_setopt(curl, CURLOPT_URL, url(folder, true).c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) return failure(rc, m_handle->error, "the folder " + folder);
    FtpListing listing = parseFtpListing(text);
    for (const std::string& line : listing.refused)
        LogPrintf("ftp: listing of %s: entry refused, its name could leave the folder: %s\n", folder.c_str(),
                  line.c_str());
    if (out != nullptr) *out = std::move(listing);
    return std::nullopt;
}

std::optional<std::string> FtpConnection::head(const std::string& path, size_t maxBytes, std::string* out) {
    CURL* curl = m_handle->curl;
    if (curl == nullptr) return "The FTP connection could not be made.";
    common(curl, m_params, m_handle->error);
    std::string text;
    HeadSink sink{&text, maxBytes};
    curl_easy_setopt(curl, CURLOPT_URL, url(path, false).c_str());
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendHead);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && text.size() >= maxBytes))
        return failure(rc, m_handle->error, path);
    if (out != nullptr) *out = std::move(text);
    return std::nullopt;
}

std::optional<std::string> FtpConnection::download(const std::string& remote, const std::string& local,
                                                   bool ascii, const FtpProgress& progress) {
    if (std::optional<std::string> problem = downloadPart(remote, local, ascii, progress)) return problem;
    return commitDownload(local);
}

std::string downloadPartPath(const std::string& local) {
    return local + ".part";
}

std::optional<std::string> commitDownload(const std::string& local) {
    std::error_code ec;
    fs::rename(downloadPartPath(local), local, ec);
    if (ec) {
        dropDownload(local);
        LogPrintf("ftp: cannot rename the download to %s\n", local.c_str());
        return "Cannot write the file " + local + ".";
    }
    return std::nullopt;
}

void dropDownload(const std::string& local) {
    std::error_code ec;
    fs::remove(downloadPartPath(local), ec);
}

std::optional<std::string> FtpConnection::downloadPart(const std::string& remote, const std::string& local,
                                                       bool ascii, const FtpProgress& progress) {
    CURL* curl = m_handle->curl;
    if (curl == nullptr) return "The FTP connection could not be made.";
    const fs::path part(downloadPartPath(local));
    FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) {
        LogPrintf("ftp: cannot write %s\n", part.c_str());
        return "Cannot write the file " + part.string() + ".";
    }
    common(curl, m_params, m_handle->error);
    curl_easy_setopt(curl, CURLOPT_URL, url(remote, false).c_str());
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
    if (progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    }
    const CURLcode rc = curl_easy_perform(curl);
    const bool closed = std::fclose(f) == 0;
    if (rc != CURLE_OK || !closed) {
        dropDownload(local);
        return rc != CURLE_OK ? failure(rc, m_handle->error, remote) : "Cannot write the file " + local + ".";
    }
    return std::nullopt;
}

std::optional<std::string> localPathFor(const std::string& folder, const std::string& remotePath) {
    const size_t slash = remotePath.find_last_of('/');
    const std::string name = slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
    if (!safeFtpName(name)) {
        LogPrintf("ftp: the name %s could leave the folder; refused\n", name.c_str());
        return std::nullopt;
    }
    return (fs::path(folder) / name).string();
}
