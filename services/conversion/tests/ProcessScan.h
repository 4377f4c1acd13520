// Looking for processes by their command line in /proc, for tests that check an engine's
// processes are gone.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A /proc file's text, or empty when its process ended meanwhile (a read then fails with
// ESRCH, which the standard streams turn into an exception).
inline std::string ReadProcFile(const std::filesystem::path& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// How many processes have `needle` in their command line.
inline int ProcessesNaming(const std::string& needle) {
    int found = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string cmdline = ReadProcFile(e.path() / "cmdline");
        found += !cmdline.empty() && cmdline.find(needle) != std::string::npos;
    }
    return found;
}

// Kills every process that has `needle` in its command line now (one started while they are
// killed is spared); answers how many.
inline int KillProcessesNaming(const std::string& needle) {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string cmdline = ReadProcFile(e.path() / "cmdline");
        if (!cmdline.empty() && cmdline.find(needle) != std::string::npos)
            pids.push_back(std::stoi(name));
    }
    int killed = 0;
    for (int pid : pids)
        killed += ::kill(pid, SIGKILL) == 0;
    return killed;
}

} // namespace testsupport
