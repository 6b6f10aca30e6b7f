// vantrel-send: sends one registered window message to a running program, for
// scripts and tests.
//
//   vantrel-send [--to CLASS] MESSAGE [PATH] [--lparam N]
//
// Exit status: 0 delivered, 1 nobody listening (or the message could not be
// written), 2 bad arguments. The messages carry no answer: a program that
// refuses one (a freeze-save outside its recording folder, an image it cannot
// read) says so in its own window and log, not here.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/ipc/Message.h"
#include "platform/ipc/Send.h"
#include "platform/ipc/SocketFolder.h"

namespace {

constexpr int kDelivered = 0;
constexpr int kNotDelivered = 1;
constexpr int kBadArguments = 2;

const char kUsage[] =
    "usage: vantrel-send [--to CLASS] MESSAGE [PATH] [--lparam N]\n"
    "Sends a window message (for instance WM_AUTO_LOAD with an image path, or\n"
    "WM_FREEZE_SAVE) to the running program of window class CLASS (default VANTREL).\n"
    "A relative PATH is taken from the current folder. N is passed on unchanged (default 0).\n"
    "Exit status: 0 delivered, 1 nobody listening, 2 bad arguments. Delivered is not done:\n"
    "the program tells its user, and its log, when it refuses a message.\n";

int badArguments(const char* why, const char* what = nullptr) {
    if (what)
        std::fprintf(stderr, "vantrel-send: %s: %s\n", why, what);
    else
        std::fprintf(stderr, "vantrel-send: %s\n", why);
    std::fputs(kUsage, stderr);
    return kBadArguments;
}

std::optional<intptr_t> parseLParam(const std::string& text) {
    // The wire form's own rules decide what a valid lParam is.
    const std::optional<ipc::Message> m = ipc::parseMessage("X\t" + text + "\n");
    if (!m) return std::nullopt;
    return m->lParam;
}

std::string absolutePath(const std::string& path) {
    if (path[0] == '/') return path;
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

} // namespace

int main(int argc, char** argv) {
    std::string windowClass = "VANTREL";
    intptr_t lParam = 0;
    std::optional<std::string> message, path;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            std::fputs(kUsage, stdout);
            return kDelivered;
        }
        if (!optionsEnded && (arg == "--to" || arg == "--lparam")) {
            if (i + 1 >= argc) return badArguments("missing value after", arg.c_str());
            const std::string value = argv[++i];
            if (arg == "--to") {
                if (!ipc::isValidWindowClass(value))
                    return badArguments("invalid window class", value.c_str());
                windowClass = value;
            } else {
                std::optional<intptr_t> n = parseLParam(value);
                if (!n) return badArguments("lParam is not a decimal integer", value.c_str());
                lParam = *n;
            }
            continue;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            return badArguments("unknown option", arg.c_str());
        if (!message)
            message = arg;
        else if (!path)
            path = arg;
        else
            return badArguments("too many arguments at", arg.c_str());
    }

    if (!message) return badArguments("no message given");
    if (!ipc::isValidMessageName(*message))
        return badArguments("invalid message name (letters, digits and _, at most 64)", message->c_str());
    if (path) {
        if (path->empty()) return badArguments("empty path");
        *path = absolutePath(*path);
        if (!ipc::isValidPath(*path)) return badArguments("path too long or with a line end");
    }

    // The library reports unsafe folders and failures through the program log: here that is stderr.
    theLogFileName = "/dev/stderr";
    theLogEnabled = true;

    ipc::Message m;
    m.name = *message;
    m.path = path;
    m.lParam = lParam;
    switch (ipc::deliverMessage(windowClass, m)) {
    case ipc::SendResult::Delivered:
        return kDelivered;
    case ipc::SendResult::NoListener:
        std::fprintf(stderr, "vantrel-send: no program listens for window class %s\n", windowClass.c_str());
        return kNotDelivered;
    case ipc::SendResult::Failed:
        break;
    }
    std::fprintf(stderr, "vantrel-send: %s not delivered to %s\n", message->c_str(), windowClass.c_str());
    return kNotDelivered;
}
