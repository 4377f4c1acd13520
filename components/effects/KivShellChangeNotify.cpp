#include "components/effects/KivShellChangeNotify.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kIdleSleepMs = 100;
constexpr int kWaitMs = 50;
// Last-write changes of the folder's files; a touch that keeps the time still signals.
constexpr uint32_t kWatchMask =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

// The modification time, or false when the path is not there.
bool ModificationTime(const std::string& path, TDateTime& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Nanoseconds kept: two writes within one second still differ.
    out = UnixToDateTime(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 / 86400.0;
    return true;
}

std::string DirOf(const std::string& path) {
    return ExtractFilePath(path);
}

} // namespace

// ---- TKivFileElement

TKivFileElement::TKivFileElement(const std::string& path) : FileName(path) {
    AddRef();
}

void TKivFileElement::AddRef() {
    if (RefCount++ == 0)
        UpdateFileInfo();
}

void TKivFileElement::ReleaseRef() {
    if (RefCount > 0)
        --RefCount;
}

void TKivFileElement::UpdateFileInfo() {
    TDateTime t = 0;
    if (RefCount > 0 && ModificationTime(FileName, t))
        FileTime = t;
}

bool TKivFileElement::GetChanged() const {
    TDateTime t = 0;
    if (RefCount == 0 || !ModificationTime(FileName, t))
        return false;
    return t != FileTime;
}

// ---- TKivDirElement

TKivDirElement::TKivDirElement(const std::string& dir)
    : DirName(IncludeTrailingPathDelimiter(dir)) {}

TKivDirElement::~TKivDirElement() {
    ClearFileElements();
}

bool TKivDirElement::AddFile(const std::string& path) {
    if (DirOf(path) != DirName)
        return false;
    const int index = FindFileElement(path);
    if (index >= 0)
        Files[index]->AddRef();
    else
        AddFileElement(new TKivFileElement(path));
    ++RefCount;
    return true;
}

bool TKivDirElement::ReleaseFile(const std::string& path) {
    if (DirOf(path) != DirName)
        return false;
    const int index = FindFileElement(path);
    if (index < 0)
        return false;
    --RefCount;
    TKivFileElement* element = Files[index];
    element->ReleaseRef();
    if (element->RefCount == 0)
        DeleteFileElement(index);
    return true;
}

int TKivDirElement::FindFileElement(const std::string& path) const {
    for (int i = GetFileElementsCount() - 1; i >= 0; --i)
        if (Files[i]->FileName == path)
            return i;
    return -1;
}

TKivFileElement* TKivDirElement::GetFileElement(int index) const {
    return index >= 0 && index < GetFileElementsCount() ? Files[index] : nullptr;
}

int TKivDirElement::AddFileElement(TKivFileElement* element) {
    Files.push_back(element);
    return GetFileElementsCount() - 1;
}

void TKivDirElement::DeleteFileElement(int index) {
    if (index < 0 || index >= GetFileElementsCount())
        return;
    delete Files[index];
    Files.erase(Files.begin() + index);
}

void TKivDirElement::ClearFileElements() {
    while (!Files.empty()) {
        delete Files.back();
        Files.pop_back();
    }
}

// ---- TKivShellChangeTread

TKivShellChangeTread::TKivShellChangeTread() : TThread(true) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Start();
}

TKivShellChangeTread::~TKivShellChangeTread() {
    // The base waits for Execute, serving its Synchronize calls, before the descriptor goes.
    Terminate();
    WaitFor();
    if (fd_ >= 0)
        ::close(fd_);
}

int TKivShellChangeTread::Count() const {
    std::lock_guard<std::mutex> lock(m_);
    return static_cast<int>(handles_.size());
}

bool TKivShellChangeTread::AddElement(const std::string& dir) {
    if (fd_ < 0)
        return false;
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), kWatchMask);
    if (wd < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_);
    handles_.push_back(wd);
    return true;
}

bool TKivShellChangeTread::DeleteElement(int index) {
    std::lock_guard<std::mutex> lock(m_);
    if (index < 0 || index >= static_cast<int>(handles_.size()))
        return false;
    const int wd = handles_[index];
    handles_.erase(handles_.begin() + index);
    // Two spellings of one folder share a watch: it goes with its last entry.
    if (wd >= 0 && std::find(handles_.begin(), handles_.end(), wd) == handles_.end())
        ::inotify_rm_watch(fd_, wd);
    return true;
}

void TKivShellChangeTread::DropWatch(int wd) {
    std::lock_guard<std::mutex> lock(m_);
    std::replace(handles_.begin(), handles_.end(), wd, -1);
}

