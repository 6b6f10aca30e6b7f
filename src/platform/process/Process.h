#pragma once
// Running an outside program: started directly with its argument list (no command
// processor, so no text from settings or files can change what runs), waited for, and
// its exit status reported. The program's output goes to files the caller names.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace process {

struct RunOptions {
    std::string workingFolder;  // empty: the caller's
    std::string standardOutput; // file for the program's standard output; empty: discarded
    std::string standardError;  // the same for its standard error
    int timeoutMs = 60000;      // killed after this; 0: no limit
    // Asked again and again while the program runs (a few times a second at least, more
    // often at first); true ends it at once. A caller on the UI thread lets events through
    // here and asks its progress window whether Stop was pressed.
    std::function<bool()> stopRequested;
};

struct RunResult {
    bool started = false;  // the program could be started
    bool timedOut = false; // killed at the time limit
    bool stopped = false;  // killed because stopRequested said so
    int exitCode = -1;     // its exit status when it ended by itself
    int signal = 0;        // the signal that ended it, else 0
    std::string error;     // why it did not start or did not end well, for the log

    bool succeeded() const { return started && !timedOut && !stopped && signal == 0 && exitCode == 0; }
};

// Runs program (a path) with args (not including the program itself) and waits for it.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// An executable file named name: in besideFolder first (the program's own folder), then in
// the folders of PATH. nullopt when there is none.
std::optional<std::string> findProgram(const std::string& name, const std::string& besideFolder);

} // namespace process
