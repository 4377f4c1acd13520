// The data source of one shell folder's entries: listed through the file controller, filtered
// by kind, extension and attributes, kept up to date from the directory watcher's reports, and
// given picture thumbnails loaded in the background, one request at a time per view and only
// while that view is idle.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpTask.h"
#include "itemview/UcpTaskList.h"
#include "platform/gdiplus/Gdiplus.h"

struct IShellFolder;
struct ITEMIDLIST;
class UcpFileCollection;
class UcpFileController;
class UcpTaskProcessor;

using TGdiplusBitmap = Gdiplus::Bitmap;

enum UcpThumbLoadCallbackMode { tlcmAsync = 0, tlcmSync = 1 };
enum UcpCaptionContentKind { cckFullPath = 0, cckFullName = 1, cckNameAsInSystem = 2 };

// Extension lists: "*.bmp;*.PNG;*.*" reads as {"*", "bmp", "PNG"}; a dialog filter
// ("Pictures|*.bmp;*.png|...") contributes its first pattern part only.
std::vector<std::string> UcpParseExtensionList(const std::string& Text);
std::string UcpFormatExtensionList(const std::vector<std::string>& List);
// Empty or starting with "*": everything; otherwise the extension (no dot, any case) or "*".
bool UcpExtensionListAccepts(const std::vector<std::string>& List, const std::string& FileName);

class UcpFileFilters {
public:
    explicit UcpFileFilters(UcpFileCollection* Owner);
    virtual ~UcpFileFilters() = default;

    std::string GetExtensions() const { return UcpFormatExtensionList(extensions_); }
    // Notifies on every assignment.
    void SetExtensions(const std::string& Value);
    const std::vector<std::string>& ExtensionList() const { return extensions_; }
    bool ShowFolders() const { return showFolders_; }
    bool ShowFiles() const { return showFiles_; }
    bool ShowHidden() const { return showHidden_; }
    bool ShowReadOnly() const { return showReadOnly_; }
    void SetShowFolders(bool Value);
    void SetShowFiles(bool Value);
    void SetShowHidden(bool Value);
    void SetShowReadOnly(bool Value);

    virtual bool Check(const ITEMIDLIST* Pidl);
    virtual bool CheckExtensions(const ITEMIDLIST* Pidl);
    virtual bool CheckFileAttributes(const ITEMIDLIST* Pidl);

protected:
    virtual void OnFilterChanged();

private:
    template <class T> void Set(T& Field, T Value);
    IShellFolder* Folder() const;
    bool AttributesPass(unsigned long A) const;

    UcpFileCollection* owner_;
    std::vector<std::string> extensions_;
    bool showFolders_ = true, showFiles_ = true, showHidden_ = true, showReadOnly_ = true;
};

class UcpFileItem : public UcpStandardListItem {
public:
    // Takes the absolute list (may be null).
    explicit UcpFileItem(ITEMIDLIST* Pidl);
    ~UcpFileItem() override;

    bool IsFolder() const;
    bool IsCompressed() const;
    bool IsReadOnly() const;
    bool IsHidden() const;
    bool IsShortcut() const;
    // False once the entry could not be read (gone, unreadable, a link loop).
    bool IsAvailable() const override { return available_; }
    // "" without a list.
    std::string GetFileName(bool FullPath) const;
    const ITEMIDLIST* Pidl() const { return pidl_; }
    // Takes the list; the same list again is ignored.
    void SetPidl(ITEMIDLIST* Pidl);
    virtual void RefreshItemInfo();
    int IconIndex() const { return iconIndex_; }
    UcpFileCollection* FileCollection() const;
    void SetCollection(UcpCollection* Collection) override;

protected:
    bool TestItemFlag(unsigned long Mask) const;

private:
    ITEMIDLIST* pidl_ = nullptr;
    int iconIndex_ = -1;
    bool available_ = true;
};

