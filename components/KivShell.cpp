/*
 * Provides file, folder, disk, folder-choice, shutdown and item-id-list services on top of POSIX
 * calls. Tree operations share one folder listing that reports links as links, so recursion stays
 * inside the tree, and they pass over subfolders whose names begin with a dot. Drive questions are
 * answered by finding the mount that holds a path and classifying its file system; the same facts
 * decide whether a chosen folder is allowed. The folder dialog and the shutdown call can be
 * replaced through global hooks, and tree-copy progress also runs through global state. Item-id
 * lists are flat byte blocks walked by their size fields.
 */
#include "components/KivShell.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <glob.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace KIVUTILS {

namespace {

// Adds a slash only where one is missing; an empty path becomes "/".
std::string WithDelimiter(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Removes all trailing slashes but keeps the root: "/a//" becomes "/a" and "//" becomes "/".
std::string WithoutDelimiter(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Only * and ? trigger a search, so a name with just square brackets is looked up literally.
bool HasWildcards(const std::string& path) {
    return path.find_first_of("*?") != std::string::npos;
}

// First match of a find-first search: the path itself, or the first glob match.
bool FindFirst(const std::string& path, std::string& match) {
    if (path.empty())
        return false;
    if (!HasWildcards(path)) {
        struct stat st;
        // lstat looks at the name itself, so a link whose target is gone is still found.
        if (lstat(path.c_str(), &st) != 0)
            return false;
        match = path;
        return true;
    }
    glob_t g{};
    // Without sorting, the first match is whichever one the directory yields first.
    const int rc = glob(path.c_str(), GLOB_NOSORT, nullptr, &g);
    const bool found = rc == 0 && g.gl_pathc > 0;
    // The match is copied before globfree releases the strings.
    if (found)
        match = g.gl_pathv[0];
    globfree(&g);
    return found;
}

struct Entry {
    std::string name;
    bool folder = false; // a real folder, never a link to one
    bool link = false;
    // Only regular files have a size here; links and special files count as 0.
    int64_t size = 0;
};

// Lists a folder without "." and "..", never following links; false when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<Entry>& entries) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    // Closes the directory on every exit, including an exception while entries are added.
    std::unique_ptr<DIR, int (*)(DIR*)> guard(dir, closedir);
    const std::string base = WithDelimiter(folder);
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // An entry that vanished after readdir named it is left out without failing the listing.
        if (lstat((base + name).c_str(), &st) != 0)
            continue;
        Entry e;
        e.name = name;
        e.link = S_ISLNK(st.st_mode);
        e.folder = S_ISDIR(st.st_mode);
        e.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
        entries.push_back(std::move(e));
    }
    return true;
}

// Unit-level relay of CopyDirectory: one tree copy at a time.
struct CopyRelay {
    int64_t total = 0;
    // Bytes of the files already finished. Added to the current file's progress it gives the
    // position in the whole tree: 300 finished and 50 under way are reported as 350.
    int64_t copied = 0;
    ProgressRoutine routine = nullptr;
} g_relay;

// Replaces the file's own size and position with those of the tree. The routine's answer is not
// passed on, so a tree copy is stopped through the cancel flag.
DWORD RelayProgress(LONGLONG, LONGLONG transferred, LONGLONG streamSize, LONGLONG streamTransferred,
                    DWORD streamNumber, DWORD reason, HANDLE source, HANDLE target, LPVOID data) {
    if (g_relay.routine)
        g_relay.routine(g_relay.total, g_relay.copied + transferred, streamSize, streamTransferred,
                        streamNumber, reason, source, target, data);
    return PROGRESS_CONTINUE;
}

// While these two are empty, the real shutdown and the real dialog are used.
ShutdownCall g_shutdown;
FolderDialog g_folderDialog;

} // namespace

