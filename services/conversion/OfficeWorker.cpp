#include "services/conversion/OfficeWorker.h"

#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace conversion {

namespace {

const char kPython[] = "/usr/bin/python3";

// The UNO client: starts the engine on a private pipe, then answers one line per request
// ("ok" or "error"). It ends the engine when its input closes (its owner went away).
const char kClient[] = R"PY(
import os, signal, subprocess, sys, time

soffice, profile, pipe = sys.argv[1], sys.argv[2], sys.argv[3]
engine = subprocess.Popen([soffice, "--headless", "--invisible", "--norestore", "--nologo",
                           "--nodefault", "--nolockcheck", "-env:UserInstallation=" + profile,
                           "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
# The bridge loads while the engine starts.
try:
    import uno
    from com.sun.star.beans import PropertyValue
except Exception:
    print("failed", flush=True)
    os.killpg(0, signal.SIGKILL)

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext(
    "com.sun.star.bridge.UnoUrlResolver", local)
ctx = None
for _ in range(3000):
    if engine.poll() is not None:
        break
    try:
        ctx = resolver.resolve("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(0.02)
if ctx is None:
    print("failed", flush=True)
    os.killpg(0, signal.SIGKILL)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
print("ready", flush=True)
for line in sys.stdin:
    parts = line.rstrip("\n").split("\t")
    if len(parts) != 5:
        print("error", flush=True)
        continue
    src, dst, filt, options, infilt = parts
    try:
        load = [prop("Hidden", True), prop("ReadOnly", True), prop("UpdateDocMode", 0),
                prop("MacroExecutionMode", 0)]
        if infilt:
            load.append(prop("FilterName", infilt))
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0,
                                           tuple(load))
        if doc is None:
            raise RuntimeError("not loaded")
        try:
            store = [prop("FilterName", filt), prop("Overwrite", True)]
            if options:
                store.append(prop("FilterOptions", options))
            doc.storeToURL(uno.systemPathToFileUrl(dst), tuple(store))
        finally:
            doc.close(True)
        print("ok", flush=True)
    except Exception:
        print("error", flush=True)
# The launcher forks the real engine: the whole group goes, this client with it. The input
# also ends this way when the program died without a word.
os.killpg(0, signal.SIGKILL)
)PY";

} // namespace

// The unshare tool's arguments that give the client and its engine a network of their own
// (empty where the system allows none). Never destroyed: a destination the run left behind may
// start an engine while the process's statics are going.
static std::vector<std::string> NetworkWrapper() {
    static const std::vector<std::string>* wrapper = new std::vector<std::string>([] {
        const std::string tool = FindProgram("unshare");
        if (tool.empty())
            return std::vector<std::string>{};
        for (std::vector<std::string> form :
             {std::vector<std::string>{tool, "--net", "--"},
              std::vector<std::string>{tool, "--map-current-user", "--net", "--"},
              std::vector<std::string>{tool, "-rn", "--"}}) {
            EngineCall call;
            call.program = form[0];
            call.args.assign(form.begin() + 1, form.end());
            call.args.push_back("true");
            call.noNetwork = false;
            call.timeLimit = std::chrono::seconds(10);
            if (RunEngine(call).status == EngineStatus::Ok)
                return form;
        }
        return std::vector<std::string>{};
    }());
    return *wrapper;
}

bool OfficeWorker::Available() {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer loses a thread's hand-offs once it has spawned a child that shares
    // its address space until exec; its builds use one engine start per call instead.
    return false;
#endif
    static const bool available = [] {
        if (::access(kPython, X_OK) != 0)
            return false;
        EngineCall call;
        call.program = kPython;
        call.args = {"-c", "import uno"};
        call.timeLimit = std::chrono::seconds(20);
        return RunEngine(call).status == EngineStatus::Ok;
    }();
    return available;
}

OfficeWorker::OfficeWorker(std::string profile, std::string scriptDir)
    : profile_(std::move(profile)), scriptDir_(std::move(scriptDir)) {}

OfficeWorker::~OfficeWorker() {
    Kill();
}

void OfficeWorker::EndGroup() {
    const int pid = pid_.load();
    if (pid > 0)
        ::kill(-pid, SIGKILL);
}

void OfficeWorker::Kill() {
    if (toWorker_ >= 0)
        ::close(toWorker_);
    toWorker_ = -1;
    if (const int pid = pid_.load(); pid > 0) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid_ = -1;
    buffer_.clear();
}

bool OfficeWorker::Start(const std::atomic<bool>* stop) {
    const std::string script = (fs::path(scriptDir_) / "office_client.py").string();
    {
        std::error_code ec;
        fs::create_directories(scriptDir_, ec);
        std::ofstream out(script, std::ios::trunc);
        out << kClient;
        if (!out)
            return false;
    }
    const std::string soffice = FindProgram("soffice");
    if (soffice.empty())
        return false;
    const std::string profileUrl = QUrl::fromLocalFile(QString::fromStdString(profile_))
                                       .toString(QUrl::FullyEncoded)
                                       .toStdString();
    const std::string pipeName = "folioport" + std::to_string(::getpid()) + "_" +
                                 std::to_string(reinterpret_cast<uintptr_t>(this));
    // A socket pair rather than pipes: a write to a client that has ended then fails
    // (MSG_NOSIGNAL) instead of raising SIGPIPE in the whole program.
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return false;
    // No network where the system allows a private namespace: through the unshare tool,
    // so nothing runs between fork and exec in this (threaded) process.
    std::vector<std::string> args = NetworkWrapper();
    args.insert(args.end(), {kPython, "-u", script, soffice, profileUrl, pipeName});
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("HOME="))
            env.emplace_back(entry);
    }
    env.push_back("HOME=" + profile_);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // A session (and so a process group) of its own, killed whole.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(sv[1]);
    if (rc != 0) {
        ::close(sv[0]);
        return false;
    }
    pid_ = pid;
    toWorker_ = sv[0];
    std::string line;
    if (ReadLine(line, std::chrono::steady_clock::now() + std::chrono::seconds(90), stop) !=
            EngineStatus::Ok ||
        line != "ready") {
        Kill();
        return false;
    }
    return true;
}

