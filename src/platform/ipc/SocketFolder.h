#pragma once
// Where the window sockets live. A window class ("VANTREL", "VOLBhomepage")
// is a local socket of that name in a folder only this user may enter:
// $XDG_RUNTIME_DIR/vantrel, or /tmp/vantrel-<uid> without a runtime folder.
// Anybody who can reach the socket can make the program load or save files,
// so a folder that others could enter or that belongs to someone else is
// never used.

#include <string>
#include <string_view>

namespace ipc {

// Letters, digits, '_', '-' and '.', at most 64 characters, not "." or "..":
// the name becomes a file name in the socket folder.
bool isValidWindowClass(std::string_view windowClass);

// The socket folder's path for the current environment; nothing is checked or made.
std::string socketFolderPath();

enum class FolderState {
    Ready,   // a directory of this user, mode 0700
    Missing, // not there (and not made)
    Refused, // there but unsafe, or could not be made; logged
};

// Checks the folder (a symbolic link is refused too); with create, a missing
// folder is made with mode 0700 (its parent must exist).
FolderState checkSocketFolder(const std::string& folder, bool create);

struct SocketLocation {
    FolderState state = FolderState::Refused;
    std::string path; // the socket's path; set only when state is Ready
};

// The socket of a window class, after the folder check. An invalid class name
// or a path too long for a socket address gives Refused, with a log line.
SocketLocation locateSocket(std::string_view windowClass, bool createFolder);

} // namespace ipc
