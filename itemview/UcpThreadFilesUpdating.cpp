/*
 * Watches one directory through inotify on its own thread and reports changes to OnFileChange on
 * the thread that created the hidden window. SetPidl stores a requested path and wakes the
 * watching thread, which moves the watch, turns events into records, pairs the halves of renames
 * and hands the records over one at a time. HandOver posts a window message and waits until
 * DoOnFileChange has run the event or a stop is requested. Paths, the current change and the flags
 * are shared under the mutex; the watch descriptor and the size table belong to the watching
 * thread.
 */
#include "itemview/UcpThreadFilesUpdating.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "components/KivShellFolder.h"

namespace {

std::once_flag g_sharedOnce;
UINT g_message = 0;

void RegisterShared(WNDPROC proc) {
    // The constructor and NotificationMessage can each come first. Either way the message number
    // is set before the first window exists.
    std::call_once(g_sharedOnce, [proc] {
        g_message = RegisterWindowMessage("ThreadFilesUpdatingNotification");
        WNDCLASS wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = UcpThreadFilesUpdating::WindowClassName;
        RegisterClass(&wc);
    });
}

// Names and sizes only: attribute and time changes are not watched.
constexpr int kRenameHalfWaitMs = 50;

// IN_ONLYDIR makes adding a watch fail on anything but a directory, which ApplyPendingPath then
// treats as a path that cannot be opened.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

UINT UcpThreadFilesUpdating::NotificationMessage() {
    RegisterShared(&UcpThreadFilesUpdating::WndProc);
    return g_message;
}

UcpThreadFilesUpdating::UcpThreadFilesUpdating(IShellFolder* shellFolder, bool createSuspended)
    : TThread(true), shellFolder_(shellFolder) {
    if (shellFolder_)
        shellFolder_->AddRef();
    RegisterShared(&UcpThreadFilesUpdating::WndProc);
    wnd_ = CreateWindowEx(0, WindowClassName, WindowTitle, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          nullptr, nullptr);
    if (wnd_)
        SetWindowLongPtr(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!createSuspended)
        Start();
}

UcpThreadFilesUpdating::~UcpThreadFilesUpdating() {
    // Set when the event handler frees the watcher: the flag lives on DoOnFileChange's stack and
    // tells it not to touch the members again.
    if (freedDuringChange_)
        *freedDuringChange_ = true;
    // Must come before WaitFor: the thread may be waiting in HandOver for this very thread to
    // handle a message, and the stop flag ends that wait.
    Stop();
    if (!Suspended())
        WaitFor();
    // The window goes first: a change posted but not yet dispatched is dropped with it.
    if (wnd_)
        DestroyWindow(wnd_);
    if (inotifyFd_ >= 0)
        close(inotifyFd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
    if (shellFolder_)
        shellFolder_->Release();
}

void UcpThreadFilesUpdating::Wake() {
    if (wakeFd_ >= 0) {
        // The eventfd counter stays readable until it is read, so a wake sent before the thread
        // reaches poll is not lost, and several wakes merge into one.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

void UcpThreadFilesUpdating::Stop() {
    // The thread can sleep in two places: the notification ends a wait in HandOver and the wake
    // ends a poll. Termination is requested first, so the woken thread finds it set.
    Terminate();
    {
        std::lock_guard lock(m_);
        stop_ = true;
        cv_.notify_all();
    }
    Wake();
}

std::string UcpThreadFilesUpdating::DirectoryPath() const {
    std::lock_guard lock(m_);
    return path_;
}

void UcpThreadFilesUpdating::SetPidl(ITEMIDLIST* pidl) {
    std::string path;
    if (pidl) {
        // A null pidl leaves the path empty, which ends the current watch without starting
        // another. A display name that is not an absolute path is replaced by the one from
        // PIDLToPath.
        path = KIVUTILS::DisplayNameABS(shellFolder_, pidl, true);
        if (path.empty() || path[0] != '/')
            path = KIVUTILS::PIDLToPath(pidl);
    }
    bool terminated;
    {
        std::lock_guard lock(m_);
        requested_ = path;
        pathChanged_ = true;
        // Reported at once; the thread opens the directory before its next read.
        path_ = path;
        terminated = stop_;
    }
    Wake();
    // The first call starts a thread that was created suspended; after Stop it is not started
    // again.
    if (Suspended() && !terminated)
        Start();
}

void UcpThreadFilesUpdating::ApplyPendingPath() {
    std::string path;
    {
        std::lock_guard lock(m_);
        if (!pathChanged_)
            return;
        // The request is copied and its flag cleared in one locked step. The directory work below
        // runs unlocked, so SetPidl never waits for a long scan.
        pathChanged_ = false;
        path = requested_;
    }
    if (watch_ >= 0) {
        inotify_rm_watch(inotifyFd_, watch_);
        watch_ = -1;
    }
    sizes_.clear();
    // The watch is added before the scan, so an entry created while the scan runs still raises an
    // event.
    if (!path.empty() && inotifyFd_ >= 0)
        watch_ = inotify_add_watch(inotifyFd_, path.c_str(), kWatchMask);
    if (watch_ >= 0) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
             it.increment(ec)) {
            struct stat st;
            if (lstat(it->path().c_str(), &st) == 0)
                sizes_[it->path().filename().string()] = st.st_size;
        }
    }
    std::lock_guard lock(m_);
    // With a newer request pending, path_ already holds that newer path and must stay.
    if (!pathChanged_ && watch_ < 0)
        path_.clear(); // a directory that cannot be opened is not watched
}

// Answers false only after a stop, which tells Execute to drop the remaining records. A message
// that cannot be posted counts as done, so the next record gets its turn.
bool UcpThreadFilesUpdating::HandOver(DWORD action, const std::string& path) {
    std::unique_lock lock(m_);
    if (stop_)
        return false;
    changedPath_ = path;
    action_ = action;
    // Reset before posting, because the answer can arrive before the wait below begins; the
    // predicate then finds it already set.
    handled_ = false;
    lock.unlock();
    if (!PostMessage(wnd_, NotificationMessage(), reinterpret_cast<WPARAM>(this), 0))
        return true; // nobody to hand it to
    lock.lock();
    cv_.wait(lock, [this] { return handled_ || stop_; });
    return !stop_;
}

void UcpThreadFilesUpdating::DoOnFileChange() {
    DWORD action;
    std::string path;
    {
        std::lock_guard lock(m_);
        action = action_;
        path = changedPath_;
    }
    bool freed = false;
    freedDuringChange_ = &freed;
    // The destructor releases the waiting thread even when the handler throws. The handler itself
    // runs outside the lock, which SetPidl, Stop and DirectoryPath take.
    struct Done {
        UcpThreadFilesUpdating* self;
        bool* freed;
        ~Done() {
            if (*freed)
                return; // the destructor has already ended the thread
            self->freedDuringChange_ = nullptr;
            std::lock_guard lock(self->m_);
            self->handled_ = true;
            self->cv_.notify_all();
        }
    } done{this, &freed};
    if (OnFileChange)
        OnFileChange(this, action, path);
}

LRESULT UcpThreadFilesUpdating::WndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_CREATE)
        return 0;
    if (msg == g_message && g_message != 0) {
        // The window belongs to the watcher, so the word parameter is that watcher.
        auto* self =
            reinterpret_cast<UcpThreadFilesUpdating*>(GetWindowLongPtr(wnd, GWLP_USERDATA));
        if (self && reinterpret_cast<WPARAM>(self) == w)
            self->DoOnFileChange();
        return 0;
    }
    return DefWindowProc(wnd, msg, w, l);
}