// Answers 0 for nothing, 1 for a file and 2 for a folder. Links are followed for the kind, so a
// link to a folder gives 2. Trailing slashes are dropped first, and wildcards judge the first
// match.
int FileExists(const std::string& path) {
    std::string match;
    if (!FindFirst(WithoutDelimiter(path), match))
        return 0;
    struct stat st;
    if (stat(match.c_str(), &st) != 0)
        return 1; // a dangling link is still a file entry
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Zero stands for a missing file, a folder and an empty file alike; callers that need the
// difference must ask FileExists.
int64_t FileSize(const std::string& path) {
    std::string match;
    if (!FindFirst(path, match))
        return 0;
    struct stat st;
    if (stat(match.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return st.st_size;
}

int64_t DirectorySize(std::string path) {
    std::vector<Entry> entries;
    if (!ListFolder(WithoutDelimiter(path), entries))
        return 0;
    int64_t total = 0;
    for (const Entry& e : entries) {
        if (e.folder) {
            // Dot-folders are left out but dot-files are counted, the same choice CopyDirectory
            // makes, so this sum can serve as its progress total.
            if (e.name[0] != '.')
                total += DirectorySize(WithDelimiter(path) + e.name);
        } else {
            total += e.size;
        }
    }
    return total;
}

// A missing folder counts as empty, while an existing one that cannot be read counts as not empty.
bool IsDirectoryEmpty(std::string path) {
    path = WithoutDelimiter(path);
    if (!DirectoryExists(path))
        return true;
    std::vector<Entry> entries;
    if (!ListFolder(path, entries))
        return false;
    return entries.empty();
}

long FileCount(std::string path, bool recursive) {
    std::vector<Entry> entries;
    if (!ListFolder(WithoutDelimiter(path), entries))
        return 0;
    long count = 0;
    for (const Entry& e : entries) {
        // Anything that is not a real folder counts, including a link to a folder.
        if (!e.folder)
            ++count;
        else if (recursive && e.name[0] != '.')
            count += FileCount(WithDelimiter(path) + e.name, true);
    }
    return count;
}

// An empty path answers 0 and a failed query -1, so the two can be told apart.
int64_t DiskFree(std::string path) {
    if (path.empty())
        return 0;
    struct statvfs vfs;
    if (statvfs(path.c_str(), &vfs) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4,096,000.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

bool GetDiskFreeSpaceA(const std::string& path, int64_t& freeToCaller) {
    struct statvfs vfs;
    if (statvfs(path.empty() ? "." : path.c_str(), &vfs) != 0)
        return false;
    freeToCaller = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    return true;
}

// Copies in blocks of up to 1 MiB, reporting after each one. A copy that is cancelled or fails
// once the data loop is reached removes the target.
bool CopyFileA(const std::string& from, std::string to, ProgressRoutine progress, int* cancel,
               unsigned long flags) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    // Asking the open descriptor, not the name, makes sure the facts belong to the file that will
    // be read.
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return false;
    }
    int outFlags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (flags & COPY_FILE_FAIL_IF_EXISTS)
        outFlags |= O_EXCL;
    // Opened without O_TRUNC on purpose, because the identity check must come before any data is
    // dropped. The permission bits follow the source, reduced by the umask.
    const int out = open(to.c_str(), outFlags, st.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    // The target is emptied only once it is known not to be the source itself (by another
    // name or a hard link): truncating that would lose the file and still report a copy.
    struct stat target;
    if (fstat(out, &target) != 0 || (target.st_dev == st.st_dev && target.st_ino == st.st_ino) ||
        (S_ISREG(target.st_mode) && ftruncate(out, 0) != 0)) {
        // The target is not unlinked on this path, since its name may lead to the source.
        close(out);
        close(in);
        return false;
    }
    const int64_t total = st.st_size;
    int64_t done = 0;
    bool ok = true;
    // Without a routine the copy starts quiet, and report then just says to go on.
    bool quiet = progress == nullptr;
    auto report = [&](DWORD reason) {
        if (quiet)
            return true;
        const DWORD answer =
            progress(total, done, total, done, 1, reason, nullptr, nullptr, nullptr);
        // PROGRESS_QUIET lets the copy run to its end without further calls, whereas cancel and
        // stop both end it.
        if (answer == PROGRESS_QUIET)
            quiet = true;
        return answer != PROGRESS_CANCEL && answer != PROGRESS_STOP;
    };
    // Sent before any data, with 0 bytes done; for an empty file it is the only report.
    ok = report(CALLBACK_STREAM_SWITCH);
    std::vector<char> buffer(1 << 20);
    while (ok) {
        // Checked before each block, so a cancel takes effect within one block.
        if (cancel && *cancel) {
            ok = false;
            break;
        }
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0) {
            // A read interrupted by a signal has failed with nothing lost, so it is tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // write may accept fewer bytes than offered; the loop sends the rest from the offset
        // reached.
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = write(out, buffer.data() + off, n - off);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok)
            break;
        done += n;
        ok = report(CALLBACK_CHUNK_FINISHED);
    }
    // Some file systems report a failed write only on close, so its result decides too.
    if (close(out) != 0)
        ok = false;
    close(in);
    if (!ok)
        unlink(to.c_str()); // no half-written target is left behind
    return ok;
}

// Copies files and links one by one and calls itself for subfolders. The first failure ends the
// whole copy, and what was already copied stays. The self-copy check and the progress set-up run
// only for the outermost call, level 0.
bool CopyDirectory(std::string from, std::string to, ProgressRoutine progress, int* cancel,
                   unsigned long flags, long level) {
    from = WithDelimiter(from);
    to = WithDelimiter(to);
    if (level == 0) {
        // A tree copied into itself would grow without end.
        char* realFrom = realpath(from.c_str(), nullptr);
        if (realFrom) {
            std::string src = WithDelimiter(realFrom);
            free(realFrom);
            std::string dst = to;
            if (!dst.empty() && dst[0] != '/') {
                char cwd[4096];
                if (getcwd(cwd, sizeof cwd))
                    dst = WithDelimiter(cwd) + dst;
            }
            // Resolve the longest existing part of the target.
            std::string probe = WithoutDelimiter(dst), rest;
            char* real = nullptr;
            // Cuts components off the end until the remainder exists. For "/data/new/sub" with
            // only "/data" present, rest becomes "/new/sub" and is put back behind the resolved
            // "/data".
            while (!probe.empty() && !(real = realpath(probe.c_str(), nullptr))) {
                const size_t slash = probe.rfind('/');
                if (slash == std::string::npos || slash == 0) {
                    probe.clear();
                    break;
                }
                rest = probe.substr(slash) + rest;
                probe.resize(slash);
            }
            if (real) {
                dst = WithDelimiter(std::string(real) + rest);
                free(real);
            }
            // Both paths end in a slash, so "/a/bc/" is not taken to lie inside "/a/b/". Equal
            // paths are refused too.
            if (dst.compare(0, src.size(), src) == 0)
                return false;
        }
    }
    if (!DirectoryExists(to)) {
        // Create the target with all missing parents.
        std::string partial;
        size_t pos = 0;
        // Starting at pos + 1 skips the leading slash, and the trailing slash makes the last
        // component count: "/a/b/" creates "/a", then "/a/b".
        while ((pos = to.find('/', pos + 1)) != std::string::npos) {
            partial = to.substr(0, pos);
            // EEXIST is accepted because the folder may have been created since the test.
            if (!DirectoryExists(partial) && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
        if (!DirectoryExists(to))
            return false;
    }
    // Nested calls receive RelayProgress as their routine; storing that here would make the relay
    // call itself without end.
    if (level == 0) {
        g_relay.copied = 0;
        g_relay.total = DirectorySize(from);
        g_relay.routine = progress;
    }
    std::vector<Entry> entries;
    // A source folder that cannot be listed is treated as having nothing to copy.
    if (!ListFolder(WithoutDelimiter(from), entries))
        return true;
    for (const Entry& e : entries) {
        if (e.folder) {
            // Dot-folders are skipped, whereas dot-files are copied.
            if (e.name[0] == '.')
                continue;
            if (!CopyDirectory(from + e.name + "/", to + e.name + "/", RelayProgress, cancel, flags,
                               level + 1))
                return false;
        } else if (e.link) {
            // A link is copied as a link, never followed out of the tree.
            std::vector<char> target(4096);
            ssize_t n;
            // readlink cuts a long target without an error, so a completely filled buffer may hold
            // only part of it. The buffer doubles from 4096 bytes up to 1 MiB, and a result that
            // still fills it fails the copy.
            while ((n = readlink((from + e.name).c_str(), target.data(), target.size())) ==
                       static_cast<ssize_t>(target.size()) &&
                   target.size() < (1u << 20))
                target.resize(target.size() * 2);
            if (n < 0 || n == static_cast<ssize_t>(target.size()))
                return false;
            const std::string dest = to + e.name;
            struct stat st;
            // symlink does not overwrite, so an existing file or link is removed first; a folder
            // in its place is an error.
            if (lstat(dest.c_str(), &st) == 0) {
                if (flags & COPY_FILE_FAIL_IF_EXISTS)
                    return false;
                if (S_ISDIR(st.st_mode) || unlink(dest.c_str()) != 0)
                    return false;
            }
            if (symlink(std::string(target.data(), n).c_str(), dest.c_str()) != 0)
                return false;
        } else {
            if (!CopyFileA(from + e.name, to + e.name, RelayProgress, cancel, flags))
                return false;
            // Raised only after the file is finished, because during the copy the relay adds that
            // file's own progress.
            g_relay.copied += e.size;
        }
    }
    return true;
}

// Deletes depth first and carries on after a failure, so as much as possible goes and the answer
// tells whether anything remained. Exceptions also come out as false.
bool DeleteDirectory(std::string path, bool contentsOnly) {
    try {
        // A link given as the tree itself is removed as a link, never followed.
        struct stat top;
        // The trailing slash has to go, since with it lstat would look at the link's target.
        if (lstat(WithoutDelimiter(path).c_str(), &top) == 0 && S_ISLNK(top.st_mode))
            return !contentsOnly && unlink(WithoutDelimiter(path).c_str()) == 0;
        path = WithDelimiter(path);
        bool result = true;
        std::vector<Entry> entries;
        // A folder that cannot be opened, for instance because it does not exist, counts as done.
        if (!ListFolder(WithoutDelimiter(path), entries))
            return true;
        for (const Entry& e : entries) {
            if (e.folder) {
                // A dot-folder is kept, so its parent is not empty and the rmdir of that parent
                // fails.
                if (e.name[0] == '.')
                    continue;
                if (!DeleteDirectory(path + e.name, false))
                    result = false;
            } else if (unlink((path + e.name).c_str()) != 0) {
                // Links are removed themselves, never followed.
                result = false;
            }
        }
        if (!contentsOnly && rmdir(WithoutDelimiter(path).c_str()) != 0)
            result = false;
        return result;
    } catch (...) {
        return false;
    }
}

// An unset or empty TMPDIR means /tmp. The caller's string changes only on success.
bool GetTempPathA(std::string& path) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    if (!DirectoryExists(dir))
        return false;
    path = WithDelimiter(dir);
    return true;
}

bool GetTempFileNameA(std::string& path) {
    std::string dir;
    if (!GetTempPathA(dir))
        return false;
    std::string name = dir + "KivXXXXXX.tmp";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    // mkstemps needs a writable, terminated buffer and replaces the six X characters; 4 is the
    // length of the suffix ".tmp" that it must leave alone.
    const int fd = mkstemps(buf.data(), 4);
    if (fd < 0)
        return false;
    // The empty file stays on disk, which keeps the name reserved until the caller uses or deletes
    // it.
    close(fd);
    path = buf.data();
    return true;
}

// Tests for forbidden characters only, so an empty name passes.
bool CheckFileName(const std::string& name) {
    return name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

// Tries "_001" to "_099" in turn: base "Book" with ".txt" first gives "Book_001.txt". An empty
// result means all are taken. Nothing is created, so the name is not reserved.
std::string GenerateFileName(const std::string& folder, const std::string& base,
                             const std::string& ext) {
    for (int n = 1; n <= 99; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        // The extension is appended to the numbered name, so a dot in base stays.
        const std::string candidate = WithDelimiter(folder) + base + "_" + number + ext;
        if (FileExists(candidate) == 0)
            return candidate;
    }
    return std::string();
}

// All divisions drop the remainder: 1536 bytes show as "1 kb".
std::string MinimizeFileSize(int64_t size) {
    char buf[64];
    if (size < 1024) {
        std::snprintf(buf, sizeof buf, "%lld bytes", static_cast<long long>(size));
    } else if (size < 1048576) {
        std::snprintf(buf, sizeof buf, "%lld kb", static_cast<long long>(size / 1024));
    } else if (size >= 1073741824LL) {
        const long long whole = size / 1073741824LL;
        const long long hundredths = (size % 1073741824LL) * 100 / 1073741824LL;
        std::snprintf(buf, sizeof buf, "%lld.%02lld Gb", whole, hundredths);
    } else {
        const long long whole = size / 1048576;
        // The remainder is scaled to hundredths in integers: 1572864 bytes leave 524288, times 100
        // over 1048576 is 50, shown as "1.50 Mb".
        const long long hundredths = (size % 1048576) * 100 / 1048576;
        std::snprintf(buf, sizeof buf, "%lld.%02lld Mb", whole, hundredths);
    }
    return buf;
}

// A time of all zero bits stands for "not set".
bool ValidFileTime(FILETIME t) {
    return t.dwLowDateTime != 0 || t.dwHighDateTime != 0;
}

// The lowest set bit wins: mask 4 gives 'C'. With none of the 26 bits set the letter has moved one
// past 'Z', to '['.
char FirstDriveFromMask(unsigned long mask) {
    char letter = 'A';
    for (int bit = 0; bit < 26; ++bit, ++letter) {
        if (mask & (1ul << bit))
            return letter;
    }
    return letter;
}

// The drive part of a POSIX path is its root "/".
std::string ExtractDrive(std::string path) {
    return !path.empty() && path[0] == '/' ? "/" : std::string();
}

// Drops only the one leading slash; a relative path comes back unchanged.
std::string ExcludeDrive(std::string path) {
    return !path.empty() && path[0] == '/' ? path.substr(1) : path;
}

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // mountinfo writes spaces and similar characters as a backslash and three octal digits:
        // "My\040Disk" becomes "My Disk". A backslash without three octal digits after it is kept
        // as it is.
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (oct.size() == 3 &&
                std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

struct MountInfo {
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

// Finds the mount with the longest mount point that contains the path. The path is resolved first,
// so a link is judged by where it leads, and a path that does not exist has no mount.
bool FindMount(const std::string& path, MountInfo& found) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return false;
    const std::string canonical = real;
    free(real);
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source super
        std::vector<std::string> f;
        size_t pos = 0;
        while (pos < line.size()) {
            const size_t sp = line.find(' ', pos);
            f.push_back(line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
            if (sp == std::string::npos)
                break;
            pos = sp + 1;
        }
        // The number of optional fields varies, so the file system type and source are found by
        // the "-" that precedes them and not by a fixed index.
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || dash + 2 >= f.end())
            continue;
        const std::string mp = Unescape(f[4]);
        const bool under =
            mp == "/" || canonical == mp || canonical.compare(0, mp.size() + 1, mp + "/") == 0;
        // On equal length the later line wins, because a later mount on the same point hides the
        // earlier one.
        if (under && mp.size() >= found.mountPoint.size()) {
            found.mountPoint = mp;
            found.fsType = *(dash + 1);
            found.source = Unescape(*(dash + 2));
            any = true;
        }
    }
    return any;
}

// Sources outside /dev, such as network shares, are never removable. Device links are resolved to
// the kernel's name, which is how /sys lists block devices.
bool RemovableDevice(const std::string& source) {
    if (source.compare(0, 5, "/dev/") != 0)
        return false;
    char* real = realpath(source.c_str(), nullptr);
    std::string dev = real ? real : source;
    free(real);
    dev = dev.substr(dev.rfind('/') + 1);
    // A partition has no flag of its own: for "sdb1" the first file is missing, and the second
    // reaches the disk's folder above it.
    for (const std::string& probe :
         {"/sys/class/block/" + dev + "/removable", "/sys/class/block/" + dev + "/../removable"}) {
        std::ifstream f(probe);
        int flag = 0;
        if (f >> flag)
            return flag == 1;
    }
    return false;
}

} // namespace

std::string MountPointOf(const std::string& path) {
    MountInfo m;
    return FindMount(path, m) ? m.mountPoint : std::string();
}

// The file system type outranks the device flag, so an optical disc in a removable drive is still
// DRIVE_CDROM.
UINT DriveTypeOfMount(const std::string& fsType, bool removableDevice) {
    static const char* const remote[] = {
        "nfs", "nfs4", "cifs",      "smb3",  "smbfs",       "sshfs",       "fuse.sshfs", "afs",
        "9p",  "ceph", "glusterfs", "davfs", "fuse.davfs2", "fuse.rclone", "ncpfs",      "coda"};
    for (const char* r : remote) {
        if (fsType == r)
            return DRIVE_REMOTE;
    }
    if (fsType == "iso9660" || fsType == "udf")
        return DRIVE_CDROM;
    if (fsType == "tmpfs" || fsType == "ramfs")
        return DRIVE_RAMDISK;
    if (removableDevice)
        return DRIVE_REMOVABLE;
    if (fsType.empty())
        return DRIVE_UNKNOWN;
    return DRIVE_FIXED;
}

// An empty path and one that cannot be resolved both answer DRIVE_NO_ROOT_DIR.
UINT DriveType(const std::string& path) {
    MountInfo m;
    if (path.empty() || !FindMount(path, m))
        return DRIVE_NO_ROOT_DIR;
    return DriveTypeOfMount(m.fsType, RemovableDevice(m.source));
}

FolderFacts ProbeFolder(const std::string& path) {
    FolderFacts facts;
    if (path.empty())
        return facts;
    facts.hasPath = true;
    MountInfo m;
    if (FindMount(path, m)) {
        facts.driveType = DriveTypeOfMount(m.fsType, RemovableDevice(m.source));
        char* real = realpath(path.c_str(), nullptr);
        // A folder is a drive root when its resolved path is the mount point itself.
        facts.driveRoot = real && m.mountPoint == real;
        free(real);
    } else {
        facts.driveType = DRIVE_NO_ROOT_DIR;
    }
    struct stat st;
    // The slash is stripped so that lstat sees the link and not the folder it leads to.
    facts.link = lstat(WithoutDelimiter(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // access also fails for a path that does not exist, so such a path counts as read-only.
    facts.readOnly = access(path.c_str(), W_OK) != 0;
    return facts;
}

// Each option only takes folders away: with none set, any folder that has a path is allowed.
bool FolderAllowed(const FolderFacts& f, KivSelDirSet options) {
    if (!f.hasPath)
        return false;
    if (options.Contains(sdpNoRemovable) && f.driveType == DRIVE_REMOVABLE)
        return false;
    if (options.Contains(sdpNoCDROM) && f.driveType == DRIVE_CDROM)
        return false;
    if (options.Contains(sdpNoRAMDisk) && f.driveType == DRIVE_RAMDISK)
        return false;
    // An unresolvable location is refused together with network ones, since nothing shows it to be
    // local.
    if (options.Contains(sdpNoRemote) &&
        (f.driveType == DRIVE_REMOTE || f.driveType == DRIVE_NO_ROOT_DIR))
        return false;
    if (options.Contains(sdpNoDriveRoot) && f.driveRoot)
        return false;
    if (options.Contains(sdpNoLink) && f.link)
        return false;
    if (options.Contains(sdpNoReadOnly) && f.readOnly)
        return false;
    return true;
}

void SetFolderDialog(FolderDialog dialog) {
    g_folderDialog = std::move(dialog);
}

bool RealFolderDialog(const std::string& caption, std::string& path, KivSelDirSet options,
                      void* owner); // KivFolderDialog.cpp, when the widget toolkit is built

// The dialog works on a copy, so the caller's path changes only when a folder was chosen and
// allowed.
bool SelectDirectory(std::string caption, std::string* path, KivSelDirSet options, void* owner) {
    if (!path)
        return false;
    std::string chosen = *path;
    bool ok = false;
    try {
        ok = g_folderDialog ? g_folderDialog(caption, chosen, options, owner)
                            : RealFolderDialog(caption, chosen, options, owner);
    } catch (...) {
        ok = false;
    }
    // The options are applied again here because an installed dialog need not enforce them.
    if (!ok || chosen.empty() || !FolderAllowed(ProbeFolder(chosen), options))
        return false;
    *path = chosen;
    return true;
}

namespace {
bool RealShutdown(unsigned flags) {
    // logind decides whether the user may do it; no shell is involved.
    std::vector<std::string> args = {"systemctl", (flags & EWX_REBOOT) ? "reboot" : "poweroff"};
    if (flags & EWX_FORCE)
        args.push_back("--ignore-inhibitors");
    // Built only after args is complete: adding a string could move the others and leave these
    // pointers dangling.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Waits for the command to finish, going on after signals, and so also reaps the child.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // Only a normal exit with status 0 counts as success.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

void SetShutdownCall(ShutdownCall call) {
    g_shutdown = std::move(call);
}

bool ShutdownWindows(bool reboot, bool force) {
    const unsigned flags = (reboot ? EWX_REBOOT : EWX_POWEROFF) | (force ? EWX_FORCE : 0u);
    return g_shutdown ? g_shutdown(flags) : RealShutdown(flags);
}

// ---- item-id lists ----

namespace {
// Copied bytewise because an item can start at an odd address, after a name of odd length.
USHORT ItemSize(const ITEMIDLIST* p) {
    USHORT cb;
    std::memcpy(&cb, p, sizeof cb);
    return cb;
}
void SetItemSize(void* p, USHORT cb) {
    std::memcpy(p, &cb, sizeof cb);
}
// At the terminator the size is 0 and the pointer would not move, so loops must test the size
// before stepping.
const ITEMIDLIST* Next(const ITEMIDLIST* p) {
    return reinterpret_cast<const ITEMIDLIST*>(reinterpret_cast<const BYTE*>(p) + ItemSize(p));
}
} // namespace

void* ShellAlloc(size_t size) {
    // malloc(0) may return null, which callers would take for a failed allocation.
    return std::malloc(size ? size : 1);
}
void ShellFree(void* p) {
    std::free(p);
}

ITEMIDLIST* CreatePIDL(int size) {
    if (size <= 0)
        return nullptr;
    void* p = ShellAlloc(static_cast<size_t>(size));
    if (!p)
        return nullptr;
    // Zeroing the first bytes makes a new block of two bytes or more read as an empty list; the
    // rest stays uninitialised.
    std::memset(p, 0, std::min(size, 4));
    return static_cast<ITEMIDLIST*>(p);
}

void DisposePIDL(ITEMIDLIST* pidl) {
    if (pidl)
        ShellFree(pidl);
}

ITEMIDLIST* NextPIDL(ITEMIDLIST* pidl) {
    return reinterpret_cast<ITEMIDLIST*>(reinterpret_cast<BYTE*>(pidl) + ItemSize(pidl));
}

// Counts the two-byte terminator: items of 5 and 3 bytes give 10. An empty list has size 2, null
// has 0.
UINT PIDLSize(const ITEMIDLIST* pidl) {
    if (!pidl)
        return 0;
    UINT size = sizeof(USHORT);
    for (const ITEMIDLIST* p = pidl; ItemSize(p) != 0; p = Next(p))
        size += ItemSize(p);
    return size;
}

ITEMIDLIST* CopyPIDL(const ITEMIDLIST* pidl) {
    const UINT size = PIDLSize(pidl);
    if (size == 0)
        return nullptr;
    ITEMIDLIST* copy = CreatePIDL(static_cast<int>(size));
    if (copy)
        std::memcpy(copy, pidl, size);
    return copy;
}

// Answers a pointer to the last item inside the same list and changes nothing. An empty list
// answers its own start, and the result must not be freed separately.
ITEMIDLIST* StripLastID(ITEMIDLIST* pidl) {
    if (!pidl)
        return nullptr;
    ITEMIDLIST* last = pidl;
    for (ITEMIDLIST* p = pidl; ItemSize(p) != 0; p = NextPIDL(p))
        last = p;
    return last;
}

ITEMIDLIST* ConcatPIDLs(const ITEMIDLIST* first, const ITEMIDLIST* second) {
    // The first list gives up its terminator so that the walk runs on into the second: sizes 10
    // and 6 make 8 + 6 = 14. Two nulls give an empty list.
    const UINT a = first ? PIDLSize(first) - sizeof(USHORT) : 0;
    const UINT b = second ? PIDLSize(second) : sizeof(USHORT);
    ITEMIDLIST* out = CreatePIDL(static_cast<int>(a + b));
    if (!out)
        return nullptr;
    BYTE* dst = reinterpret_cast<BYTE*>(out);
    if (a)
        std::memcpy(dst, first, a);
    if (second)
        std::memcpy(dst + a, second, b);
    else
        SetItemSize(dst + a, 0);
    return out;
}

ITEMIDLIST* CopyITEMID(const ITEMIDLIST* item) {
    if (!item)
        return nullptr;
    const USHORT cb = ItemSize(item);
    // Room for the one item and a terminator, so that the copy is a complete list of its own.
    ITEMIDLIST* out = CreatePIDL(cb + static_cast<int>(sizeof(USHORT)));
    if (!out)
        return nullptr;
    std::memcpy(out, item, cb);
    SetItemSize(reinterpret_cast<BYTE*>(out) + cb, 0);
    return out;
}

ITEMIDLIST* PathToPIDL(const std::string& path) {
    const std::vector<std::string> parts = text::PathSteps(path);
    size_t size = sizeof(USHORT);
    for (const auto& p : parts) {
        // The item's size field has 16 bits and includes itself, which limits a name to 65533
        // bytes.
        if (p.size() > 0xFFFF - sizeof(USHORT))
            return nullptr;
        // Each item is a size field and the bare name bytes: parts "ab" and "cde" take 4 + 5, plus
        // 2 for the terminator, 11 in all.
        size += sizeof(USHORT) + p.size();
    }
    ITEMIDLIST* out = CreatePIDL(static_cast<int>(size));
    if (!out)
        return nullptr;
    BYTE* dst = reinterpret_cast<BYTE*>(out);
    for (const auto& p : parts) {
        SetItemSize(dst, static_cast<USHORT>(sizeof(USHORT) + p.size()));
        std::memcpy(dst + sizeof(USHORT), p.data(), p.size());
        dst += sizeof(USHORT) + p.size();
    }
    SetItemSize(dst, 0);
    return out;
}

std::string ItemName(const ITEMIDLIST* item) {
    // A size of 2 or less leaves no name bytes, and subtracting the field from a smaller size
    // would wrap.
    if (!item || ItemSize(item) <= sizeof(USHORT))
        return std::string();
    return std::string(reinterpret_cast<const char*>(item) + sizeof(USHORT),
                       ItemSize(item) - sizeof(USHORT));
}

std::string PIDLToPath(const ITEMIDLIST* pidl) {
    if (!pidl)
        return std::string();
    std::string path;
    for (const ITEMIDLIST* p = pidl; ItemSize(p) != 0; p = Next(p))
        path += "/" + ItemName(p);
    // An empty list is the root folder, while a null list gives an empty string.
    return path.empty() ? "/" : path;
}

} // namespace KIVUTILS