void TKivShellChangeTread::Execute() {
    alignas(inotify_event) char buffer[16 * 1024];
    while (!Terminated()) {
        if (Count() == 0) {
            Sleep(kIdleSleepMs);
            continue;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kWaitMs);
        if (ready <= 0)
            continue;

        // Each folder that signalled is reported once per wake, in the order it signalled.
        std::vector<int> signalled;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_IGNORED) {
                    // The folder went away: its entry stays, dead, until the owner removes it.
                    DropWatch(ev->wd);
                    continue;
                }
                if (std::find(signalled.begin(), signalled.end(), ev->wd) == signalled.end())
                    signalled.push_back(ev->wd);
            }
        }
        for (int wd : signalled) {
            if (Terminated())
                return;
            changedWd_ = wd;
            Synchronize([this] { DoEvent(); });
        }
    }
}

void TKivShellChangeTread::DoEvent() {
    // Two spellings of one folder share a watch: every registration it serves is reported.
    // The indexes are taken now, on the main thread: a folder removed after the wake is not
    // reported, and one removed before it does not shift the report onto its neighbour.
    std::vector<int> indexes;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (size_t i = 0; i < handles_.size(); ++i)
            if (handles_[i] == changedWd_)
                indexes.push_back(static_cast<int>(i));
    }
    for (const int index : indexes) {
        // A handler before may have removed registrations: skip what no longer matches.
        {
            std::lock_guard<std::mutex> lock(m_);
            if (index >= static_cast<int>(handles_.size()) || handles_[index] != changedWd_)
                continue;
        }
        ChangedIndex = index;
        if (OnElementChanged)
            OnElementChanged(this, ChangedIndex);
    }
    if (indexes.empty())
        ChangedIndex = -1;
}

// ---- TKivShellChangeNotify

TKivShellChangeNotify::TKivShellChangeNotify(TComponent* AOwner) : TComponent(AOwner) {
    FThread = new TKivShellChangeTread;
    FThread->OnElementChanged = [this](TObject* sender, int index) {
        DirectoryChanged(sender, index);
    };
}

TKivShellChangeNotify::~TKivShellChangeNotify() {
    // A report the watcher has on its way runs while we wait for it: it must find nothing.
    FThread->OnElementChanged = nullptr;
    delete FThread;
    FThread = nullptr;
    ClearDirElements();
}

bool TKivShellChangeNotify::AddFile(const std::string& path) {
    const int index = FindDirElement(DirOf(path));
    if (index >= 0)
        return FDirs[index]->AddFile(path);
    auto* dir = new TKivDirElement(DirOf(path));
    if (dir->AddFile(path) && AddDirElement(dir))
        return true;
    delete dir;
    return false;
}

bool TKivShellChangeNotify::ReleaseFile(const std::string& path) {
    const int index = FindDirElement(DirOf(path));
    if (index < 0 || !FDirs[index]->ReleaseFile(path))
        return false;
    if (FDirs[index]->RefCount <= 0)
        DeleteDirElement(index);
    return true;
}

bool TKivShellChangeNotify::AddDirElement(TKivDirElement* element) {
    if (!element || !FThread->AddElement(element->DirName))
        return false;
    FDirs.push_back(element);
    return true;
}

void TKivShellChangeNotify::DeleteDirElement(int index) {
    if (index < 0 || index >= GetDirElementsCount())
        return;
    if (FThread)
        FThread->DeleteElement(index);
    delete FDirs[index];
    FDirs.erase(FDirs.begin() + index);
}

int TKivShellChangeNotify::FindDirElement(const std::string& dir) const {
    const std::string name = IncludeTrailingPathDelimiter(dir);
    for (int i = GetDirElementsCount() - 1; i >= 0; --i)
        if (FDirs[i]->DirName == name)
            return i;
    return -1;
}

TKivDirElement* TKivShellChangeNotify::GetDirElement(int index) const {
    return index >= 0 && index < GetDirElementsCount() ? FDirs[index] : nullptr;
}

void TKivShellChangeNotify::ClearDirElements() {
    while (!FDirs.empty())
        DeleteDirElement(GetDirElementsCount() - 1);
}

void TKivShellChangeNotify::DirectoryChanged(TObject*, int index) {
    TKivDirElement* dir = GetDirElement(index);
    if (!dir)
        return;
    if (OnDirChange)
        OnDirChange(this, dir->DirName);
    // A handler may release files: walk by index from the end and re-check each step.
    for (int i = dir->GetFileElementsCount() - 1; i >= 0; --i) {
        if (GetDirElement(index) != dir || i >= dir->GetFileElementsCount())
            break;
        TKivFileElement* file = dir->GetFileElement(i);
        if (!file->GetChanged())
            continue;
        if (OnFileChange)
            OnFileChange(this, dir->DirName, file->FileName, file->RefCount);
        if (GetDirElement(index) == dir && i < dir->GetFileElementsCount() &&
            dir->GetFileElement(i) == file)
            file->UpdateFileInfo();
    }
}