// Records the entry's current size and answers whether it is new or different: with 10 stored, a
// file still at 10 gives false, while 12 is stored and gives true. An entry that has already
// vanished gives false and leaves the table alone.
bool UcpThreadFilesUpdating::NoteSize(const std::string& dir, const std::string& name) {
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) != 0)
        return false;
    auto it = sizes_.find(name);
    if (it != sizes_.end() && it->second == st.st_size)
        return false;
    sizes_[name] = st.st_size;
    return true;
}

void UcpThreadFilesUpdating::ParseEvents(const char* buffer, ssize_t len, const std::string& dir,
                                         std::vector<Record>& records, bool& lostDirectory) {
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= len;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
        // Events vary in length: each header is followed by ev->len bytes of padded name, so the
        // offset moves by both.
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        // Events still queued from an earlier watch carry its descriptor and are skipped.
        if (ev->wd != watch_)
            continue;
        if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            lostDirectory = true;
            continue;
        }
        if (ev->len == 0 || ev->name[0] == '\0')
            continue;
        const std::string name(ev->name, strnlen(ev->name, ev->len));
        if (ev->mask & IN_CREATE) {
            // Only the table matters here. If a file is created and filled with 5 bytes before
            // this read, 5 is noted now and the modify event that follows finds no difference,
            // leaving a single ADDED record.
            NoteSize(dir, name);
            records.push_back({FILE_ACTION_ADDED, name, 0});
        } else if (ev->mask & IN_DELETE) {
            sizes_.erase(name);
            records.push_back({FILE_ACTION_REMOVED, name, 0});
        } else if (ev->mask & IN_MODIFY) {
            // Writes and a new write time alone look alike here: only a new size counts.
            if (NoteSize(dir, name))
                records.push_back({FILE_ACTION_MODIFIED, name, 0});
        } else if (ev->mask & IN_MOVED_FROM) {
            sizes_.erase(name);
            // The cookie marks this as a possible half of a rename; plain deletions carry 0 and
            // are never paired.
            records.push_back({FILE_ACTION_REMOVED, name, ev->cookie});
        } else if (ev->mask & IN_MOVED_TO) {
            NoteSize(dir, name);
            DWORD action = FILE_ACTION_ADDED;
            // Renaming a to b with cookie 7 first leaves {REMOVED, a, 7}. The second half finds
            // it, turns it into RENAMED_OLD_NAME and adds b as RENAMED_NEW_NAME. Without a match,
            // b counts as ADDED.
            for (Record& r : records) {
                if (r.action == FILE_ACTION_REMOVED && r.cookie != 0 && r.cookie == ev->cookie) {
                    r.action = FILE_ACTION_RENAMED_OLD_NAME;
                    action = FILE_ACTION_RENAMED_NEW_NAME;
                    break;
                }
            }
            records.push_back({action, name, 0});
        }
    }
}

