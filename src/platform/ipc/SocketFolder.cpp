/*
 * Turns a window class into a socket path that is returned only after the folder passes its
 * checks. locateSocket validates the name, builds the path from socketFolderPath and makes sure it
 * fits a local socket address. It then asks checkSocketFolder for the folder's state, which may
 * first create the folder. Every failure except a missing folder is logged.
 */
#include "platform/ipc/SocketFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base/Log.h"

namespace ipc {

namespace {

constexpr std::size_t kMaxClassLength = 64;

bool isClassChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

} // namespace

// isClassChar admits no '/', so a valid name stays inside the folder; "." and ".." would name the
// folder itself or its parent.
bool isValidWindowClass(std::string_view windowClass) {
    if (windowClass.empty() || windowClass.size() > kMaxClassLength) return false;
    if (windowClass == "." || windowClass == "..") return false;
    for (char c : windowClass)
        if (!isClassChar(c)) return false;
    return true;
}

std::string socketFolderPath() {
    // The XDG rules: a relative value is to be ignored.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        std::string folder = runtime;
        // Trailing slashes are dropped, so "/run/user/5/" gives "/run/user/5/vantrel".
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        return folder + "/vantrel";
    }
    return "/tmp/vantrel-" + std::to_string(::geteuid());
}

FolderState checkSocketFolder(const std::string& folder, bool create) {
    struct stat st {};
    // lstat examines a symbolic link itself, so a link fails S_ISDIR below instead of being
    // followed.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            LogPrintf("ipc: cannot examine the socket folder %s: %s\n", folder.c_str(), std::strerror(errno));
            return FolderState::Refused;
        }
        if (!create) return FolderState::Missing;
        // mkdir applies the umask, which can only take bits away from 0700.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            LogPrintf("ipc: cannot make the socket folder %s: %s\n", folder.c_str(), std::strerror(errno));
            return FolderState::Refused;
        }
        // Someone may have made it between the two calls: check what is there now.
        if (::lstat(folder.c_str(), &st) != 0) {
            LogPrintf("ipc: cannot examine the socket folder %s: %s\n", folder.c_str(), std::strerror(errno));
            return FolderState::Refused;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        LogPrintf("ipc: the socket folder %s is not a directory, not used\n", folder.c_str());
        return FolderState::Refused;
    }
    if (st.st_uid != ::geteuid()) {
        LogPrintf("ipc: the socket folder %s belongs to user %u, not to this user, not used\n",
                  folder.c_str(), unsigned(st.st_uid));
        return FolderState::Refused;
    }
    // The mask keeps the setuid, setgid and sticky bits, so 01700 is refused just as 0755 is.
    if ((st.st_mode & 07777) != 0700) {
        LogPrintf("ipc: the socket folder %s has mode %04o instead of 0700, not used\n", folder.c_str(),
                  unsigned(st.st_mode & 07777));
        return FolderState::Refused;
    }
    return FolderState::Ready;
}

SocketLocation locateSocket(std::string_view windowClass, bool createFolder) {
    SocketLocation where;
    if (!isValidWindowClass(windowClass)) {
        // %.*s is needed because a string_view need not end in NUL, and the cap of 80 characters
        // keeps a long bad name from filling the log.
        LogPrintf("ipc: invalid window class name \"%.*s\"\n",
                  int(std::min<std::size_t>(windowClass.size(), 80)), windowClass.data());
        return where;
    }
    const std::string folder = socketFolderPath();
    std::string path = folder + "/" + std::string(windowClass);
    // The comparison is >= so that the terminating NUL also fits in sun_path.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        LogPrintf("ipc: socket path %s is too long for a local socket\n", path.c_str());
        return where;
    }
    where.state = checkSocketFolder(folder, createFolder);
    if (where.state == FolderState::Ready) where.path = std::move(path);
    return where;
}

} // namespace ipc
