// The shell side of a file collection: the desktop folder, the special folders, the listing
// of one folder and a watcher on it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "itemview/UcpThreadFilesUpdating.h"

struct IShellFolder;
struct ITEMIDLIST;
class UcpFileController;

// The receiver owns the list.
using UcpAddFileEvent = std::function<void(UcpFileController* sender, ITEMIDLIST* pidl)>;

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
    // Lists the folder's entries through OnAddFile, then watches it.
    virtual void CheckDirectory(ITEMIDLIST* pidl);

    IShellFolder* DesktopFolder() const { return desktop_; }
    IShellFolder* CurrentFolder() const { return current_; }
    // Null when the system has no such folder.
    ITEMIDLIST* SpecialFolder(int index) const;
    UcpThreadFilesUpdating* Watcher() const { return watcher_.get(); }

    UcpAddFileEvent OnAddFile;
    UcpFileChangeEvent OnFileChange;

private:
    void FileChanged(TObject* sender, DWORD action, const std::string& path);

    IShellFolder* desktop_ = nullptr;
    IShellFolder* current_ = nullptr;
    std::array<ITEMIDLIST*, SpecialFolderCount> special_{};
    std::unique_ptr<UcpThreadFilesUpdating> watcher_;
};