void UcpThreadFilesUpdating::Execute() {
    if (inotifyFd_ < 0 || wakeFd_ < 0)
        return;
    alignas(inotify_event) char buffer[16 * 1024];
    while (!Terminated()) {
        ApplyPendingPath();
        pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The timeout of one second lets the loop check for termination and a new path even
        // without a wake.
        const int ready = poll(fds, 2, 1000);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Reading resets the counter; left unread, it would make every later poll return at
            // once.
            [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
        }
        if (Terminated())
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        ssize_t len = read(inotifyFd_, buffer, sizeof buffer);
        if (len <= 0)
            continue;
        std::string dir;
        {
            std::lock_guard lock(m_);
            if (pathChanged_)
                continue; // records of the old directory: the new watch starts afresh
            dir = path_;
        }
        // A rename inside the directory comes as two halves sharing a cookie; a half alone is
        // an entry moved in or out.
        std::vector<Record> records;
        bool lostDirectory = false;
        auto unpaired = [&records] {
            for (const Record& r : records)
                if (r.action == FILE_ACTION_REMOVED && r.cookie != 0)
                    return true;
            return false;
        };
        // At most eight further reads follow the first, so a steady stream of changes cannot hold
        // the reports back for good. The buffer can be reused because the records hold copies of
        // the names.
        for (int batch = 0;; ++batch) {
            ParseEvents(buffer, len, dir, records, lostDirectory);
            // The halves of a rename can fall into two reads: give the second a moment to
            // come before a lone half is taken for a move out.
            if (batch == 8 || !unpaired())
                break;
            pollfd more{inotifyFd_, POLLIN, 0};
            if (poll(&more, 1, kRenameHalfWaitMs) <= 0)
                break;
            len = read(inotifyFd_, buffer, sizeof buffer);
            if (len <= 0)
                break;
        }
        for (const Record& r : records) {
            if (!HandOver(r.action, dir + "/" + r.name))
                break;
        }
        // Done after the records are handed over, so the last changes still arrive. A directory
        // that was moved keeps its watch until it is removed here; for a deleted one the kernel
        // has already dropped it and the call merely fails.
        if (lostDirectory && watch_ >= 0) {
            inotify_rm_watch(inotifyFd_, watch_);
            watch_ = -1;
            std::lock_guard lock(m_);
            if (!pathChanged_)
                path_.clear();
        }
    }
    if (watch_ >= 0) {
        inotify_rm_watch(inotifyFd_, watch_);
        watch_ = -1;
    }
    std::lock_guard lock(m_);
    path_.clear();
}
