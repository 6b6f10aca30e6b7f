/*
 * Starts an outside program with posix_spawn, with its standard input from /dev/null and its
 * output going to the files the caller names, and then waits for it to end. Without a time limit
 * or a stop callback, `run` blocks in waitpid. Otherwise it polls, and on a timeout or a stop it
 * kills the child with SIGKILL and reaps it before returning. `findProgram` looks a bare name up
 * beside the program first, then in the absolute entries of PATH.
 */
#include "platform/process/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace process {

namespace {

bool isExecutableFile(const std::string& path) {
    // A folder with execute permission passes `access` but fails `S_ISREG`, so it is never taken
    // for a program.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // "/usr/bin" and "ls" give "/usr/bin/ls", and "/usr/bin/" gives the same without a doubled
    // slash.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Points fd at path (created and emptied), or at /dev/null for an empty path.
bool redirect(posix_spawn_file_actions_t& actions, int fd, const std::string& path) {
    const char* target = path.empty() ? "/dev/null" : path.c_str();
    const int flags = path.empty() ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
    return posix_spawn_file_actions_addopen(&actions, fd, target, flags, 0644) == 0;
}

} // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result;
    if (!isExecutableFile(program)) {
        result.error = program + " is not an executable file";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              redirect(actions, 1, options.standardOutput) && redirect(actions, 2, options.standardError);
    // File actions run in the child in the order they were added, so relative output paths are
    // opened before this chdir and stay relative to the caller's folder.
    if (ok && !options.workingFolder.empty())
        ok = posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str()) == 0;
    if (!ok) {
        posix_spawn_file_actions_destroy(&actions);
        result.error = "cannot prepare the start of " + program;
        return result;
    }
    std::vector<char*> argv;
    // The program's path is passed as argv[0]. The pointers stay valid because program and args
    // outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The actions are released whether or not the spawn worked, since the child has already used
    // them.
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        result.error = "cannot start " + program + ": " + std::strerror(err);
        return result;
    }
    result.started = true;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    // With neither a limit nor a stop callback, waitpid blocks, and the sleeping loop below never
    // turns.
    const bool polling = options.timeoutMs > 0 || options.stopRequested;
    int status = 0;
    // Kills and reaps the child so no zombie stays behind, then marks the reason through the
    // member pointer, e.g. &RunResult::timedOut. `exitCode` and `signal` keep their defaults.
    auto end = [&](bool RunResult::*why, const std::string& error) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.*why = true;
        result.error = error;
        return result;
    };
    for (auto pause = std::chrono::milliseconds(1);;) {
        const pid_t done = ::waitpid(pid, &status, polling ? WNOHANG : 0);
        if (done == pid) break;
        // An EINTR from the blocking wait just goes round the loop again.
        if (done < 0 && errno != EINTR) {
            result.error = std::string("waiting for ") + program + ": " + std::strerror(errno);
            return result;
        }
        if (options.stopRequested && options.stopRequested())
            return end(&RunResult::stopped, program + " was stopped");
        if (options.timeoutMs > 0 && Clock::now() >= deadline)
            return end(&RunResult::timedOut,
                       program + " did not end within " + std::to_string(options.timeoutMs) + " ms");
        std::this_thread::sleep_for(pause);
        // Sleeps 1, 2, 4, 8, 16, 32, then 50 ms each time, so a long run is asked about stopping
        // about twenty times a second.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        // posix_spawn reports a failed exec as exit status 127 of the child.
        if (result.exitCode != 0)
            result.error = program + " ended with status " + std::to_string(result.exitCode);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.error = program + " was ended by signal " + std::to_string(result.signal);
    }
    return result;
}

std::optional<std::string> findProgram(const std::string& name, const std::string& besideFolder) {
    // A name with a folder part is never looked up: only the program's own folder and PATH.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    if (!besideFolder.empty() && isExecutableFile(joined(besideFolder, name)))
        return joined(besideFolder, name);
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string folders = path;
    // The `<=` lets a trailing ':' yield one last empty entry. For "/bin:/usr/bin" (13 bytes),
    // "/bin" is checked, then "/usr/bin", then start becomes 14 and the loop ends.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // Relative entries such as "bin" are skipped as well, by the `folder[0] == '/'` test
        // below.
        const std::string folder = folders.substr(start, end - start);
        // An empty entry means the current folder, which is not searched on purpose.
        if (!folder.empty() && folder[0] == '/' && isExecutableFile(joined(folder, name)))
            return joined(folder, name);
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace process
