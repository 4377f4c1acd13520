// The kept-alive engine instances under a batch: killed in the middle of it, and what each
// leaves behind when it ends.
#include "services/conversion/OfficeRunner.h"
#include "services/conversion/OfficeWorker.h"
#include "services/conversion/tests/ProcessScan.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using conversion::EngineStatus;
using namespace std::chrono_literals;

// Each test passes a name of its own: a second Scratch with the same name in this process would
// wipe the folder of the first.
struct Scratch {
    fs::path path;
    explicit Scratch(const std::string& name) {
        path = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Both parts are needed: the office program itself and the worker that drives its kept-alive
// instances.
bool HaveEngine() {
    return conversion::OfficeWorker::Available() && !conversion::FindOfficeProgram().empty();
}

// Every instance killed as soon as the first document is done: the others, in progress or
// waiting, still convert, on instances started afresh.
TEST(OfficeRunner, InstancesKilledMidBatchAreStartedAgainAndTheRestConverts) {
    if (!HaveEngine())
        GTEST_SKIP() << "no office engine with its bridge";
    Scratch dir("office-runner-killed");
    conversion::OfficeBatch batch;
    for (int i = 0; i < 8; ++i) {
        const fs::path file = dir.path / ("doc" + std::to_string(i) + ".txt");
        std::ofstream out(file);
        for (int line = 0; line < 400; ++line)
            out << "Document " << i << ", line " << line << " of some length.\n";
        batch.inputs.push_back(file.string());
    }
    batch.filter = "pdf:writer_pdf_Export";
    batch.outDir = (dir.path / "out").string();
    batch.timeLimitPerFile = 120s;
    batch.parallel = 2;
    std::once_flag once;
    int killed = 0;
    std::vector<size_t> order;
    std::mutex mutex;
    // May be called from several threads at once, so the order list is guarded. It captures locals
    // by reference, which holds because RunOfficeBatch returns before they go out of scope.
    batch.done = [&](size_t i, const conversion::OfficeOutput&) {
        // Kills only on the first finished document. A second document finishing meanwhile waits
        // here until the killing is over, and the replacement instances are then left alone.
        std::call_once(once, [&] {
            killed = testsupport::KillProcessesNaming(conversion::OfficeProfileRoot());
        });
        std::lock_guard lock(mutex);
        order.push_back(i);
    };
    const auto outputs = conversion::RunOfficeBatch(batch);
    // Without this the test would also pass if no process had matched and nothing had been
    // interrupted.
    EXPECT_GT(killed, 0);
    ASSERT_EQ(outputs.size(), batch.inputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i].status, EngineStatus::Ok) << i;
        EXPECT_TRUE(fs::exists(outputs[i].file)) << i;
    }
    // A document that is converted again after the kill must still be reported once; with a
    // repeated report the list would hold 9 entries for 8 inputs.
    EXPECT_EQ(order.size(), batch.inputs.size()) << "each result handed on once";
}

// Whether a process naming `needle` has a file naming `file` open.
std::vector<int> ProcessesHolding(const std::string& needle, const std::string& file) {
    // Gets one entry for each matching descriptor, so a process that has the file open twice is
    // listed twice.
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        // Process folders in /proc have names made of digits only; the others, such as "net", are
        // skipped before their command line is read.
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            testsupport::ReadProcFile(e.path() / "cmdline").find(needle) == std::string::npos)
            continue;
        // Processes can end while they are looked at. With the error code, a descriptor folder
        // that cannot be opened gives no entries, and a link that cannot be read gives an empty
        // path that matches nothing.
        for (const auto& fd : fs::directory_iterator(e.path() / "fd", ec))
            if (fs::read_symlink(fd.path(), ec).string().find(file) != std::string::npos)
                pids.push_back(std::stoi(name));
    }
    return pids;
}

