// The shell side of a file collection: the desktop folder, the special folders, the listing
// of one folder and a watcher on it. The folder is read on a worker thread; its entries come
// back to the UI thread in batches, a bounded number per turn of the message loop.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "itemview/UcpTask.h"
#include "itemview/UcpThreadFilesUpdating.h"

struct IShellFolder;
struct ITEMIDLIST;
class UcpFileController;
class UcpTaskProcessor;

// The receiver owns the list.
using UcpAddFileEvent = std::function<void(UcpFileController* sender, ITEMIDLIST* pidl)>;
// One batch of entries in folder order; the receiver owns the lists.
using UcpAddFilesEvent =
    std::function<void(UcpFileController* sender, std::vector<ITEMIDLIST*>& pidls)>;
// Read is false when the folder could not be opened or read.
using UcpListingDoneEvent = std::function<void(UcpFileController* sender, bool read)>;

// Reads one folder's entries on the worker. Process touches only the task's own fields.
class UcpTaskListFolder : public UcpTask {
public:
    // References the folder, copies the list; progress goes to the reporter.
    UcpTaskListFolder(IShellFolder* folder, const ITEMIDLIST* pidl, UcpTaskProcessor* reporter);

    bool Process() override;
    // Any thread: the worker stops at the next entry.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_.load(); }
    // Up to count entries read so far, in order; the caller owns them.
    std::vector<ITEMIDLIST*> Take(size_t count);
    bool HasReady();
    // After completion: whether the folder could be read.
    bool Read() const { return read_.load(); }
    const ITEMIDLIST* Pidl() const { return pidl_; }

    // Entries moved to the ready list at once (fewer locks and notices).
    static constexpr size_t kChunk = 64;

protected:
    // Frees the entries nobody took.
    ~UcpTaskListFolder() override;

private:
    void Publish(std::vector<ITEMIDLIST*>& chunk);

    IShellFolder* folder_;
    ITEMIDLIST* pidl_;
    UcpTaskProcessor* reporter_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> read_{false};
    std::mutex m_;
    std::deque<ITEMIDLIST*> ready_;
};

class UcpFileController {
public:
    static constexpr int SpecialFolderCount = 15;
    // In this order: my computer, network, desktop, recycle bin, control panel, fonts,
    // network neighbourhood, my documents, printers, programs, recent, send to, start menu,
    // startup, templates.
    static const std::array<int, SpecialFolderCount> SpecialFolderIds;

    UcpFileController();
    // Ends the watcher's thread, then releases the folders and frees the special lists.
    virtual ~UcpFileController();
    UcpFileController(const UcpFileController&) = delete;
    UcpFileController& operator=(const UcpFileController&) = delete;

    // The absolute list of a path (owned by the caller), or null.
    ITEMIDLIST* GetPidlByName(const std::string& name);
    // Starts listing the folder's entries: they arrive on this thread through OnAddFiles (or
    // OnAddFile each) in later turns of the message loop, then OnListingDone, and from then on
    // the folder is watched. A listing in progress is dropped first. A folder that cannot be
    // bound ends the listing at once (read false).
    virtual void CheckDirectory(ITEMIDLIST* pidl);
    // Drops the listing in progress: nothing more of it arrives.
    void CancelListing();
    // Drops the listing in progress and the watch: no change of the folder arrives any more.
    void StopWatching();
    bool Listing() const { return listing_ != nullptr; }
    // Whether the last finished listing could read its folder.
    bool LastListingRead() const { return lastRead_; }
    // Entries handed over per turn of the message loop.
    size_t BatchSize = 128;

    IShellFolder* DesktopFolder() const { return desktop_; }
    IShellFolder* CurrentFolder() const { return current_; }
    // Null when the system has no such folder.
    ITEMIDLIST* SpecialFolder(int index) const;
    UcpThreadFilesUpdating* Watcher() const { return watcher_.get(); }

    UcpAddFileEvent OnAddFile;
    UcpAddFilesEvent OnAddFiles;
    UcpListingDoneEvent OnListingDone;
    UcpFileChangeEvent OnFileChange;

private:
    void FileChanged(TObject* sender, DWORD action, const std::string& path);
    void ListingNotice(UcpTask* task, bool complete);
    void HandOverBatch();
    void FinishListing(const ITEMIDLIST* pidl, bool read);

    IShellFolder* desktop_ = nullptr;
    IShellFolder* current_ = nullptr;
    std::array<ITEMIDLIST*, SpecialFolderCount> special_{};
    std::unique_ptr<UcpThreadFilesUpdating> watcher_;
    std::unique_ptr<UcpTaskProcessor> lister_;
    UcpTaskListFolder* listing_ = nullptr; // referenced
    bool listingComplete_ = false;
    bool lastRead_ = true;
};
