// Outside engine programs (the office engine, poppler's and djvulibre's tools) started from an
// argument vector, never a shell, in a process group of their own that is killed whole when
// the call is stopped or runs out of time, and without network access where the system
// allows a private network namespace.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace conversion {

// Crashed: a kept-alive engine died under the call; TooLarge: it ran out of its memory bound.
enum class EngineStatus { Ok, NotFound, Failed, TimedOut, Stopped, Crashed, TooLarge };

struct EngineCall {
    std::string program; // a name looked up on PATH, or a path
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env; // set over the inherited environment
    std::vector<std::string> unsetEnv;
    std::string workDir;
    std::chrono::milliseconds timeLimit{120000};
    const std::atomic<bool>* stop = nullptr;
    bool noNetwork = true;
    std::string stdoutFile; // the program's output goes here when set, else it is dropped
};

struct EngineResult {
    EngineStatus status = EngineStatus::Failed;
    int exitCode = -1;
    long processGroup = 0; // the group the call ran in (gone when the call returns)
};

// The program's full path, or empty when it is not installed.
std::string FindProgram(const std::string& name);

// Runs the call to its end; the whole process group is gone when this returns.
EngineResult RunEngine(const EngineCall& call);

} // namespace conversion
