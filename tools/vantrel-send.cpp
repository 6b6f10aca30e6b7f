// vantrel-send: sends one registered window message to a running program, for
// scripts and tests.
//
//   vantrel-send [--to CLASS] [--wait SECONDS | --no-wait] MESSAGE [PATH] [--lparam N]
//
// By default it waits for the program's answer: whether it did the message or
// refused it (a freeze-save outside its recording folder, an image it cannot
// read). Exit status: 0 done, 1 not delivered (nobody listening, the message
// could not be written, or the program dropped it), 2 bad arguments,
// 3 refused, 4 delivered but no answer within the wait. With --no-wait it
// leaves once the message is written: 0 then means delivered.

#include <cstdio>
#include <cstdlib>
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

constexpr int kDone = 0;
constexpr int kNotDelivered = 1;
constexpr int kBadArguments = 2;
constexpr int kRefused = 3;
constexpr int kNoAnswer = 4;

constexpr double kDefaultWaitSeconds = 10;
// A day: longer is a mistake in the script more likely than a wish.
constexpr double kLongestWaitSeconds = 86400;

const char kUsage[] =
    "usage: vantrel-send [--to CLASS] [--wait SECONDS | --no-wait] MESSAGE [PATH] [--lparam N]\n"
    "Sends a window message (for instance WM_AUTO_LOAD with an image path, or\n"
    "WM_FREEZE_SAVE) to the running program of window class CLASS (default VANTREL)\n"
    "and waits up to SECONDS (default 10) for the program to say whether it did it.\n"
    "A relative PATH is taken from the current folder; a bare file name for WM_FREEZE_SAVE\n"
    "names a file in the program's recording folder. N is passed on unchanged (default 0).\n"
    "Exit status: 0 done, 1 not delivered (nobody listening, or dropped by the program),\n"
    "2 bad arguments, 3 refused by the program (its reason on stderr), 4 delivered but\n"
    "no answer within the wait (the program may be waiting for its user to answer a box).\n"
    "--no-wait leaves as soon as the message is written: 0 then means delivered, not done.\n";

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

// Seconds, a decimal number above 0 and at most a day.
std::optional<double> parseSeconds(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(seconds > 0) || seconds > kLongestWaitSeconds)
        return std::nullopt;
    return seconds;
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
    std::optional<double> waitSeconds = kDefaultWaitSeconds;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            std::fputs(kUsage, stdout);
            return kDone;
        }
        if (!optionsEnded && arg == "--no-wait") {
            waitSeconds.reset();
            continue;
        }
        if (!optionsEnded && (arg == "--to" || arg == "--lparam" || arg == "--wait")) {
            if (i + 1 >= argc) return badArguments("missing value after", arg.c_str());
            const std::string value = argv[++i];
            if (arg == "--to") {
                if (!ipc::isValidWindowClass(value))
                    return badArguments("invalid window class", value.c_str());
                windowClass = value;
            } else if (arg == "--wait") {
                waitSeconds = parseSeconds(value);
                if (!waitSeconds)
                    return badArguments("the wait is not a number of seconds above 0, at most 86400",
                                        value.c_str());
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
        // A freeze-save's bare name names a file in the program's recording folder, not here.
        const bool bareName = *message == "WM_FREEZE_SAVE" && path->find('/') == std::string::npos;
        if (!bareName) *path = absolutePath(*path);
        if (!ipc::isValidPath(*path)) return badArguments("path too long or with a line end");
    }

    // The library reports unsafe folders and failures through the program log: here that is stderr.
    theLogFileName = "/dev/stderr";
    theLogEnabled = true;

    ipc::Message m;
    m.name = *message;
    m.path = path;
    m.lParam = lParam;
    ipc::Answer answer;
    if (waitSeconds) {
        answer = ipc::deliverAndWait(windowClass, m, int(*waitSeconds * 1000 + 0.5));
    } else {
        switch (ipc::deliverMessage(windowClass, m)) {
        case ipc::SendResult::Delivered:
            return kDone;
        case ipc::SendResult::NoListener:
            answer.kind = ipc::AnswerKind::NoListener;
            break;
        case ipc::SendResult::Failed:
            answer.kind = ipc::AnswerKind::Failed;
            break;
        }
    }
    const char* name = message->c_str();
    switch (answer.kind) {
    case ipc::AnswerKind::Done:
        return kDone;
    case ipc::AnswerKind::Refused:
        std::fprintf(stderr, "vantrel-send: %s refused: %s\n", name, answer.text.c_str());
        return kRefused;
    case ipc::AnswerKind::Dropped:
        std::fprintf(stderr, "vantrel-send: %s not delivered: %s dropped it: %s\n", name, windowClass.c_str(),
                     answer.text.c_str());
        return kNotDelivered;
    case ipc::AnswerKind::NoListener:
        std::fprintf(stderr, "vantrel-send: no program listens for window class %s\n", windowClass.c_str());
        return kNotDelivered;
    case ipc::AnswerKind::Failed:
        break;
    case ipc::AnswerKind::NoAnswer:
        std::fprintf(stderr,
                     "vantrel-send: %s delivered, but %s did not answer within %g s; the program may be "
                     "waiting for its user to answer a box\n",
                     name, windowClass.c_str(), *waitSeconds);
        return kNoAnswer;
    case ipc::AnswerKind::Closed:
        std::fprintf(stderr, "vantrel-send: %s delivered, but %s closed the connection without an answer\n",
                     name, windowClass.c_str());
        return kNoAnswer;
    }
    std::fprintf(stderr, "vantrel-send: %s not delivered to %s\n", name, windowClass.c_str());
    return kNotDelivered;
}
