/*
 * Lists one shell folder at a time on a worker and hands its entries to the handlers in batches.
 * CheckDirectory drops the previous listing, binds the folder and queues a task whose Process
 * fills a locked ready list through Publish. The task's progress and completion notices reach
 * ListingNotice, and HandOverBatch takes entries out until the list is empty and the task
 * complete. FinishListing then points the watcher at the folder and reports the result. listing_
 * identifies the current task, so notices of a dropped one are ignored.
 */
#include "itemview/UcpFileController.h"

#include <algorithm>
#include <utility>

#include "components/KivShellFolder.h"
#include "itemview/UcpTaskProcessor.h"
#include "platform/text/Text.h"

const std::array<int, UcpFileController::SpecialFolderCount> UcpFileController::SpecialFolderIds = {
    17, 18, 0, 10, 3, 20, 19, 5, 4, 2, 8, 9, 11, 7, 21};

namespace {
constexpr DWORD SHCONTF_INIT_ON_FIRST_NEXT = 0x100;
// Position in SpecialFolderIds, not a folder id: the third entry, whose id is 0. Reordering that
// table means changing this too.
constexpr int kDesktopIndex = 2;
} // namespace

UcpFileController::UcpFileController() {
    // Without a desktop folder the object still constructs; GetPidlByName and CheckDirectory then
    // return early.
    if (FAILED(SHGetDesktopFolder(&desktop_)))
        desktop_ = nullptr;
    for (int i = 0; i < SpecialFolderCount; ++i) {
        ITEMIDLIST* pidl = nullptr;
        if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, SpecialFolderIds[i], &pidl)))
            special_[i] = pidl;
    }
    watcher_ = std::make_unique<UcpThreadFilesUpdating>(desktop_, true);
    watcher_->OnFileChange = [this](TObject* sender, DWORD action, const std::string& path) {
        FileChanged(sender, action, path);
    };
    lister_ = std::make_unique<UcpTaskProcessor>();
    lister_->SetMode(UcpTaskProcessor::tpmOnAdd);
    lister_->OnTaskProgress = [this](UcpTaskProcessor*, UcpTask* t) { ListingNotice(t, false); };
    lister_->OnTaskComplete = [this](UcpTaskProcessor*, UcpTask* t) { ListingNotice(t, true); };
}

// The order matters: cancelling first lets the worker's join end soon, and the watcher, which was
// given desktop_, goes before that folder is released.
UcpFileController::~UcpFileController() {
    CancelListing();
    lister_.reset();  // the worker ends at its next entry and is joined
    watcher_.reset(); // ends and joins its thread
    if (current_)
        current_->Release();
    if (desktop_)
        desktop_->Release();
    for (ITEMIDLIST*& pidl : special_) {
        KIVUTILS::DisposePIDL(pidl);
        pidl = nullptr;
    }
}

ITEMIDLIST* UcpFileController::SpecialFolder(int index) const {
    return index >= 0 && index < SpecialFolderCount ? special_[index] : nullptr;
}

ITEMIDLIST* UcpFileController::GetPidlByName(const std::string& name) {
    if (!desktop_)
        return nullptr;
    const std::u16string wide = text::Utf8ToUtf16(name);
    ITEMIDLIST* pidl = nullptr;
    ULONG eaten = 0;
    if (FAILED(desktop_->ParseDisplayName(nullptr, nullptr, wide.c_str(), &eaten, &pidl, nullptr)))
        return nullptr;
    return pidl;
}

