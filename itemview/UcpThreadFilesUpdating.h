// Watches one directory (not its subtree) for entries created, deleted, renamed or resized,
// on its own thread through inotify. Each change is handed to the thread that made the
// watcher through a registered message to a message-only window; the watcher reads the next
// change only after that thread has handled the previous one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/vcl/Messages.h"
#include "platform/vcl/Threads.h"

struct IShellFolder;
struct ITEMIDLIST;

// Change actions, as the system numbers them.
inline constexpr DWORD FILE_ACTION_ADDED = 1;
inline constexpr DWORD FILE_ACTION_REMOVED = 2;
inline constexpr DWORD FILE_ACTION_MODIFIED = 3;
inline constexpr DWORD FILE_ACTION_RENAMED_OLD_NAME = 4;
inline constexpr DWORD FILE_ACTION_RENAMED_NEW_NAME = 5;

using UcpFileChangeEvent =
    std::function<void(TObject* sender, DWORD action, const std::string& path)>;

class UcpThreadFilesUpdating : public TThread {
public:
    // Make on the UI thread. The shell folder (referenced) turns item-id lists into paths.
    UcpThreadFilesUpdating(IShellFolder* shellFolder, bool createSuspended);
    // Ends the thread (also one waiting for the UI), waits for it and destroys the window;
    // changes not yet handled are dropped.
    ~UcpThreadFilesUpdating() override;

    // Watches the folder of the list (none: stops watching). Takes effect between two reads;
    // a suspended watcher is resumed unless it was asked to terminate.
    void SetPidl(ITEMIDLIST* pidl);
    // Asks the thread to end and wakes it wherever it waits.
    void Stop();

    // "" when nothing is watched (also when the directory could not be opened).
    std::string DirectoryPath() const;
    HWND Window() const { return wnd_; }
    static UINT NotificationMessage();
    static constexpr const char* WindowClassName = "ThreadFilesUpdatingClass";
    static constexpr const char* WindowTitle = "ThreadFilesUpdatingWindow";

    UcpFileChangeEvent OnFileChange;

protected:
    void Execute() override;
    // UI thread: raises OnFileChange, then in every case lets the watcher go on.
    virtual void DoOnFileChange();

private:
    static LRESULT WndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);
    void ApplyPendingPath();
    bool HandOver(DWORD action, const std::string& path);
    void Wake();
    // Records the entry's size; true when it is new or changed.
    bool NoteSize(const std::string& dir, const std::string& name);
    struct Record {
        DWORD action;
        std::string name;
        uint32_t cookie; // a rename's first half, until its second is seen
    };
    // Turns one read of events into records, pairing the halves of renames.
    void ParseEvents(const char* buffer, ssize_t len, const std::string& dir,
                     std::vector<Record>& records, bool& lostDirectory);

    IShellFolder* shellFolder_;
    HWND wnd_ = nullptr;
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
    int watch_ = -1;                       // watcher thread only
    std::map<std::string, int64_t> sizes_; // watcher thread only

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::string path_;      // the watched directory
    std::string requested_; // set by SetPidl, applied by the thread
    bool pathChanged_ = false;
    std::string changedPath_; // the change being handed over
    DWORD action_ = 0;
    bool handled_ = false;
    bool stop_ = false;
    // Set by the destructor when a handler frees the watcher during DoOnFileChange.
    bool* freedDuringChange_ = nullptr;
};