// A document that brings its instance down each time fails after its second try; the
// documents after it on the same instance convert.
TEST(OfficeRunner, OnlyADocumentThatKillsTheEngineTwiceFails) {
    if (!HaveEngine())
        GTEST_SKIP() << "no office engine with its bridge";
    Scratch dir("office-runner-crash");
    conversion::OfficeBatch batch;
    for (const char* name : {"first", "poison", "second", "third"}) {
        const fs::path file = dir.path / (std::string(name) + ".txt");
        std::ofstream out(file);
        // The poison text is 120 times as long as the others, so that it stays open long enough
        // for the watcher, which looks about every 5 ms, to catch it.
        const int lines = std::string(name) == "poison" ? 6000 : 50;
        for (int line = 0; line < lines; ++line)
            out << name << " line " << line << " of a text the engine takes a moment over.\n";
        batch.inputs.push_back(file.string());
    }
    batch.filter = "pdf:writer_pdf_Export";
    batch.outDir = (dir.path / "out").string();
    batch.timeLimitPerFile = 120s;
    // With one instance at a time, the documents after the poison one depend on the instance being
    // started again.
    batch.parallel = 1;
    // Stands in for a document that crashes the engine: the engine is killed whenever it
    // holds that document open.
    std::atomic<bool> done{false};
    std::atomic<int> kills{0};
    std::thread watcher([&] {
        while (!done) {
            // The slash and the dot tie the match to a file whose name starts with "poison.", so
            // the other documents never cause a kill.
            for (int pid : ProcessesHolding(conversion::OfficeProfileRoot(), "/poison."))
                kills += ::kill(pid, SIGKILL) == 0;
            std::this_thread::sleep_for(5ms);
        }
    });
    const auto outputs = conversion::RunOfficeBatch(batch);
    done = true;
    // The flag has to be set before the join, or the watcher would loop for ever. The join comes
    // before the first ASSERT because a failed one returns at once, and destroying a thread that
    // is still joinable ends the program.
    watcher.join();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[0].status, EngineStatus::Ok);
    EXPECT_EQ(outputs[1].status, EngineStatus::Crashed);
    EXPECT_TRUE(outputs[1].file.empty());
    EXPECT_EQ(outputs[2].status, EngineStatus::Ok);
    EXPECT_EQ(outputs[3].status, EngineStatus::Ok);
    // At least one kill for each of the two tries; more are possible, as the watcher may signal
    // the same process again before it is gone.
    EXPECT_GE(kills.load(), 2);
}

// The paths of the named sockets that processes naming `needle` hold open.
std::set<std::string> SocketsOf(const std::string& needle) {
    // Works in two passes: the first gathers the socket inodes from the descriptors of all
    // matching processes, the second looks them up in the socket tables. The sets merge sockets
    // that are seen through more than one process.
    std::set<std::string> inodes, paths;
    std::vector<fs::path> procs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string cmdline = testsupport::ReadProcFile(e.path() / "cmdline");
        if (cmdline.find(needle) == std::string::npos)
            continue;
        procs.push_back(e.path());
        for (const auto& fd : fs::directory_iterator(e.path() / "fd", ec)) {
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            // The link reads like "socket:[12345]": the prefix has 8 characters, and the length of
            // 14 less 9 leaves the 5 digits without the closing bracket.
            if (target.starts_with("socket:["))
                inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    for (const fs::path& proc : procs) {
        std::istringstream table(testsupport::ReadProcFile(proc / "net" / "unix"));
        for (std::string row; std::getline(table, row);) {
            std::istringstream cols(row);
            std::string num, refs, proto, flags, type, st, inode, path;
            // A socket without a name has no eighth column, so the last read fails and the row is
            // dropped. The heading row does have eight words, but its "Inode" is not among the
            // collected numbers.
            if (cols >> num >> refs >> proto >> flags >> type >> st >> inode >> path &&
                inodes.contains(inode) && path.find("OSL_PIPE_") != std::string::npos)
                paths.insert(path);
        }
    }
    return paths;
}

// An instance's scratch goes into a folder of its own, and that folder and its sockets go
// when the instance ends.
TEST(OfficeRunner, AnInstanceLeavesNoScratchOrSocketsBehind) {
    if (!HaveEngine())
        GTEST_SKIP() << "no office engine with its bridge";
    Scratch dir("office-runner-clean");
    std::ofstream(dir.path / "a.txt") << "Small words\n";
    std::string output;
    ASSERT_EQ(conversion::RunOffice((dir.path / "a.txt").string(), "pdf:writer_pdf_Export", "",
                                    (dir.path / "out").string(), 120s, nullptr, output),
              EngineStatus::Ok);
    const fs::path root = conversion::OfficeProfileRoot();
    std::vector<fs::path> scratch;
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename().string().starts_with("engine-tmp-"))
            scratch.push_back(e.path());
    // An empty list would let the checks after the shutdown pass without looking at anything.
    ASSERT_FALSE(scratch.empty());
    bool engineScratch = false;
    for (const fs::path& folder : scratch)
        for (const auto& e : fs::directory_iterator(folder))
            engineScratch |= e.path().filename().string().starts_with("lu");
    EXPECT_TRUE(engineScratch) << "the engine's own scratch is inside the instance's folder";
    // The paths have to be collected while the instance lives, because they are found through its
    // open descriptors. They are checked on disk first, so that their absence later means they
    // were removed.
    const std::set<std::string> sockets = SocketsOf(root.string());
    ASSERT_FALSE(sockets.empty());
    for (const std::string& socket : sockets)
        EXPECT_TRUE(fs::exists(fs::symlink_status(socket))) << socket;

    // The checks follow without any waiting, so the call must return only after the processes have
    // ended and their folders and sockets are gone.
    conversion::EndOfficeEngines();
    for (const fs::path& folder : scratch)
        EXPECT_FALSE(fs::exists(folder)) << folder;
    for (const std::string& socket : sockets)
        EXPECT_FALSE(fs::exists(fs::symlink_status(socket))) << socket;
    EXPECT_EQ(testsupport::ProcessesNaming(root.string()), 0);
}

} // namespace