class UcpImageFileItem : public UcpFileItem {
public:
    using UcpFileItem::UcpFileItem;
    int SourceWidth = 0, SourceHeight = 0;
    bool SkipLoadingThumbnail() const { return skip_; }
    virtual void SetSkipLoadingThumbnail(bool Value);
    // Forwards to the item's file collection.
    void LoadThumbnail(const TSize& Size, UcpContainerLink* Container);

private:
    bool skip_ = false;
};

using UcpGetHasThumbEvent =
    std::function<void(TObject* Sender, const std::string& FileName, bool& HasThumb)>;
using UcpLoadThumbEvent = std::function<void(TObject* Sender, const std::string& FileName,
                                             TGdiplusBitmap*& Image, bool& DefaultLoading)>;
using UcpGenerateThumbEvent =
    std::function<void(TObject* Sender, TGdiplusBitmap* Image, int ThumbWidth, int ThumbHeight,
                       TGdiplusBitmap*& Thumbnail)>;
using UcpFileCompareEvent = std::function<int(TObject* Sender, IShellFolder* Folder,
                                              UcpFileItem* First, UcpFileItem* Second)>;

// One thumbnail request. Process runs on the worker thread and touches only the task's own
// fields and the collection's loader settings (copied at creation).
class UcpTaskLoadThumbnail : public UcpTask {
public:
    UcpTaskLoadThumbnail(UcpFileCollection* Collection, int Width, int Height,
                         UcpImageFileItem* Item, UcpContainerLink* Container);

    bool Process() override;
    virtual TGdiplusBitmap* LoadImage();
    virtual TGdiplusBitmap* LoadImageFromFile();
    // The callback loaders; Image receives the picture (owned by the caller).
    virtual bool LoadAsync(TGdiplusBitmap*& Image);
    virtual bool LoadSync(TGdiplusBitmap*& Image);
    // Null when a size is 0; otherwise a picture covering the requested size.
    virtual TGdiplusBitmap* GetThumbnailImage(TGdiplusBitmap* Image, int W0, int H0);

    UcpFileCollection* const Collection;
    const int RequestedWidth, RequestedHeight;
    int SourceWidth = 0, SourceHeight = 0;
    UcpImageFileItem* const Item; // compared only; never touched off the UI thread
    UcpContainerLink* const Container;
    const std::string FileName;
    std::unique_ptr<TGdiplusBitmap> Result;
    // UI thread: handed to the processor once.
    bool Queued = false;

    // Tasks alive in the process (for leak checks).
    static int LiveCount() { return live_.load(); }

protected:
    ~UcpTaskLoadThumbnail() override;

private:
    const bool defaultFirst_;
    const UcpThumbLoadCallbackMode mode_;
    const UcpLoadThumbEvent onLoad_;
    const UcpGenerateThumbEvent onGenerate_;
    static std::atomic<int> live_;
};

class UcpFileCollection : public UcpStandardListCollection {
public:
    static constexpr const char* DefaultHasThumbFiles =
        "*.bmp;*.gif;*.jpeg;*.jpg;*.png;*.tiff;*.exif;*.wmf;*.emf";
    // Case-sensitive names of the controller's special folders, in its order.
    static const char* const SpecialFolderNames[15];

    explicit UcpFileCollection(TComponent* AOwner);
    ~UcpFileCollection() override;

    // ---- the folder
    const std::string& Directory() const { return directory_; }
    // Clears the items and starts listing the folder: its entries arrive in batches while the
    // message loop runs, then OnListingDone.
    void SetDirectory(const std::string& Value);
    virtual void Refresh();
    // True from the start of a listing until its last entry is in.
    bool Listing() const { return listing_; }
    // Once listing is done: false when the folder could not be found, opened or read.
    bool DirectoryRead() const;
    TNotifyEvent OnListingDone;
    bool CanLevelUp() const;
    void LevelUp();
    const ITEMIDLIST* CurrentPidl() const { return currentPidl_; }
    static ITEMIDLIST* GetParentPidl(const ITEMIDLIST* Pidl);
    UcpFileController* Controller() const { return controller_.get(); }
    IShellFolder* DesktopFolder() const;

