/*
 * Loads and saves hive files, keeping the parsed trees in a process-wide cache. A read compares
 * the file's identity with the cached one and parses only when they differ, taking the hive's lock
 * file only to confirm damage. A write holds that lock throughout: it loads the current tree, lets
 * the callback edit a clone, renames a new file into place and then caches the clone. Cached trees
 * are never edited in place, so readers can keep using the one they were given.
 */
#include "platform/registry/HiveStore.h"

#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace registry {

namespace {

// What identifies one version of a hive file. Writers give every version a strictly later
// mtime than the one it replaces, so an unchanged identity means unchanged content.
struct FileId {
    // A missing file is represented by the default values, so two lookups of a missing file
    // compare equal and its empty tree can be cached too.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;

    bool operator==(const FileId&) const = default;
};

FileId IdOf(const struct stat& st) {
    return FileId{true, st.st_dev, st.st_ino, st.st_size,
                  int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Cached {
    FileId id;
    std::shared_ptr<const HiveKey> root;
};

std::mutex g_mutex; // guards g_cache and g_handler
std::map<std::string, Cached> g_cache;
ReportHandler g_handler;

// An exclusive flock held for the object's lifetime. It is taken on a separate file because each
// save renames a new file over the hive, and a lock on the hive would stay with the old one. Each
// object opens the file itself, so two threads of one process also exclude each other.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        // A signal can interrupt the wait, which is then simply resumed.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A bare file name gives ".", and a file directly under "/" gives an empty string, which
// MakeFolders accepts as present.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty())
        return true;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = folder.rfind('/');
    // Parents are created first. The recursion ends at the first folder that exists or at the
    // leading slash.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST covers another process creating the folder after the stat above.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

LONG ErrnoToWin32(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_CANTWRITE;
    }
}

// Reads the file as it is now. `id` tells which version was read.
LONG ReadFile(const std::string& path, std::string& content, FileId& id) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as a successful read of an empty hive, marked by `exists` being
        // false.
        if (errno == ENOENT) {
            id = FileId{};
            content.clear();
            return ERROR_SUCCESS;
        }
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
    }
    struct stat st;
    // Asks the open descriptor, not the path, so `id` belongs to the file being read even if a
    // writer renames a new one into place.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ERROR_CANTREAD;
    }
    id = IdOf(st);
    content.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return ERROR_CANTREAD;
        }
        if (n == 0)
            break;
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ERROR_SUCCESS;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    struct tm tm;
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Moves a damaged file out of the way, never over another kept file.
void SetAside(const HiveFile& file, const std::string& why) {
    const std::string base = file.path + ".damaged-" + UtcStamp();
    std::string target = base;
    // If the name is taken, -1, -2 and so on are tried until a free one is found.
    for (int i = 1; ::access(target.c_str(), F_OK) == 0; ++i)
        target = base + "-" + std::to_string(i);
    if (::rename(file.path.c_str(), target.c_str()) == 0)
        Report("damaged hive " + file.path + " (" + why + ") was moved to " + target +
               "; the hive starts empty");
    else
        Report("damaged hive " + file.path + " (" + why +
               ") could not be moved aside: " + std::strerror(errno));
}

// Reads and parses the current file, using the cache when the file has not changed.
// With `locked` the caller holds the hive's lock and a damaged file is set aside here;
// otherwise ERROR_BADDB tells the caller to retry under the lock.
LONG Load(const HiveFile& file, std::shared_ptr<const HiveKey>& out, FileId& outId, bool locked) {
    struct stat st;
    FileId current;
    if (::stat(file.path.c_str(), &st) == 0)
        current = IdOf(st);
    else if (errno != ENOENT)
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_cache.find(file.path);
        // Also matches when the file is missing and was missing last time.
        if (it != g_cache.end() && it->second.id == current) {
            out = it->second.root;
            outId = current;
            return ERROR_SUCCESS;
        }
    }
    std::string content;
    FileId id;
    if (const LONG r = ReadFile(file.path, content, id); r != ERROR_SUCCESS)
        return r;
    // Parsing goes into a fresh tree, so a failed parse leaves any cached tree untouched.
    auto root = std::make_shared<HiveKey>();
    std::string error;
    if (id.exists && !ParseHive(content, file.rootName, *root, &error)) {
        // This call still returns ERROR_BADDB after the move. The next Load finds no file and
        // succeeds with an empty hive.
        if (locked)
            SetAside(file, error);
        return ERROR_BADDB;
    }
    {
        std::lock_guard lock(g_mutex);
        // Stores the id from the read, not from the earlier stat, since the file may have changed
        // in between. The mutex is not held while parsing, so an older tree may land here last,
        // but the identity check keeps it from being used for a newer file.
        g_cache[file.path] = Cached{id, root};
    }
    out = std::move(root);
    outId = id;
    return ERROR_SUCCESS;
}

