/*
 * Runs real child processes and checks how they end: the status reported, and that no live process
 * is left behind. RunEngine is driven with short sh commands in place of an engine, and GroupGone
 * then looks through /proc for survivors of the process group it returned. The OfficeWorker test
 * needs an installed office engine and skips without one; its steps build on each other, since one
 * worker serves them all and the state left by a request is what the next one tests.
 */
#include "services/conversion/EngineProcess.h"
#include "services/conversion/OfficeRunner.h"
#include "services/conversion/tests/ProcessScan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using conversion::EngineStatus;

// No live member is left in the group (a killed member may stay a zombie a moment until
// whoever adopted it reaps it).
bool GroupGone(long group) {
    // Up to 50 scans 20 ms apart give a killed group about a second to vanish before the answer is
    // false.
    for (int attempt = 0; attempt < 50; ++attempt) {
        bool alive = false;
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            const std::string stat = testsupport::ReadProcFile(e.path() / "stat");
            const std::string line = stat.substr(0, stat.find('\n'));
            if (line.empty())
                continue;
            // The program name stands in parentheses and may itself hold spaces or ')', so fields
            // are counted from the last ')'. From "12 (a) b) S 1 12" the rest read is "S 1 12":
            // state, parent, group.
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            long ppid = 0, pgrp = 0;
            rest >> state >> ppid >> pgrp;
            if (pgrp == group && state != 'Z' && state != 'X')
                alive = true;
        }
        if (!alive)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A launcher that leaves a child behind: the time limit ends both.
TEST(EngineProcess, TimeLimitKillsTheWholeGroup) {
    conversion::EngineCall call;
    call.program = "sh";
    // One sleep runs in the background and one in the foreground, so killing the shell alone would
    // leave processes in the group. The 10 s bound below lies well between the 300 ms limit and
    // the 30 s sleeps.
    call.args = {"-c", "sleep 30 & sleep 30"};
    call.timeLimit = 300ms;
    const auto before = std::chrono::steady_clock::now();
    const auto result = conversion::RunEngine(call);
    EXPECT_EQ(result.status, EngineStatus::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    // Without a real group number the scan would prove nothing, so the test ends here.
    ASSERT_GT(result.processGroup, 0);
    EXPECT_TRUE(GroupGone(result.processGroup));
}

TEST(EngineProcess, StopKillsAndAChildLeftByAFinishedLauncherToo) {
    std::atomic<bool> stop{false};
    conversion::EngineCall call;
    call.program = "sh";
    call.args = {"-c", "sleep 30"};
    call.stop = &stop;
    std::thread stopper([&] {
        // The delay lets RunEngine get under way, so the flag is raised during the run rather than
        // before it.
        std::this_thread::sleep_for(200ms);
        stop = true;
    });
    EXPECT_EQ(conversion::RunEngine(call).status, EngineStatus::Stopped);
    // The thread refers to the local flag, so it must be joined before the flag goes out of scope.
    stopper.join();

    // The launcher ends at once, its child would outlive it.
    call.stop = nullptr;
    // The shell's own exit code 0 decides the status, yet the sleep it left in the background must
    // still be ended.
    call.args = {"-c", "sleep 30 & exit 0"};
    const auto result = conversion::RunEngine(call);
    EXPECT_EQ(result.status, EngineStatus::Ok);
    EXPECT_TRUE(GroupGone(result.processGroup));
}

TEST(EngineProcess, ExitCodesAndMissingPrograms) {
    conversion::EngineCall call;
    call.program = "sh";
    call.args = {"-c", "exit 3"};
    auto result = conversion::RunEngine(call);
    EXPECT_EQ(result.status, EngineStatus::Failed);
    EXPECT_EQ(result.exitCode, 3);
    call.program = "no-such-engine-here";
    EXPECT_EQ(conversion::RunEngine(call).status, EngineStatus::NotFound);
}

// No network: inside the engine's namespace only a loopback that is down exists.
TEST(EngineProcess, NoNetworkWhereTheSystemAllows) {
    conversion::EngineCall call;
    // Interface lines in that list hold a colon and its header lines don't, so grep counts
    // interfaces. Loopback alone gives 1 and the shell exits 0; loopback and one more give 2, and
    // the run fails.
    call.program = "sh";
    // /proc/net/dev lists the interfaces of the caller's own network namespace.
    call.args = {"-c", "test \"$(grep -c : /proc/net/dev)\" -le 1"};
    const auto result = conversion::RunEngine(call);
    // The same command with the host's network is the control. If it passes too, the host has at
    // most one interface, and the first result can't show that anything was hidden.
    call.noNetwork = false;
    const auto open = conversion::RunEngine(call);
    if (open.status == EngineStatus::Ok)
        GTEST_SKIP() << "this machine has no network interfaces to hide";
    EXPECT_EQ(result.status, EngineStatus::Ok);
}

} // namespace

#include "services/conversion/OfficeWorker.h"

namespace {

using testsupport::ProcessesNaming;

// A kept-alive instance converts one request after another; over its time it is ended with
// every process of its group, and the next request starts a fresh one.
TEST(OfficeWorker, ConvertsKeepsItsInstanceAndEndsItWholeOnTimeOut) {
    if (!conversion::OfficeWorker::Available() || conversion::FindProgram("soffice").empty())
        GTEST_SKIP() << "no office engine with its bridge";
    const auto dir =
        std::filesystem::temp_directory_path() / ("office-worker-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "small.txt") << "Small words\n";
    {
        // The inner scope closes the file, so all 60000 lines are on disk before the engine opens
        // it.
        std::ofstream big(dir / "big.txt");
        for (int i = 0; i < 60000; ++i)
            big << "Line " << i << " of a long text that takes the engine a while to lay out.\n";
    }
    {
        conversion::OfficeWorker worker((dir / "profile").string(), (dir / "client").string());
        EXPECT_EQ(worker.Convert((dir / "small.txt").string(), (dir / "a.pdf").string(),
                                 "writer_pdf_Export", "", "", 60s, nullptr),
                  EngineStatus::Ok);
        EXPECT_EQ(worker.Convert((dir / "small.txt").string(), (dir / "b.pdf").string(),
                                 "writer_pdf_Export", "", "", 60s, nullptr),
                  EngineStatus::Ok);
        EXPECT_GT(ProcessesNaming((dir / "profile").string()), 0) << "kept alive";
        // The long text makes sure that 300 ms runs out while the engine is still at work.
        EXPECT_EQ(worker.Convert((dir / "big.txt").string(), (dir / "c.pdf").string(),
                                 "writer_pdf_Export", "", "", 300ms, nullptr),
                  EngineStatus::TimedOut);
        // Waits at most 500 times 20 ms, about 10 s, and stops as soon as no process names the
        // profile.
        for (int i = 0; i < 500 && ProcessesNaming((dir / "profile").string()) > 0; ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(ProcessesNaming((dir / "profile").string()), 0);
        // A missing input must be reported as Failed, not as a time-out, and must not spoil the
        // worker for the good request after it.
        EXPECT_EQ(worker.Convert((dir / "missing.txt").string(), (dir / "d.pdf").string(),
                                 "writer_pdf_Export", "", "", 60s, nullptr),
                  EngineStatus::Failed);
        EXPECT_EQ(worker.Convert((dir / "small.txt").string(), (dir / "e.pdf").string(),
                                 "writer_pdf_Export", "", "", 60s, nullptr),
                  EngineStatus::Ok);
    }
    // The worker was destroyed at the brace above. Its processes must be gone before the folder
    // with their profile is removed.
    for (int i = 0; i < 500 && ProcessesNaming((dir / "profile").string()) > 0; ++i)
        std::this_thread::sleep_for(20ms); // a killed process takes a moment to go
    EXPECT_EQ(ProcessesNaming((dir / "profile").string()), 0) << "ended with its owner";
    std::filesystem::remove_all(dir);
}

} // namespace
