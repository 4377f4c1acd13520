// Watches single files for changes: files are grouped by folder, one inotify watch per folder,
// and one watcher thread waits on all of them. Events reach the client on the main thread.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Threads.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One registered file. Paths are kept as given: this file system tells letter case apart.
class TKivFileElement {
public:
    explicit TKivFileElement(const std::string& path);

    void AddRef();
    void ReleaseRef();
    void UpdateFileInfo();
    bool GetChanged() const;

    LONG RefCount = 0;
    std::string FileName;
    TDateTime FileTime = 0;
};

// The registered files of one folder.
class TKivDirElement {
public:
    explicit TKivDirElement(const std::string& dir);
    ~TKivDirElement();
    TKivDirElement(const TKivDirElement&) = delete;
    TKivDirElement& operator=(const TKivDirElement&) = delete;

    bool AddFile(const std::string& path);
    bool ReleaseFile(const std::string& path);
    int FindFileElement(const std::string& path) const;

    int GetFileElementsCount() const { return static_cast<int>(Files.size()); }
    TKivFileElement* GetFileElement(int index) const;
    int AddFileElement(TKivFileElement* element);
    void DeleteFileElement(int index);
    void ClearFileElements();

    LONG RefCount = 0;
    std::string DirName;                 // with a trailing '/'
    std::vector<TKivFileElement*> Files; // owned
};

// The watcher. Entry i of its watch list stands for the owner's folder i; a folder whose watch
// died (removed, moved away) keeps its entry, so the two lists stay in step.
class TKivShellChangeTread : public TThread {
public:
    TKivShellChangeTread();
    ~TKivShellChangeTread() override;

    bool AddElement(const std::string& dir);
    bool DeleteElement(int index);
    int Count() const;

    // The folder that signalled, as an index into the list at the time DoEvent runs.
    int ChangedIndex = -1;
    std::function<void(TObject* sender, int index)> OnElementChanged;

protected:
    void Execute() override;
    void DoEvent();

private:
    void DropWatch(int wd);

    int fd_ = -1;
    mutable std::mutex m_;
    std::vector<int> handles_; // inotify watch ids; -1 for a dead watch
    int changedWd_ = -1;       // watcher thread only, read by DoEvent while it waits
};

class TKivShellChangeNotify : public TComponent {
public:
    explicit TKivShellChangeNotify(TComponent* AOwner);
    ~TKivShellChangeNotify() override;

    bool AddFile(const std::string& path);
    bool ReleaseFile(const std::string& path);

    bool AddDirElement(TKivDirElement* element);
    void DeleteDirElement(int index);
    int FindDirElement(const std::string& dir) const;
    int GetDirElementsCount() const { return static_cast<int>(FDirs.size()); }
    TKivDirElement* GetDirElement(int index) const;
    void ClearDirElements();

    std::function<void(TObject* sender, const std::string& dirName)> OnDirChange;
    std::function<void(TObject* sender, const std::string& dirName, const std::string& fileName,
                       long refCount)>
        OnFileChange;

private:
    void DirectoryChanged(TObject* sender, int index);

    std::vector<TKivDirElement*> FDirs; // owned
    TKivShellChangeTread* FThread = nullptr;
};