// write may accept only part of the data, so each round continues from `done`.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `content` as the new version of the file: temp file, fsync, rename.
LONG Replace(const HiveFile& file, const std::string& content, const FileId& previous,
             FileId& written) {
    // In the same folder as the hive, so the rename stays within one file system and replaces it
    // in one step. The process id separates processes; the hive's lock separates threads.
    const std::string temp = file.path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return ErrnoToWin32(errno);
    // Takes the error as an argument because close and unlink can overwrite errno.
    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(temp.c_str());
        Report("cannot write hive " + file.path + ": " + std::strerror(e));
        return ErrnoToWin32(e);
    };
    if (!WriteAll(fd, content))
        return fail(errno ? errno : EIO);
    // A strictly later mtime than the version replaced keeps every version's id distinct.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t ns = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // Covers a clock that was set back: with a previous mtime of 500 and a clock reading of 400,
    // the new file gets 501.
    if (previous.exists && ns <= previous.mtimeNs)
        ns = previous.mtimeNs + 1;
    const struct timespec times[2] = {{ns / 1000000000, ns % 1000000000},
                                      {ns / 1000000000, ns % 1000000000}};
    // The time is set after the last write, which would otherwise change it. The fsync comes
    // before the rename so that the hive's name does not point to data not yet on disk.
    if (::futimens(fd, times) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    // Read back from the file so that it matches what a later stat reports; the rename does not
    // alter these fields.
    written = IdOf(st);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return ErrnoToWin32(e);
    }
    if (::rename(temp.c_str(), file.path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        Report("cannot replace hive " + file.path + ": " + std::strerror(e));
        return ErrnoToWin32(e);
    }
    // Syncing the folder makes the rename itself durable. Failure is ignored because the new
    // version is already in place.
    const int dir = ::open(Folder(file.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ERROR_SUCCESS;
}

} // namespace

void Report(const std::string& message) {
    // The handler is copied and then called without the mutex, which is not recursive, so it may
    // itself call SetReportHandler or ForgetCachedHives. For the same reason Report must not be
    // called with g_mutex held.
    ReportHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler(message);
    else
        std::fprintf(stderr, "folioport registry: %s\n", message.c_str());
}

ReportHandler SetReportHandler(ReportHandler handler) {
    std::lock_guard lock(g_mutex);
    std::swap(g_handler, handler);
    // After the swap this is the previous handler, which the caller can put back later.
    return handler;
}

void ForgetCachedHives() {
    std::lock_guard lock(g_mutex);
    // Trees already handed out stay alive through their shared pointers.
    g_cache.clear();
}

LONG ReadHive(const HiveFile& file, std::shared_ptr<const HiveKey>& out) {
    FileId id;
    const LONG r = Load(file, out, id, false);
    if (r != ERROR_BADDB)
        return r;
    // Confirm under the lock: a writer may have replaced the file meanwhile.
    if (!MakeFolders(Folder(file.path)))
        return ERROR_BADDB;
    // Replaces the last four characters of the path, so user.reg is locked through user.lock.
    // WriteHive must build the same name, or the two would not exclude each other.
    FileLock lock(file.path.substr(0, file.path.size() - 4) + ".lock");
    if (!lock.Held())
        return ERROR_BADDB;
    return Load(file, out, id, true);
}

LONG WriteHive(const HiveFile& file, const HiveChange& change) {
    if (!MakeFolders(Folder(file.path))) {
        Report("cannot create the registry folder " + Folder(file.path));
        return ERROR_CANTWRITE;
    }
    FileLock lock(file.path.substr(0, file.path.size() - 4) + ".lock");
    if (!lock.Held()) {
        Report("cannot lock hive " + file.path + ": " + std::strerror(errno));
        return ErrnoToWin32(errno);
    }
    std::shared_ptr<const HiveKey> current;
    FileId id;
    if (const LONG r = Load(file, current, id, true); r != ERROR_SUCCESS)
        return r;
    // The loaded tree is shared with the cache and its readers, so the change is made on a deep
    // copy.
    std::shared_ptr<HiveKey> copy = current->Clone();
    bool changed = false;
    // Runs with the hive's lock held, so a callback that calls WriteHive on the same file would
    // wait forever. On an error, or when nothing changed, the copy is dropped and the file is left
    // alone.
    if (const LONG r = change(*copy, changed); r != ERROR_SUCCESS || !changed)
        return r;
    FileId written;
    if (const LONG r = Replace(file, SerializeHive(*copy, file.rootName), id, written);
        r != ERROR_SUCCESS)
        return r;
    // Reached only once the new file is in place, and still under the hive's lock. The next read
    // can then use this tree without parsing.
    std::lock_guard guard(g_mutex);
    g_cache[file.path] = Cached{written, std::move(copy)};
    return ERROR_SUCCESS;
}

} // namespace registry