void UcpFileController::CheckDirectory(ITEMIDLIST* pidl) {
    if (!desktop_ || !pidl)
        return;
    CancelListing();
    // Changes of the folder left behind must not reach the new listing.
    watcher_->SetPidl(nullptr);
    if (current_) {
        current_->Release();
        current_ = nullptr;
    }
    ITEMIDLIST* desktopPidl = special_[kDesktopIndex];
    // An empty list is just its two-byte terminator and means the desktop itself. Otherwise the
    // list is compared with the stored desktop list: CompareIDs puts its signed result in the low
    // 16 bits, where 0 means equal, and since a failure code could also have zero there, success
    // is tested separately.
    const bool isDesktop =
        KIVUTILS::PIDLSize(pidl) <= sizeof(USHORT) ||
        (desktopPidl &&
         static_cast<SHORT>(desktop_->CompareIDs(0, pidl, desktopPidl) & 0xFFFF) == 0 &&
         SUCCEEDED(desktop_->CompareIDs(0, pidl, desktopPidl)));
    if (isDesktop) {
        current_ = desktop_;
        // current_ needs a reference of its own, because current_ and desktop_ are released
        // separately.
        current_->AddRef();
    } else if (FAILED(desktop_->BindToObject(pidl, nullptr, IID_IShellFolder,
                                             reinterpret_cast<void**>(&current_)))) {
        current_ = nullptr;
    }
    if (!current_) {
        FinishListing(pidl, false);
        return;
    }
    listing_ = new UcpTaskListFolder(current_, pidl, lister_.get());
    // Cleared before the task is queued, so that a completion left from the previous listing
    // cannot end this one early.
    listingComplete_ = false;
    lister_->Pending().Add(listing_); // starts the worker
}

void UcpFileController::CancelListing() {
    if (!listing_)
        return;
    // The worker stops at its next entry; notices of the task still on their way compare
    // unequal from now on, and the processor frees it once its completion is delivered.
    listing_->Cancel();
    listing_->Release();
    listing_ = nullptr;
}

void UcpFileController::StopWatching() {
    CancelListing();
    watcher_->SetPidl(nullptr);
}

void UcpFileController::ListingNotice(UcpTask* task, bool complete) {
    if (!listing_ || task != listing_)
        return;
    // Completion may come while entries still wait, so it is remembered and the listing ends in
    // whichever turn empties the ready list.
    if (complete)
        listingComplete_ = true;
    HandOverBatch();
}

void UcpFileController::HandOverBatch() {
    UcpTaskListFolder* listing = listing_;
    listing->AddRef(); // a handler may drop the listing or start another
    std::vector<ITEMIDLIST*> batch = listing->Take(BatchSize);
    if (!batch.empty()) {
        // The batch handler takes precedence; OnAddFile is used when it is not set.
        if (OnAddFiles) {
            OnAddFiles(this, batch);
        } else {
            for (ITEMIDLIST*& entry : batch) {
                ITEMIDLIST* owned = std::exchange(entry, nullptr);
                // Tested again for each entry, since the handler may have cancelled the listing or
                // started another; the rest of the batch is then freed here. The same happens when
                // neither handler is set.
                if (listing_ == listing && OnAddFile)
                    OnAddFile(this, owned);
                else
                    KIVUTILS::DisposePIDL(owned);
            }
        }
    }
    // The extra reference keeps the old task's address from being reused, so equal pointers really
    // mean the same listing.
    if (listing_ == listing) {
        // With 300 entries ready at completion and a BatchSize of 128, three turns hand over 128,
        // 128 and 44, and the third one finishes the listing.
        if (listing->HasReady())
            lister_->ReportProgress(listing); // the rest after other messages
        else if (listingComplete_)
            FinishListing(listing->Pidl(), listing->Read());
    }
    listing->Release();
}

// The list may belong to the task released here; HandOverBatch's own reference keeps it alive
// until this returns.
void UcpFileController::FinishListing(const ITEMIDLIST* pidl, bool read) {
    if (listing_) {
        listing_->Release();
        listing_ = nullptr;
    }
    lastRead_ = read;
    watcher_->SetPidl(const_cast<ITEMIDLIST*>(pidl));
    // Comes last, with listing_ cleared and the watch set, so the handler sees Listing() false and
    // may call CheckDirectory at once.
    if (OnListingDone)
        OnListingDone(this, read);
}