    // ---- items
    using UcpStandardListCollection::IndexOf;
    // First file item of that name (without path), any letter case; -1 when none.
    virtual int IndexOf(const std::string& Name) const;
    // Also drops the item's thumbnail requests.
    void Delete(int Index) override;
    // In the order of OnCompare, else of the desktop folder; equal items keep their order.
    void Sort();
    UcpFileCompareEvent OnCompare;

    // ---- settings
    UcpFileFilters* GetFilters();
    void SetFilters(UcpFileFilters*) {}
    std::string GetHasThumbFiles() const { return UcpFormatExtensionList(thumbExtensions_); }
    void SetHasThumbFiles(const std::string& Value);
    bool AllowDefaultThumbLoading = true;
    int MinThumbnailWidth() const { return minThumbWidth_; }
    int MinThumbnailHeight() const { return minThumbHeight_; }
    void SetMinThumbnailWidth(int Value);
    void SetMinThumbnailHeight(int Value);
    UcpThumbLoadCallbackMode ThumbLoadCallbackMode = tlcmAsync;
    UcpCaptionContentKind CaptionContent() const { return captionContent_; }
    void SetCaptionContent(UcpCaptionContentKind Value);
    bool UseGdiplusGraphicContainer() const { return useGdiplus_; }
    void SetUseGdiplusGraphicContainer(bool Value);

    UcpGetHasThumbEvent OnGetHasThumb;
    UcpLoadThumbEvent OnLoadThumb;
    UcpGenerateThumbEvent OnGenerateThumb;

    virtual bool IsImageFile(const ITEMIDLIST* Pidl);
    // Takes the list.
    virtual UcpFileItem* CreateFileItem(ITEMIDLIST* Pidl);
    virtual void OnFilterChanged();

    // ---- thumbnails
    virtual void LoadThumbnail(const TSize& Size, UcpImageFileItem* Item,
                               UcpContainerLink* Container);
    // The requested size after the minimum (step 2 of a request).
    TSize ComputeRequestSize(const TSize& Size) const;
    void OnViewIdle(UcpContainerLink* Container) override;
    void OnViewIdleReset(UcpContainerLink*) override {}
    UcpTaskProcessor* Processor() const { return processor_.get(); }
    UcpTaskList& ThumbnailTasks() { return ownTasks_; }

    // ---- the controller's reports (UI thread)
    void AddFile(UcpFileController* Sender, ITEMIDLIST* Pidl);
    virtual void ListingDone(UcpFileController* Sender, bool Read);
    virtual void ChangeFile(TObject* Sender, DWORD Action, const std::string& Path);

protected:
    virtual UcpFileFilters* CreateFileFilters();
    virtual int FileCompare(UcpFileItem* First, UcpFileItem* Second);
    virtual void LoadDirectory();
    void AddFileToCollection(ITEMIDLIST* Pidl);

private:
    void TaskComplete(UcpTask* Task);
    bool HasOwnTaskFor(UcpContainerLink* Container);
    bool PendingHasTaskFor(UcpContainerLink* Container);
    void QueueTask(UcpTaskLoadThumbnail* Task);
    void RepaintAll();
    UcpFileItem* FindByName(const std::string& Name) const;
    ITEMIDLIST* PidlOfPath(const std::string& Path);

    std::string directory_;
    ITEMIDLIST* currentPidl_ = nullptr;
    std::unique_ptr<UcpFileController> controller_;
    std::unique_ptr<UcpFileFilters> filters_;
    std::vector<std::string> thumbExtensions_;
    std::string renamedFrom_;
    int minThumbWidth_ = 100, minThumbHeight_ = 100;
    UcpCaptionContentKind captionContent_ = cckNameAsInSystem;
    bool useGdiplus_ = false;
    bool listing_ = false;
    UcpTaskList ownTasks_;
    std::unique_ptr<UcpTaskProcessor> processor_;
};
