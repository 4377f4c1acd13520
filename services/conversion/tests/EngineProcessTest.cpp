#include "services/conversion/EngineProcess.h"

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
    for (int attempt = 0; attempt < 50; ++attempt) {
        bool alive = false;
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            std::ifstream in(e.path() / "stat");
            std::string line;
            if (!std::getline(in, line))
                continue;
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
    call.args = {"-c", "sleep 30 & sleep 30"};
    call.timeLimit = 300ms;
    const auto before = std::chrono::steady_clock::now();
    const auto result = conversion::RunEngine(call);
    EXPECT_EQ(result.status, EngineStatus::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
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
        std::this_thread::sleep_for(200ms);
        stop = true;
    });
    EXPECT_EQ(conversion::RunEngine(call).status, EngineStatus::Stopped);
    stopper.join();

    // The launcher ends at once, its child would outlive it.
    call.stop = nullptr;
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
    call.program = "sh";
    // /proc/net/dev lists the interfaces of the caller's own network namespace.
    call.args = {"-c", "test \"$(grep -c : /proc/net/dev)\" -le 1"};
    const auto result = conversion::RunEngine(call);
    call.noNetwork = false;
    const auto open = conversion::RunEngine(call);
    if (open.status == EngineStatus::Ok)
        GTEST_SKIP() << "this machine has no network interfaces to hide";
    EXPECT_EQ(result.status, EngineStatus::Ok);
}

} // namespace
