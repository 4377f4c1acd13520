// A whole process run and timed for the benchmarks that race against another program: wall
// time from the clock around it, processor time and peak memory from wait4, and the peak of
// the whole process tree (engines included) sampled from /proc while it runs. Its output goes
// to /dev/null so that printing costs neither side anything.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench_child {

struct ProcessRun {
    bool ok = false; // started and exited with 0
    double seconds = 0;
    double cpuSeconds = 0; // user and system, all threads
    double peakMB = 0;     // wait4's: the largest single process, this one's size at spawn included
    double treePeakMB = 0; // the sum over every process below this one, at its highest
};

// Resident memory, in kB, of every process below this one: the child, what it started, and
// what was handed to this process as their subreaper when its parent ended first. Shared pages
// count once per process, so this is an upper bound of what the tree holds.
inline long TreeResidentKb() {
    const long pageKb = ::sysconf(_SC_PAGESIZE) / 1024;
    const pid_t self = ::getpid();
    long total = 0;
    std::vector<pid_t> todo{self};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        const std::string dir = "/proc/" + std::to_string(pid);
        if (pid != self) {
            long size = 0, resident = 0;
            if (std::ifstream(dir + "/statm") >> size >> resident)
                total += resident * pageKb;
        }
        if (DIR* tasks = ::opendir((dir + "/task").c_str())) {
            while (dirent* t = ::readdir(tasks)) {
                if (t->d_name[0] == '.')
                    continue;
                std::ifstream children(dir + "/task/" + t->d_name + "/children");
                for (pid_t child; children >> child;)
                    todo.push_back(child);
            }
            ::closedir(tasks);
        }
    }
    return total;
}

// args[0] is looked up on PATH.
inline ProcessRun Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Engines that leave their parent stay in the tree.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ProcessRun run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        std::atomic<bool> done{false};
        long peakKb = 0;
        std::thread sampler([&] {
            while (!done) {
                peakKb = std::max(peakKb, TreeResidentKb());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        int status = 0;
        struct rusage usage {};
        const pid_t waited = wait4(pid, &status, 0, &usage);
        done = true;
        sampler.join();
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        } // adopted engines that ended
        if (waited == pid) {
            run.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            run.peakMB = double(usage.ru_maxrss) / 1024;
            // wait4's figure starts from this process's own size: a spawned child shares its
            // parent's memory until it runs the program, and the kernel keeps that high-water
            // mark. Only a child too short for one sample falls back to it.
            run.treePeakMB = peakKb > 0 ? double(peakKb) / 1024 : run.peakMB;
            run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

} // namespace bench_child
