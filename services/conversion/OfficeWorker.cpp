/*
 * Keeps one office engine running behind a small Python client and converts documents by sending
 * it one-line requests over a socket pair. Convert or Warm calls Start when pid_ is -1; Start
 * spawns the client as leader of its own process group, waits for its "ready" line and notes the
 * engine's socket files. ReadLine gathers answers in buffer_, with one request outstanding at a
 * time. An answer of "ok" or "error" leaves the engine running for the next document, while a
 * timeout, stop or death goes through Kill, which resets the state so that the next call starts
 * afresh. The slot's holder alone uses these methods, except EndGroup, which another thread may
 * call during a conversion.
 */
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

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace conversion {

namespace {

// Both the probe in Available and the spawn in Start use this interpreter, so a successful import
// in the probe speaks for the client too.
const char kPython[] = "/usr/bin/python3";

// The UNO client: starts the engine on a private pipe, then answers one line per request
// ("ok", "error"; "died" when the engine ended under the request, "toolarge" when it ran out
// of its memory). It ends the engine when its input closes (its owner went away).
const char kClient[] = R"PY(
import os, resource, signal, subprocess, sys, threading, time

soffice, profile, pipe, limit = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
log = os.path.join(os.environ.get("TMPDIR", "/tmp"), "engine.log")

def bounded():
    if limit > 0:
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

engine = subprocess.Popen([soffice, "--headless", "--invisible", "--norestore", "--nologo",
                           "--nodefault", "--nolockcheck", "-env:UserInstallation=" + profile,
                           "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=open(log, "wb"), preexec_fn=bounded)
# The bridge loads while the engine starts.
try:
    import uno, unohelper
    from com.sun.star.awt import XCallback
    from com.sun.star.beans import PropertyValue
    from com.sun.star.lang import DisposedException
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
# Requests run on the engine's main thread, as its own command line runs them: called from
# the bridge's threads, the engine's event loop builds views (a document's comment margin)
# while the document loads, which brings the engine down.
on_main = ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.AsyncCallback", ctx)

def convert(src, dst, filt, options, infilt):
    load = [prop("Hidden", True), prop("ReadOnly", True), prop("UpdateDocMode", 0),
            prop("MacroExecutionMode", 0)]
    if infilt:
        load.append(prop("FilterName", infilt))
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, tuple(load))
    if doc is None:
        raise RuntimeError("not loaded")
    try:
        store = [prop("FilterName", filt), prop("Overwrite", True)]
        if options:
            store.append(prop("FilterOptions", options))
        doc.storeToURL(uno.systemPathToFileUrl(dst), tuple(store))
    finally:
        doc.close(True)

class Request(unohelper.Base, XCallback):
    def __init__(self, parts):
        self.parts, self.error, self.done = parts, None, threading.Event()
    def notify(self, data):
        try:
            convert(*self.parts)
        except BaseException as e:
            self.error = e
        self.done.set()

def engine_pid():
    # The launcher's child is the engine itself.
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/" + entry + "/stat") as f:
                if int(f.read().rsplit(")", 1)[1].split()[1]) == engine.pid:
                    return int(entry)
        except Exception:
            pass
    return engine.pid

def address_space(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for row in f:
                if row.startswith("VmSize:"):
                    return int(row.split()[1]) * 1024
    except Exception:
        pass
    return 0

def gone(largest):
    # A dead engine that had come near its bound, or whose log tells a failed allocation,
    # ran out of memory: the engine does not always survive to report it.
    try:
        engine.wait(timeout=2)
    except Exception:
        pass
    try:
        with open(log, "rb") as f:
            text = f.read()
    except Exception:
        text = b""
    starved = b"bad_alloc" in text or (limit > 0 and largest > limit * 0.85)
    print("toolarge" if starved else "died", flush=True)
    os.killpg(0, signal.SIGKILL)

inner = engine_pid()
print("ready", flush=True)
for line in sys.stdin:
    parts = line.rstrip("\n").split("\t")
    if len(parts) != 5:
        print("error", flush=True)
        continue
    request = Request(parts)
    largest = address_space(inner)
    try:
        on_main.addCallback(request, None)
        while not request.done.wait(0.1):
            if engine.poll() is not None:
                gone(largest)
            largest = max(largest, address_space(inner))
    except DisposedException:
        gone(largest)
    if isinstance(request.error, DisposedException) or engine.poll() is not None:
        gone(largest)
    print("error" if request.error else "ok", flush=True)
# The launcher forks the real engine: the whole group goes, this client with it. The input
# also ends this way when the program died without a word.
os.killpg(0, signal.SIGKILL)
)PY";

// Reads until read() returns no more, since files under /proc do not tell their size beforehand. A
// process may end between being listed and being read; its file then yields empty text, which the
// callers skip.
std::string ReadSmall(const std::string& path) {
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

// The engine's named sockets (its pipes live in the system's temporary folder whatever
// TMPDIR says): the paths bound by sockets that processes of the group hold open.
std::vector<std::string> GroupSockets(int group) {
    // Two passes are needed: the first collects the group's process ids and the inode numbers of
    // their open sockets, the second looks those inodes up in the kernel's socket table to get the
    // paths.
    std::vector<std::string> inodes, pids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadSmall("/proc/" + pid + "/stat");
        // The process name stands in parentheses and may itself hold spaces or a ')', so the
        // fields are counted from the last one: "42 (a) b) S 1 40" leaves " S 1 40", which gives
        // group 40.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // After the name: state, parent, group.
        std::istringstream fields(stat.substr(close + 1));
        std::string state, parent;
        int pgrp = 0;
        if (!(fields >> state >> parent >> pgrp) || pgrp != group)
            continue;
        pids.push_back(pid);
        for (const auto& fd : fs::directory_iterator("/proc/" + pid + "/fd", ec)) {
            // The link reads like "socket:[12345]", 14 characters long: 8 are skipped and 14 - 9 =
            // 5 are kept, giving "12345".
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            if (target.starts_with("socket:["))
                inodes.push_back(target.substr(8, target.size() - 9));
        }
    }
    std::vector<std::string> paths;
    // The table is read through a process of the group because it lists the sockets of that
    // process's network namespace, and the engine may have one of its own. The first process whose
    // table yields a path is enough.
    for (const std::string& pid : pids) {
        std::istringstream table(ReadSmall("/proc/" + pid + "/net/unix"));
        for (std::string row; std::getline(table, row);) {
            std::istringstream cols(row);
            // A socket without a path has one column fewer, so the extraction fails and the row is
            // skipped. The heading row does parse, but its path column does not pass the test
            // below.
            std::string num, refs, proto, flags, type, st, inode, path;
            if (!(cols >> num >> refs >> proto >> flags >> type >> st >> inode >> path))
                continue;
            // The inode match keeps out the pipes of other office instances, which must not be
            // unlinked. Several sockets can carry the same path, so it is listed once.
            if (path.find("/OSL_PIPE_") != std::string::npos &&
                std::find(inodes.begin(), inodes.end(), inode) != inodes.end() &&
                std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(path);
        }
        if (!paths.empty())
            break;
    }
    return paths;
}

} // namespace

// The unshare tool's arguments that give the client and its engine a network of their own
// (empty where the system allows none). Never destroyed: a destination the run left behind may
// start an engine while the process's statics are going.
static std::vector<std::string> NetworkWrapper() {
    static const std::vector<std::string>* wrapper = new std::vector<std::string>([] {
        const std::string tool = FindProgram("unshare");
        if (tool.empty())
            return std::vector<std::string>{};
        // The forms are tried in order, each by running "true" under it, and the first that
        // succeeds is kept. The first asks for a network namespace directly; the other two also
        // create a user namespace, which an unprivileged user needs for that.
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
    // The probe runs once per process and concurrent first callers wait for it, so a bridge
    // installed later is not noticed until the program restarts.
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

// Starts nothing: the profile folder may still be missing here, as the pool makes it in Prepare
// before the first Warm or Convert. The client applies the memory limit, in bytes, to the engine
// and not to itself; zero or less sets no limit.
OfficeWorker::OfficeWorker(std::string profile, std::string scriptDir, long long memoryLimit)
    : profile_(std::move(profile)), scriptDir_(std::move(scriptDir)), memoryLimit_(memoryLimit) {}

OfficeWorker::~OfficeWorker() {
    Kill();
}

// Leaves the socket, buffer_ and pid_ alone, because the slot's holder may be using them. The
// holder sees its client's stream end and does the reaping and cleanup through Kill.
void OfficeWorker::EndGroup() {
    // The sign must be checked: with pid_ at -1 the negated value would address process 1, and
    // with 0 this program's own group.
    const int pid = pid_.load();
    if (pid > 0)
        ::kill(-pid, SIGKILL);
    RemoveSockets();
}

// EndGroup and Kill can get here from different threads, hence the lock. Clearing the list makes a
// second call do nothing, so a path that a later engine binds again is not removed by mistake.
void OfficeWorker::RemoveSockets() {
    std::lock_guard lock(socketsMutex_);
    for (const std::string& socket : sockets_)
        ::unlink(socket.c_str());
    sockets_.clear();
}

// May be called in any state, also after a half-finished Start or twice in a row: each part is
// skipped when there is nothing to end.
void OfficeWorker::Kill() {
    if (toWorker_ >= 0)
        ::close(toWorker_);
    toWorker_ = -1;
    // The client is reaped before the group is probed, since an unreaped leader would keep the
    // group in existence and signal 0 would go on succeeding. The probe is bounded at 100 rounds
    // of 5 ms, about half a second.
    if (const int pid = pid_.load(); pid > 0) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The engine is not our child: a fresh instance on the same profile must not start
        // while it is still going (it would hand its start over to the dying one).
        for (int i = 0; i < 100 && ::kill(-pid, 0) == 0; ++i)
            ::usleep(5000);
    }
    // From here Warm and Convert see no instance. Emptying the buffer keeps leftover output of the
    // old client from being taken for an answer of the next one.
    pid_ = -1;
    buffer_.clear();
    // The engine's scratch and sockets go with it, however it ended.
    RemoveSockets();
    if (!tempDir_.empty()) {
        std::error_code ec;
        fs::remove_all(tempDir_, ec);
        tempDir_.clear();
    }
}

// Expects pid_ to be -1. True means that the client has connected to the engine and a request may
// follow at once. Once the temporary folder exists, failures leave through Kill so that neither it
// nor a process remains.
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
    // The process id separates programs that share the system's temporary folder, the object's
    // address separates the workers within one. A restarted worker reuses its name, so Kill must
    // have removed the old socket file first.
    const std::string pipeName = "folioport" + std::to_string(::getpid()) + "_" +
                                 std::to_string(reinterpret_cast<uintptr_t>(this));
    // A temporary folder of the instance's own, removed when it ends.
    static std::atomic<unsigned> started{0};
    // The counter is shared by all workers and grows with each start. The folder lies beside the
    // script folder, inside the pool's root, so removing that root at exit takes it along.
    tempDir_ =
        (fs::path(scriptDir_).parent_path() / ("engine-tmp-" + std::to_string(++started))).string();
    {
        std::error_code ec;
        fs::remove_all(tempDir_, ec);
        // create_directories also answers false for a folder that already exists, so the start
        // goes on only with one made just now. The name is cleared on failure so that Kill does
        // not remove a folder this start did not make.
        if (!fs::create_directories(tempDir_, ec)) {
            tempDir_.clear();
            return false;
        }
        fs::permissions(tempDir_, fs::perms::owner_all, ec);
    }
    // A socket pair rather than pipes: a write to a client that has ended then fails
    // (MSG_NOSIGNAL) instead of raising SIGPIPE in the whole program.
    int sv[2];
    // Close-on-exec keeps both ends out of children that other threads spawn meanwhile; a stray
    // copy of this program's end would keep the client from noticing that its owner has gone. The
    // dup2 actions below give the client descriptors without that flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        Kill();
        return false;
    }
    // No network where the system allows a private namespace: through the unshare tool,
    // so nothing runs between fork and exec in this (threaded) process.
    std::vector<std::string> args = NetworkWrapper();
    // The order after the script is the one the client reads from sys.argv: program, profile, pipe
    // name, limit. With an empty wrapper the interpreter itself becomes argv[0].
    args.insert(args.end(), {kPython, "-u", script, soffice, profileUrl, pipeName,
                             std::to_string(memoryLimit_)});
    // The pointers refer into the strings of args, which must stay unchanged until the spawn; the
    // same holds for env and envp.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets an edited copy, so the environment other threads read is untouched. HOME and
    // TMPDIR are dropped before being added again, because with duplicates the old value could
    // win. The client also writes the engine's log under this TMPDIR.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("HOME=") && !entry.starts_with("TMPDIR="))
            env.emplace_back(entry);
    }
    env.push_back("HOME=" + profile_);
    env.push_back("TMPDIR=" + tempDir_);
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
    // One socket end serves as the client's standard input and output: requests arrive and answers
    // leave on the same connection.
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(sv[1]);
    // The child's end has been closed here whether or not the spawn worked: while a copy stayed
    // open, recv would not report the end of the stream after the client had died.
    if (rc != 0) {
        ::close(sv[0]);
        // pid_ is still -1, so this only clears away the temporary folder.
        Kill();
        return false;
    }
    // Set before the wait for "ready", so EndGroup can also end an engine that is still starting.
    // As the client leads its own session, this number is the group's number too.
    pid_ = pid;
    toWorker_ = sv[0];
    std::string line;
    // The client pauses 20 ms between up to 3000 attempts to connect, 60 s of pauses in all, so 90
    // s leaves it time to report "failed" itself. That line, like silence or an early end, fails
    // the start.
    if (ReadLine(line, std::chrono::steady_clock::now() + std::chrono::seconds(90), stop) !=
            EngineStatus::Ok ||
        line != "ready") {
        Kill();
        return false;
    }
    // Looked up now because the engine's pipe is bound by the time the client is ready, and a
    // killed engine neither unlinks its socket files nor can be asked for them. The scan runs
    // before the lock is taken, so it does not hold up EndGroup.
    std::vector<std::string> sockets = GroupSockets(pid);
    std::lock_guard lock(socketsMutex_);
    sockets_ = std::move(sockets);
    return true;
}

EngineStatus OfficeWorker::ReadLine(std::string& line,
                                    std::chrono::steady_clock::time_point deadline,
                                    const std::atomic<bool>* stop) {
    for (;;) {
        // A complete line already received is returned before stop or the deadline is looked at.
        // Whatever follows it stays for the next call: "ok\nre" gives "ok" and leaves "re".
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
        // Waiting in steps of 50 ms lets a stop request or the deadline be noticed soon even when
        // the client stays silent. An interrupted wait just goes round again.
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

// True for an existing instance says only that it was started, not that it still answers. One that
// died while idle is found by the next Convert, which reports Crashed and so lets the runner try
// again.
bool OfficeWorker::Warm(const std::atomic<bool>* stop) {
    return pid_ >= 0 || Start(stop);
}

EngineStatus OfficeWorker::Convert(const std::string& input, const std::string& output,
                                   const std::string& filter, const std::string& filterOptions,
                                   const std::string& inFilter, std::chrono::milliseconds limit,
                                   const std::atomic<bool>* stop) {
    // Tab and newline delimit the request, so a path holding one would change the number of fields
    // or split it into two requests, whose second answer would be taken for the next document's.
    // Refused before Start, it costs no engine start.
    for (const std::string* s : {&input, &output, &filter, &filterOptions, &inFilter})
        if (s->find_first_of("\t\n\r") != std::string::npos)
            return EngineStatus::Failed;
    // NotFound tells the runner that no instance could be started, upon which it may renew the
    // profile or fall back to a plain engine start.
    if (pid_ < 0 && !Start(stop))
        return stop && stop->load() ? EngineStatus::Stopped : EngineStatus::NotFound;
    // Empty fields must stay, as the client insists on five: with no options and no input filter
    // the line ends in two tabs, and the client strips only the newline.
    const std::string request =
        input + "\t" + output + "\t" + filter + "\t" + filterOptions + "\t" + inFilter + "\n";
    // A write to a client that has ended fails instead of raising SIGPIPE.
    if (::send(toWorker_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        // A request sent in part counts as lost too, since the client could not be brought back in
        // step. Crashed makes the runner repeat the document once on a fresh instance.
        Kill();
        return EngineStatus::Crashed;
    }
    std::string line;
    // The limit is counted from here, so the time an engine start took is not charged to the
    // document.
    EngineStatus st = ReadLine(line, std::chrono::steady_clock::now() + limit, stop);
    // "toolarge" is kept apart from "died" because the runner repeats a document after Crashed but
    // not after TooLarge.
    if (st == EngineStatus::Ok && line != "ok" && line != "error")
        st = line == "toolarge" ? EngineStatus::TooLarge : EngineStatus::Crashed;
    else if (st == EngineStatus::Failed)
        st = EngineStatus::Crashed; // the client went without a word
    if (st != EngineStatus::Ok) {
        Kill(); // a stalled, stopped or dead engine is not kept
        return st;
    }
    // "error" concerns the document alone: the engine is still alive and keeps its place for the
    // next one.
    return line == "ok" ? EngineStatus::Ok : EngineStatus::Failed;
}

} // namespace conversion