void UcpFileController::FileChanged(TObject* sender, DWORD action, const std::string& path) {
    // A change read just before the watch moved belongs to a folder no longer shown.
    const std::string dir = watcher_->DirectoryPath();
    // Lets through direct children of the watched folder. With dir "/a/b", "/a/b/c.txt" has its
    // last slash at 4 and its name at 5, so it passes. "/a/b/c/d.txt" has its last slash at 6
    // while the first name starts at 5, and "/a/bc/x" fails in the same way.
    const size_t slash = path.find_last_of('/');
    if (dir.empty() || slash == std::string::npos || path.compare(0, dir.size(), dir) != 0 ||
        path.find_first_not_of('/', dir.size()) != slash + 1)
        return;
    if (OnFileChange)
        OnFileChange(sender, action, path);
}

// ---- the listing task ---------------------------------------------------------------------

UcpTaskListFolder::UcpTaskListFolder(IShellFolder* folder, const ITEMIDLIST* pidl,
                                     UcpTaskProcessor* reporter)
    : folder_(folder), pidl_(KIVUTILS::CopyPIDL(pidl)), reporter_(reporter) {
    // The task's own reference keeps the folder usable on the worker after the controller has
    // released current_.
    if (folder_)
        folder_->AddRef();
}

UcpTaskListFolder::~UcpTaskListFolder() {
    for (ITEMIDLIST* entry : ready_)
        KIVUTILS::DisposePIDL(entry);
    KIVUTILS::DisposePIDL(pidl_);
    if (folder_)
        folder_->Release();
}

bool UcpTaskListFolder::Process() {
    if (!folder_ || !pidl_)
        return false;
    IEnumIDList* items = nullptr;
    const DWORD flags =
        SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN | SHCONTF_INIT_ON_FIRST_NEXT;
    // EnumObjects can succeed without giving an enumerator, so the pointer is tested as well.
    if (FAILED(folder_->EnumObjects(nullptr, flags, &items)) || !items)
        return false;
    // Set as soon as the enumeration opens, so an empty folder counts as read.
    read_ = true;
    std::vector<ITEMIDLIST*> chunk;
    ITEMIDLIST* item = nullptr;
    ULONG fetched = 0;
    while (!cancelled_ && items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        // The enumerator gives lists relative to the folder; joined to the folder's list they
        // become absolute, and the relative one is freed.
        ITEMIDLIST* joined = KIVUTILS::ConcatPIDLs(pidl_, item);
        KIVUTILS::DisposePIDL(item);
        item = nullptr;
        if (joined)
            chunk.push_back(joined);
        if (chunk.size() >= kChunk)
            Publish(chunk);
    }
    items->Release();
    // Hands on the remainder before the task completes: 150 entries go out as 64, 64 and 22. After
    // a cancel it also passes ownership to ready_, which the destructor frees.
    Publish(chunk);
    return !cancelled_;
}

void UcpTaskListFolder::Publish(std::vector<ITEMIDLIST*>& chunk) {
    if (chunk.empty())
        return;
    bool wasEmpty;
    {
        // The emptiness test and the insertion share one lock; a Take between them could empty the
        // list and leave the new entries without a notice.
        std::lock_guard lock(m_);
        wasEmpty = ready_.empty();
        ready_.insert(ready_.end(), chunk.begin(), chunk.end());
    }
    chunk.clear();
    // One notice per empty-to-filled step: the UI thread re-posts while entries remain.
    if (wasEmpty && !cancelled_)
        reporter_->ReportProgress(this);
}

std::vector<ITEMIDLIST*> UcpTaskListFolder::Take(size_t count) {
    std::lock_guard lock(m_);
    const size_t n = std::min(count, ready_.size());
    std::vector<ITEMIDLIST*> out(ready_.begin(), ready_.begin() + static_cast<ptrdiff_t>(n));
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<ptrdiff_t>(n));
    return out;
}

bool UcpTaskListFolder::HasReady() {
    std::lock_guard lock(m_);
    return !ready_.empty();
}
