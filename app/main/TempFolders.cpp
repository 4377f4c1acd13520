/*
 * Makes uniquely named working folders and tells those in use from abandoned ones by a lock on a
 * file inside. The open descriptor is what holds a lock, so it stays in a mutex-guarded map until
 * the folder is released or the process ends. The cleaning pass skips folders in that map, then
 * tries the lock of each remaining candidate before removing it with its contents.
 */
#include "app/main/TempFolders.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace apptemp {

namespace {

constexpr const char* kLockName = ".lock";
constexpr auto kLocklessAge = std::chrono::hours(24);

std::mutex g_mutex;
std::map<std::string, int> g_locks; // folder -> open lock file

// Opens the folder's lock file without following links; -1 when there is none.
int OpenLock(const fs::path& folder, bool create) {
    const std::string path = (folder / kLockName).string();
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0),
                  0600);
}

} // namespace

std::string MakeTempFolder(const fs::path& base) {
    std::string tmpl = (base / (std::string(kPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        return {};
    // mkdtemp has replaced the X's in place, so tmpl now holds the real path.
    const int fd = OpenLock(tmpl, true);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::lock_guard lock(g_mutex);
        g_locks[tmpl] = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
    return tmpl;
}

void ReleaseTempFolder(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    auto it = g_locks.find(folder);
    if (it == g_locks.end())
        return;
    ::close(it->second);
    g_locks.erase(it);
}

int RemoveAbandonedTempFolders(const fs::path& base) {
    std::error_code ec;
    int removed = 0;
    const std::string prefix = kPrefix;
    // A base that cannot be read yields no entries, and the answer is then 0.
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st {};
        // Only our own real folders: never a link someone planted, never another user's.
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        {
            std::lock_guard lock(g_mutex);
            if (g_locks.count(e.path().string()))
                continue; // ours, in use
        }
        const int fd = OpenLock(e.path(), false);
        if (fd >= 0) {
            // LOCK_NB makes a held lock fail at once, so cleaning never waits for another program.
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (held)
                continue; // a running program's
        } else {
            // A folder two hours old stays, which also covers one just made whose lock file is
            // still to come.
            const auto age = fs::file_time_type::clock::now() - fs::last_write_time(e.path(), ec);
            if (ec || age < kLocklessAge)
                continue;
        }
        fs::remove_all(e.path(), ec);
        if (!ec)
            ++removed;
    }
    return removed;
}

} // namespace apptemp