EngineStatus OfficeWorker::ReadLine(std::string& line,
                                    std::chrono::steady_clock::time_point deadline,
                                    const std::atomic<bool>* stop) {
    for (;;) {
        const size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return EngineStatus::Ok;
        }
        if (stop && stop->load())
            return EngineStatus::Stopped;
        if (std::chrono::steady_clock::now() > deadline)
            return EngineStatus::TimedOut;
        pollfd p{toWorker_, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r < 0 && errno != EINTR)
            return EngineStatus::Failed;
        if (r > 0) {
            char buf[256];
            const ssize_t n = ::recv(toWorker_, buf, sizeof buf, 0);
            if (n <= 0)
                return EngineStatus::Failed; // the client ended
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }
}

bool OfficeWorker::Warm(const std::atomic<bool>* stop) {
    return pid_ >= 0 || Start(stop);
}

EngineStatus OfficeWorker::Convert(const std::string& input, const std::string& output,
                                   const std::string& filter, const std::string& filterOptions,
                                   const std::string& inFilter, std::chrono::milliseconds limit,
                                   const std::atomic<bool>* stop) {
    for (const std::string* s : {&input, &output, &filter, &filterOptions, &inFilter})
        if (s->find_first_of("\t\n\r") != std::string::npos)
            return EngineStatus::Failed;
    if (pid_ < 0 && !Start(stop))
        return stop && stop->load() ? EngineStatus::Stopped : EngineStatus::NotFound;
    const std::string request =
        input + "\t" + output + "\t" + filter + "\t" + filterOptions + "\t" + inFilter + "\n";
    // A write to a client that has ended fails instead of raising SIGPIPE.
    if (::send(toWorker_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        Kill();
        return EngineStatus::Failed;
    }
    std::string line;
    const EngineStatus st = ReadLine(line, std::chrono::steady_clock::now() + limit, stop);
    if (st != EngineStatus::Ok) {
        Kill(); // a stalled or stopped engine is not kept
        return st;
    }
    return line == "ok" ? EngineStatus::Ok : EngineStatus::Failed;
}

} // namespace conversion
