/*
 * Fills a list collection with the entries of a folder and loads thumbnails for them in the
 * background. SetDirectory or LevelUp sets the current id list and LoadDirectory starts the
 * controller, whose callbacks bring entries in through AddFile and later changes through
 * ChangeFile; the filters decide what gets in. Thumbnails start in LoadThumbnail, wait in the
 * collection's own task list, move to the processor when a view is idle, and come back through
 * TaskComplete. A task counts as wanted only while it is in that own list, so dropping it there is
 * enough to have its result ignored.
 */
#include "itemview/UcpFileCollection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "components/KivShellFolder.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpFileController.h"
#include "itemview/UcpGdiplusGraphicContainer.h"
#include "itemview/UcpTaskProcessor.h"
#include "itemview/UcpUtils.h"
#include "itemview/UcpView.h"
#include "platform/text/Text.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Works byte by byte. The unsigned char parameter matters: tolower is undefined for the negative
// values that bytes above 127 would have as plain char.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Both kinds of slash end a folder part: "/tmp/a.txt" gives "a.txt". A name without a slash comes
// back whole, and a path that ends in one gives an empty name.
std::string NameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes what follows the last dot, so "a.tar.gz" gives "gz". No dot and a dot at the very end both
// give an empty string.
std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// GetAttributesOf takes the wanted flags in and gives the present ones out through the same
// variable, hence the copy of mask. A failed reading answers 0, which looks like an entry with no
// flags set; callers who must tell the two apart pass ok.
ULONG Attributes(IShellFolder* folder, const ITEMIDLIST* pidl, ULONG mask, bool* ok = nullptr) {
    ULONG a = mask;
    const bool read = folder && pidl && SUCCEEDED(folder->GetAttributesOf(1, &pidl, &a));
    if (ok)
        *ok = read;
    return read ? a : 0;
}

// Invalid bytes do not survive the way to UTF-16 and back, so a string that returns unchanged was
// valid.
bool IsUtf8(const std::string& s) {
    return text::Utf16ToUtf8(text::Utf8ToUtf16(s)) == s;
}

// Holds a task list's lock for a scope.
struct ListLock {
    explicit ListLock(UcpTaskList& l) : list(l) { list.Lock(); }
    ~ListLock() { list.Unlock(); }
    UcpTaskList& list;
};

// Answers null for a null link as well as for a link that is not this kind of container.
UcpContainer* ContainerOf(UcpContainerLink* link) {
    return dynamic_cast<UcpContainer*>(link);
}

// False when any piece of the chain is missing, in which case LoadThumbnail leaves its task
// waiting.
bool ViewIdle(UcpContainerLink* link) {
    UcpContainer* c = ContainerOf(link);
    return c && c->View() && c->View()->Idle();
}

} // namespace

// ---- extension lists --------------------------------------------------------------------------

std::vector<std::string> UcpParseExtensionList(const std::string& Text) {
    // A dialog-style filter is cut down to the patterns between its first two bars:
    // "Images|*.png;*.jpg|All|*.*" leaves "*.png;*.jpg" and gives png and jpg.
    std::string text = Text;
    if (const size_t bar = text.find('|'); bar != std::string::npos) {
        text = text.substr(bar + 1);
        if (const size_t next = text.find('|'); next != std::string::npos)
            text.resize(next);
    }
    std::vector<std::string> list;
    bool all = false;
    size_t start = 0;
    const std::string trimmed = Trim(text);
    // The last piece sets start to one past the length, which ends the loop. An empty text makes
    // one round with an empty piece and gives an empty list, which accepts everything.
    while (start <= trimmed.size()) {
        size_t end = trimmed.find(';', start);
        if (end == std::string::npos)
            end = trimmed.size();
        const std::string piece = Trim(trimmed.substr(start, end - start));
        start = end + 1;
        // Pieces that do not begin with "*." are dropped without notice, so a bare "png" adds
        // nothing.
        if (piece.size() < 2 || piece.compare(0, 2, "*.") != 0)
            continue;
        // The wildcard is put in front once, however often it occurs: "*.png;*.*" gives "*" and
        // then "png". UcpExtensionListAccepts looks at the front for its quick answer.
        const std::string ext = piece.substr(2);
        if (ext == "*")
            all = true;
        else
            list.push_back(ext);
    }
    if (all)
        list.insert(list.begin(), "*");
    return list;
}

std::string UcpFormatExtensionList(const std::vector<std::string>& List) {
    // The reverse of the parser: png and jpg give "*.png;*.jpg", and an empty list gives an empty
    // text.
    std::string text;
    for (const std::string& e : List)
        text += (text.empty() ? "*." : ";*.") + e;
    return text;
}

bool UcpExtensionListAccepts(const std::vector<std::string>& List, const std::string& FileName) {
    // An empty list means no restriction. Past this test a name without an extension is refused,
    // since there is nothing to compare.
    if (List.empty() || List.front() == "*")
        return true;
    const std::string ext = Lower(ExtensionOf(FileName));
    if (ext.empty())
        return false;
    // Upper and lower case count as equal. The "*" is tested here as well, for lists built by hand
    // where it is not in front.
    return std::any_of(List.begin(), List.end(),
                       [&](const std::string& e) { return e == "*" || Lower(e) == ext; });
}

// ---- filters ----------------------------------------------------------------------------------

UcpFileFilters::UcpFileFilters(UcpFileCollection* Owner) : owner_(Owner) {}

IShellFolder* UcpFileFilters::Folder() const {
    return owner_ ? owner_->DesktopFolder() : nullptr;
}

template <class T> void UcpFileFilters::Set(T& Field, T Value) {
    // An unchanged value stops here, because the notification below makes the owner read its whole
    // folder again.
    if (Field == Value)
        return;
    Field = Value;
    OnFilterChanged();
}

void UcpFileFilters::SetExtensions(const std::string& Value) {
    // Unlike the switches, the list is not compared with the old one: every call reloads the
    // folder, even with the same text.
    extensions_ = UcpParseExtensionList(Value);
    OnFilterChanged();
}
void UcpFileFilters::SetShowFolders(bool Value) {
    Set(showFolders_, Value);
}
void UcpFileFilters::SetShowFiles(bool Value) {
    Set(showFiles_, Value);
}
void UcpFileFilters::SetShowHidden(bool Value) {
    Set(showHidden_, Value);
}
void UcpFileFilters::SetShowReadOnly(bool Value) {
    Set(showReadOnly_, Value);
}

void UcpFileFilters::OnFilterChanged() {
    if (owner_)
        owner_->OnFilterChanged();
}

bool UcpFileFilters::Check(const ITEMIDLIST* Pidl) {
    // One reading of the entry serves the kind and the attribute tests.
    const ULONG a = Attributes(Folder(), Pidl, SFGAO_FOLDER | SFGAO_HIDDEN | SFGAO_READONLY);
    // Extensions apply to files only; a folder passes by showFolders_ alone. When the attributes
    // cannot be read, a is 0 and the entry is judged as a file that is neither hidden nor
    // read-only.
    const bool passed = (a & SFGAO_FOLDER) ? showFolders_ : showFiles_ && CheckExtensions(Pidl);
    return passed && AttributesPass(a);
}

bool UcpFileFilters::AttributesPass(unsigned long A) const {
    // A flag counts against an entry only when its switch is off. An entry that is both hidden and
    // read-only needs both switches on.
    return !((A & SFGAO_HIDDEN) && !showHidden_) && !((A & SFGAO_READONLY) && !showReadOnly_);
}

bool UcpFileFilters::CheckExtensions(const ITEMIDLIST* Pidl) {
    // Without a folder or an id list there is no entry to judge, and the answer is no, even when
    // the extension list is empty.
    if (!Folder() || !Pidl)
        return false;
    return UcpExtensionListAccepts(extensions_, KIVUTILS::PIDLToPath(Pidl));
}

bool UcpFileFilters::CheckFileAttributes(const ITEMIDLIST* Pidl) {
    // Reads the entry by itself, for callers who want this test without the others; Check uses its
    // own single reading instead.
    return AttributesPass(Attributes(Folder(), Pidl, SFGAO_HIDDEN | SFGAO_READONLY));
}

// ---- items ------------------------------------------------------------------------------------

UcpFileItem::UcpFileItem(ITEMIDLIST* Pidl) : pidl_(Pidl) {
    // The entry is read when the item joins its collection, whose settings shape the caption.
    SetCaption(GetFileName(false));
}

UcpFileItem::~UcpFileItem() {
    // The item takes over the list given to its constructor or to SetPidl, without a copy, so the
    // giver must not free it.
    KIVUTILS::DisposePIDL(pidl_);
}

UcpFileCollection* UcpFileItem::FileCollection() const {
    return dynamic_cast<UcpFileCollection*>(GetCollection());
}

void UcpFileItem::SetCollection(UcpCollection* Collection) {
    // The base call comes first, since RefreshItemInfo finds the caption setting and the desktop
    // folder through the collection link.
    UcpStandardListItem::SetCollection(Collection);
    if (Collection)
        RefreshItemInfo(); // the caption follows the collection's setting
}

// The entry is asked afresh on every call. An item outside a file collection has no folder to ask
// and answers false to every flag.
bool UcpFileItem::TestItemFlag(unsigned long Mask) const {
    UcpFileCollection* fc = FileCollection();
    // The absolute list is asked of the desktop folder, which names every path.
    return fc && pidl_ && (Attributes(fc->DesktopFolder(), pidl_, Mask) & Mask);
}

bool UcpFileItem::IsFolder() const {
    return TestItemFlag(SFGAO_FOLDER);
}
bool UcpFileItem::IsCompressed() const {
    return TestItemFlag(0x04000000); // SFGAO_COMPRESSED
}
bool UcpFileItem::IsReadOnly() const {
    return TestItemFlag(SFGAO_READONLY);
}
bool UcpFileItem::IsHidden() const {
    return TestItemFlag(SFGAO_HIDDEN);
}
bool UcpFileItem::IsShortcut() const {
    return TestItemFlag(SFGAO_LINK);
}

std::string UcpFileItem::GetFileName(bool FullPath) const {
    if (!pidl_)
        return std::string();
    // The path is held in the list itself: an entry that is gone keeps its name.
    const std::string path = KIVUTILS::PIDLToPath(pidl_);
    return FullPath ? path : NameOfPath(path);
}

void UcpFileItem::SetPidl(ITEMIDLIST* Pidl) {
    // The same pointer must be left alone: the next line would free the list that is then stored
    // again. A different pointer is taken over even if it names the same entry.
    if (Pidl == pidl_)
        return;
    KIVUTILS::DisposePIDL(pidl_);
    pidl_ = Pidl;
    RefreshItemInfo();
}

// Works out availability, icon and caption together. It runs when the item joins a collection,
// gets a new list, or the caption setting changes. ItemChange is sent only when availability has
// flipped, measured against the value kept on entry.
void UcpFileItem::RefreshItemInfo() {
    const bool wasAvailable = available_;
    if (!pidl_) {
        iconIndex_ = -1;
        available_ = false;
        if (wasAvailable)
            ItemChange(nullptr); // drawn greyed from now on
        return;
    }
    // The collection's desktop folder is borrowed, while one fetched from the system carries a
    // reference that has to be released. The test at the end of the method mirrors this choice.
    IShellFolder* desktop = nullptr;
    UcpFileCollection* fc = FileCollection();
    if (fc)
        desktop = fc->DesktopFolder();
    else
        SHGetDesktopFolder(&desktop);
    // The last argument makes the success of the reading the first answer for available_; the
    // flags in a serve the closer tests below.
    const ULONG a =
        Attributes(desktop, pidl_, SFGAO_FILESYSTEM | SFGAO_LINK | SFGAO_FOLDER, &available_);
    if (available_) {
        // The entry itself exists; a link must also lead somewhere (not into a loop), and a
        // folder must be one that can be opened.
        const std::string path = GetFileName(true);
        // stat follows links, so it fails for a link whose target is gone. A link that passes and
        // is also a folder still has to pass the access test, which asks for the right to list and
        // to enter.
        struct stat st;
        if ((a & SFGAO_LINK) && stat(path.c_str(), &st) != 0)
            available_ = false;
        else if ((a & SFGAO_FOLDER) && access(path.c_str(), R_OK | X_OK) != 0)
            available_ = false;
    }
    // An unavailable entry gets -1 and the icon lookup is not made for it.
    iconIndex_ = available_ ? KIVUTILS::ImageIndex(pidl_, false, false) : -1;
    // The plain name is the fallback for every caption setting. The full path replaces it even for
    // an unavailable entry, while the system's name is asked for only when the entry can be
    // reached.
    std::string caption = GetFileName(false);
    if (fc && fc->CaptionContent() == cckFullPath) {
        caption = GetFileName(true);
    } else if (fc && fc->CaptionContent() == cckNameAsInSystem && available_) {
        const std::string shown = KIVUTILS::DisplayNameABS(desktop, pidl_, false);
        // An empty name or "0" is not taken as a caption, and the plain file name stays.
        if (!shown.empty() && shown != "0")
            caption = shown;
    }
    SetCaption(caption);
    if (available_ != wasAvailable)
        ItemChange(nullptr); // the painter greys an unavailable entry
    if (!fc && desktop)
        desktop->Release();
}

void UcpImageFileItem::SetSkipLoadingThumbnail(bool Value) {
    // TaskComplete sets this after a failed load, so that LoadThumbnail stops asking for the same
    // file; setting it to false allows new attempts.
    if (Value == skip_)
        return;
    skip_ = Value;
    ItemChange(nullptr);
}

void UcpImageFileItem::LoadThumbnail(const TSize& Size, UcpContainerLink* Container) {
    // The collection does the work, because it owns the task list and the processor; an item
    // outside one asks for nothing.
    if (UcpFileCollection* fc = FileCollection())
        fc->LoadThumbnail(Size, this, Container);
}

// ---- thumbnail task ---------------------------------------------------------------------------

std::atomic<int> UcpTaskLoadThumbnail::live_{0};

// Copies the file name, the load settings and the callbacks when the task is made, so the worker
// does not read them from the item or the collection while those may be changing.
UcpTaskLoadThumbnail::UcpTaskLoadThumbnail(UcpFileCollection* Collection, int Width, int Height,
                                           UcpImageFileItem* Item, UcpContainerLink* Container)
    : Collection(Collection), RequestedWidth(Width), RequestedHeight(Height), Item(Item),
      Container(Container), FileName(Item ? Item->GetFileName(true) : std::string()),
      defaultFirst_(Collection->AllowDefaultThumbLoading), mode_(Collection->ThumbLoadCallbackMode),
      onLoad_(Collection->OnLoadThumb), onGenerate_(Collection->OnGenerateThumb) {
    ++live_;
}

UcpTaskLoadThumbnail::~UcpTaskLoadThumbnail() {
    --live_;
}

// No exception gets out of the task: a failure of any kind becomes false. True can still come with
// an empty Result, when the requested size is zero, which is why TaskComplete tests both.
bool UcpTaskLoadThumbnail::Process() {
    try {
        std::unique_ptr<TGdiplusBitmap> image(LoadImage());
        if (!image || image->GetWidth() == 0 || image->GetHeight() == 0)
            return false;
        // The size of the full picture, not of the thumbnail. LoadThumbnail later uses it to tell
        // whether a larger thumbnail can be had at all.
        SourceWidth = static_cast<int>(image->GetWidth());
        SourceHeight = static_cast<int>(image->GetHeight());
        Result.reset(GetThumbnailImage(image.get(), SourceWidth, SourceHeight));
        return true;
    } catch (...) {
        return false;
    }
}

// Two orders are possible. With defaultFirst_ the file is read first and the callback is tried
// when that gives nothing; otherwise the callback goes first, and its false answer sends the task
// to the file. The caller owns the picture and may get null.
TGdiplusBitmap* UcpTaskLoadThumbnail::LoadImage() {
    TGdiplusBitmap* image = nullptr;
    auto callback = [&] { return mode_ == tlcmAsync ? LoadAsync(image) : LoadSync(image); };
    if (defaultFirst_) {
        image = LoadImageFromFile();
        if (!image)
            callback();
    } else if (!callback()) {
        delete image;
        image = LoadImageFromFile();
    }
    return image;
}

TGdiplusBitmap* UcpTaskLoadThumbnail::LoadImageFromFile() {
    const std::u16string wide = text::Utf8ToUtf16(FileName);
    // A file that cannot be decoded shows up as a bitmap without a size and is turned into null,
    // so callers have one test for failure.
    auto bitmap = std::make_unique<TGdiplusBitmap>(reinterpret_cast<const WCHAR*>(wide.c_str()));
    if (bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0)
        return nullptr;
    return bitmap.release();
}

// True means the matter is settled, with or without a picture; false asks LoadImage to read the
// file. Without a handler the answer is therefore true and Image stays null.
bool UcpTaskLoadThumbnail::LoadAsync(TGdiplusBitmap*& Image) {
    if (!onLoad_)
        return true; // nothing is loaded from the file after it
    // Starts as false, so a handler that gives no picture must set it to true to have the file
    // read instead.
    bool defaultLoading = false;
    TGdiplusBitmap* loaded = nullptr;
    try {
        onLoad_(Collection, FileName, loaded, defaultLoading);
    } catch (...) {
        // What a throwing handler had already stored is freed here; the answer then follows from
        // the value it left in defaultLoading.
        delete loaded;
        loaded = nullptr;
    }
    if (loaded && loaded->GetWidth() > 0 && loaded->GetHeight() > 0) {
        Image = loaded;
        return true;
    }
    // Reached with null or with a bitmap of no size, which is of no use and would otherwise leak.
    delete loaded;
    return !defaultLoading;
}

bool UcpTaskLoadThumbnail::LoadSync(TGdiplusBitmap*& Image) {
    return Image && Image->GetWidth() > 0 && Image->GetHeight() > 0;
}

// Scales by the smaller of the two ratios, so the thumbnail covers the requested box instead of
// fitting inside it. For a 400 x 200 source and a 100 x 100 request, rw is 4 and rh is 2; the
// height becomes 100 and the width 400 / 2 = 200.
TGdiplusBitmap* UcpTaskLoadThumbnail::GetThumbnailImage(TGdiplusBitmap* Image, int W0, int H0) {
    if (!Image || W0 == 0 || H0 == 0 || RequestedWidth == 0 || RequestedHeight == 0)
        return nullptr;
    // A source that is no larger than the request in either direction keeps its own size.
    int tw = W0, th = H0;
    if (RequestedWidth < W0 || RequestedHeight < H0) {
        const double rw = static_cast<double>(W0) / RequestedWidth;
        const double rh = static_cast<double>(H0) / RequestedHeight;
        if (rw >= rh) {
            tw = static_cast<int>(W0 / rh);
            th = RequestedHeight;
        } else {
            tw = RequestedWidth;
            th = static_cast<int>(H0 / rw);
        }
    }
    tw = std::max(tw, 1);
    th = std::max(th, 1);
    // The handler may supply the finished thumbnail, which then belongs to the caller. If it
    // throws or leaves null, the drawing below takes over.
    if (onGenerate_) {
        TGdiplusBitmap* thumb = nullptr;
        try {
            onGenerate_(Collection, Image, tw, th, thumb);
        } catch (...) {
            delete thumb;
            thumb = nullptr;
        }
        if (thumb)
            return thumb;
    }
    auto thumb = std::make_unique<TGdiplusBitmap>(tw, th, Gdiplus::PixelFormat32bppARGB);
    QImage& pixels = thumb->Pixels();
    QPainter p(&pixels);
    // The large checkerboard under pictures with transparency.
    constexpr int kSquare = 8;
    // The squares alternate by the sum of their coordinates: 0, 0 gives 0 and white, 8, 0 gives 1
    // and grey, 8, 8 gives 2 and white again. An opaque picture covers them completely.
    for (int y = 0; y < th; y += kSquare)
        for (int x = 0; x < tw; x += kSquare)
            p.fillRect(x, y, kSquare, kSquare,
                       ((x + y) / kSquare) % 2 ? QColor(159, 159, 159) : QColor(255, 255, 255));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, tw, th), Image->Pixels());
    // The painter must let go of the pixels before the bitmap is handed on.
    p.end();
    return thumb.release();
}

// ---- collection -------------------------------------------------------------------------------

const char* const UcpFileCollection::SpecialFolderNames[15] = {
    "MyComputer", "Network", "Desktop",     "Recycle",  "ControlPanel",
    "Fonts",      "NetHood", "MyDocuments", "Printers", "Programs",
    "Recent",     "SendTo",  "StartMenu",   "Startup",  "Templates"};

UcpFileCollection::UcpFileCollection(TComponent* AOwner)
    : UcpStandardListCollection(AOwner), controller_(std::make_unique<UcpFileController>()),
      thumbExtensions_(UcpParseExtensionList(DefaultHasThumbFiles)),
      processor_(std::make_unique<UcpTaskProcessor>()) {
    AllowItemsDestroying = true;
    controller_->OnAddFile = [this](UcpFileController* s, ITEMIDLIST* p) { AddFile(s, p); };
    // One update per batch: the views lay out once for each.
    controller_->OnAddFiles = [this](UcpFileController* s, std::vector<ITEMIDLIST*>& batch) {
        // Ownership of each list passes to AddFile, and exchange empties the slot, so the batch no
        // longer points to lists that the collection may already have freed.
        BeginUpdate();
        for (ITEMIDLIST*& p : batch)
            AddFile(s, std::exchange(p, nullptr));
        EndUpdate();
    };
    controller_->OnListingDone = [this](UcpFileController* s, bool read) { ListingDone(s, read); };
    controller_->OnFileChange = [this](TObject* s, DWORD a, const std::string& p) {
        ChangeFile(s, a, p);
    };
    processor_->SetMode(UcpTaskProcessor::tpmOnStart);
    // Finished tasks come back through TaskComplete, which sorts out those that are no longer
    // wanted.
    processor_->OnTaskComplete = [this](UcpTaskProcessor*, UcpTask* t) { TaskComplete(t); };
}

UcpFileCollection::~UcpFileCollection() {
    KIVUTILS::DisposePIDL(currentPidl_);
    currentPidl_ = nullptr;
    // The worker ends first; then every queued thumbnail task goes with its lists.
    processor_->Stop();
    processor_->Pending().Clear();
    ownTasks_.Clear();
    processor_.reset();
    // Its callbacks capture this, so the controller goes while the collection is still whole.
    // DesktopFolder answers null from here on, also during the Clear that follows.
    controller_.reset();
    Clear();
}

IShellFolder* UcpFileCollection::DesktopFolder() const {
    return controller_ ? controller_->DesktopFolder() : nullptr;
}

UcpFileFilters* UcpFileCollection::CreateFileFilters() {
    return new UcpFileFilters(this);
}

UcpFileFilters* UcpFileCollection::GetFilters() {
    // Made at the first request and kept from then on; the first entry that arrives also causes
    // it, through AddFileToCollection.
    if (!filters_)
        filters_.reset(CreateFileFilters());
    return filters_.get();
}

void UcpFileCollection::OnFilterChanged() {
    // The filter is applied as entries come in, so a change can bring hidden ones back only by
    // reading the folder again.
    Refresh();
}

void UcpFileCollection::SetHasThumbFiles(const std::string& Value) {
    // Affects entries created from now on. Items already listed keep the kind CreateFileItem gave
    // them until the folder is loaded again.
    thumbExtensions_ = UcpParseExtensionList(Value);
}

void UcpFileCollection::RepaintAll() {
    for (int i = 0; i < GetContainerCount(); ++i)
        if (UcpContainer* c = ContainerOf(GetContainer(i)))
            c->Invalidate();
}

void UcpFileCollection::SetMinThumbnailWidth(int Value) {
    // Values below 100 are ignored, not raised to 100.
    if (Value < 100 || Value == minThumbWidth_)
        return;
    minThumbWidth_ = Value;
    RepaintAll();
}

void UcpFileCollection::SetMinThumbnailHeight(int Value) {
    if (Value < 100 || Value == minThumbHeight_)
        return;
    minThumbHeight_ = Value;
    RepaintAll();
}

void UcpFileCollection::SetCaptionContent(UcpCaptionContentKind Value) {
    if (Value == captionContent_)
        return;
    captionContent_ = Value;
    // Captions are stored in the items, so each file item has to work out its own again before the
    // repaint.
    for (int i = 0; i < GetCount(); ++i)
        if (auto* f = dynamic_cast<UcpFileItem*>(GetItem(i)))
            f->RefreshItemInfo();
    RepaintAll();
}

void UcpFileCollection::SetUseGdiplusGraphicContainer(bool Value) {
    if (Value == useGdiplus_)
        return;
    useGdiplus_ = Value;
    // Thumbnails held in the other kind of container are dropped. LoadThumbnail then finds no
    // graphic on the item and can request a new one.
    for (int i = 0; i < GetCount(); ++i)
        if (auto* f = dynamic_cast<UcpStandardListItem*>(GetItem(i)))
            f->SetGraphicContainer(nullptr);
    RepaintAll();
}

// ---- folder -----------------------------------------------------------------------------------

void UcpFileCollection::SetDirectory(const std::string& Value) {
    if (Value == directory_)
        return;
    // The folder left is no longer watched, also when no folder (or none found) follows.
    controller_->StopWatching();
    listing_ = false;
    // The old entries go before the new name is resolved, so an empty or unknown folder leaves an
    // empty list instead of the former contents.
    Clear();
    KIVUTILS::DisposePIDL(currentPidl_);
    currentPidl_ = nullptr;
    directory_ = Value;
    if (Value.empty())
        return;
    // The name has to match exactly. Its index in the table is the number passed to SpecialFolder,
    // so the order of the table must not change by itself.
    const auto* special = std::find(std::begin(SpecialFolderNames), std::end(SpecialFolderNames),
                                    std::string_view(Value));
    if (special != std::end(SpecialFolderNames)) {
        const ITEMIDLIST* pidl =
            controller_->SpecialFolder(static_cast<int>(special - std::begin(SpecialFolderNames)));
        // The controller keeps its list for a special folder, so a copy is stored: currentPidl_ is
        // freed by the collection. The list from GetPidlByName is stored as it is.
        currentPidl_ = pidl ? KIVUTILS::CopyPIDL(pidl) : nullptr;
    } else {
        currentPidl_ = controller_->GetPidlByName(Value);
    }
    LoadDirectory();
}

void UcpFileCollection::LoadDirectory() {
    // Without a resolved folder nothing happens, which also makes Refresh harmless before the
    // first SetDirectory.
    if (!currentPidl_)
        return;
    // The worker stops before both task lists are emptied, so no request for the former folder is
    // left waiting when the items are cleared.
    processor_->Stop();
    processor_->Pending().Clear();
    ownTasks_.Clear();
    BeginUpdate();
    Clear();
    for (int i = 0; i < GetContainerCount(); ++i)
        if (UcpContainer* c = ContainerOf(GetContainer(i)); c && c->View())
            c->View()->ResetIdle();
    // Set before the call, so a listing that ends within CheckDirectory still leaves the flag
    // false.
    listing_ = true;
    controller_->CheckDirectory(currentPidl_);
    EndUpdate();
    processor_->Start();
}

void UcpFileCollection::ListingDone(UcpFileController*, bool) {
    // Cleared before the event, so a handler already sees the listing as finished. The event comes
    // for a failed reading too; DirectoryRead tells the difference.
    listing_ = false;
    if (OnListingDone)
        OnListingDone(this);
}

bool UcpFileCollection::DirectoryRead() const {
    return currentPidl_ && controller_->LastListingRead();
}

void UcpFileCollection::Refresh() {
    LoadDirectory();
}

bool UcpFileCollection::CanLevelUp() const {
    // The root of the shell is a list that holds nothing but its two-byte terminator; anything
    // longer has at least one id that can be stripped.
    return currentPidl_ && KIVUTILS::PIDLSize(currentPidl_) > sizeof(USHORT);
}

ITEMIDLIST* UcpFileCollection::GetParentPidl(const ITEMIDLIST* Pidl) {
    if (!Pidl)
        return nullptr;
    // The caller owns the copy, and the given list is not touched. From the ids A, B, C the result
    // is A, B; a list with no id to strip comes back as a plain copy.
    ITEMIDLIST* copy = KIVUTILS::CopyPIDL(Pidl);
    // The last id's size becomes the terminator.
    if (ITEMIDLIST* last = KIVUTILS::StripLastID(copy))
        std::memset(last, 0, sizeof(USHORT)); // ids are not aligned
    return copy;
}

void UcpFileCollection::LevelUp() {
    if (!CanLevelUp())
        return;
    // Made before the current list is freed, because it is copied from it.
    ITEMIDLIST* parent = GetParentPidl(currentPidl_);
    KIVUTILS::DisposePIDL(currentPidl_);
    currentPidl_ = parent;
    LoadDirectory();
}

// ---- items ------------------------------------------------------------------------------------

int UcpFileCollection::IndexOf(const std::string& Name) const {
    // Ignores case and answers the first match or -1, whereas FindByName compares exactly.
    // ChangeFile needs the exact one, since "A.txt" and "a.txt" can be two entries of one folder.
    const std::string wanted = Lower(Name);
    for (int i = 0; i < GetCount(); ++i)
        if (auto* f = dynamic_cast<UcpFileItem*>(GetItem(i));
            f && Lower(f->GetFileName(false)) == wanted)
            return i;
    return -1;
}

UcpFileItem* UcpFileCollection::FindByName(const std::string& Name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (auto* f = dynamic_cast<UcpFileItem*>(GetItem(i)); f && f->GetFileName(false) == Name)
            return f;
    return nullptr;
}

void UcpFileCollection::Delete(int Index) {
    UcpItem* item = GetItem(Index);
    if (!item)
        return;
    // Its thumbnail requests go with it: queued ones are dropped, a running one is ignored
    // when it completes.
    std::vector<UcpTask*> gone;
    // The matching tasks are gathered under the lock and removed afterwards, so the list does not
    // shift under the index while it is walked.
    ownTasks_.Lock();
    for (int i = 0; i < ownTasks_.GetCount(); ++i)
        if (auto* t = dynamic_cast<UcpTaskLoadThumbnail*>(ownTasks_.GetTask(i));
            t && t->Item == item)
            gone.push_back(t);
    ownTasks_.Unlock();
    for (UcpTask* t : gone) {
        // The processor's list comes first: the own list may hold the last reference, and the task
        // must not be used after that Remove. The null test covers the time in the destructor
        // after the processor is gone.
        if (processor_)
            processor_->Pending().Remove(t);
        ownTasks_.Remove(t);
    }
    UcpStandardListCollection::Delete(Index);
}

int UcpFileCollection::FileCompare(UcpFileItem* First, UcpFileItem* Second) {
    IShellFolder* desktop = DesktopFolder();
    if (!desktop || !First->Pidl() || !Second->Pidl())
        return 0;
    // The order is in the low 16 bits of the result and is signed: 0xFFFF has to become -1, which
    // the cast to short does. Without it every unequal pair would look like greater.
    const short r =
        static_cast<short>(desktop->CompareIDs(0, First->Pidl(), Second->Pidl()) & 0xFFFF);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void UcpFileCollection::Sort() {
    BeginUpdate();
    auto compare = [&](UcpItem* a, UcpItem* b) {
        auto* fa = dynamic_cast<UcpFileItem*>(a);
        auto* fb = dynamic_cast<UcpFileItem*>(b);
        if (!fa || !fb)
            return 0;
        // A handler replaces the shell's comparison completely; its result only has to be
        // negative, zero or positive.
        return OnCompare ? OnCompare(this, DesktopFolder(), fa, fb) : FileCompare(fa, fb);
    };
    // The order is worked out on a copy of the pointers, and the items are then moved one by one.
    // From C, A, B, the first step moves A from 1 to 0, giving A, C, B, and the second moves B
    // from 2 to 1. Places below i are final, so the wanted item is found at i or later.
    std::vector<UcpItem*> order;
    for (int i = 0; i < GetCount(); ++i)
        order.push_back(GetItem(i));
    // Stable, so items that compare as equal keep the order they had.
    std::stable_sort(order.begin(), order.end(),
                     [&](UcpItem* a, UcpItem* b) { return compare(a, b) < 0; });
    // Moves keep the selection on its items.
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        if (GetItem(i) != order[static_cast<size_t>(i)])
            Move(IndexOf(order[static_cast<size_t>(i)]), i);
    EndUpdate();
}

bool UcpFileCollection::IsImageFile(const ITEMIDLIST* Pidl) {
    if (!Pidl)
        return false;
    const std::string name = NameOfPath(KIVUTILS::PIDLToPath(Pidl));
    // With a handler its answer is final, and neither the extension list nor the folder test is
    // used. It gets the bare name, and no answer counts as no.
    if (OnGetHasThumb) {
        bool has = false;
        OnGetHasThumb(this, name, has);
        return has;
    }
    // The name is tested first, so the attributes are read only for names that qualify. A folder
    // called "x.png" is refused by the second test.
    return UcpExtensionListAccepts(thumbExtensions_, name) &&
           !(Attributes(DesktopFolder(), Pidl, SFGAO_FOLDER) & SFGAO_FOLDER);
}

UcpFileItem* UcpFileCollection::CreateFileItem(ITEMIDLIST* Pidl) {
    // The kind is fixed at creation. Only the image kind can ask for a thumbnail, and TaskComplete
    // accepts no other.
    if (IsImageFile(Pidl))
        return new UcpImageFileItem(Pidl);
    return new UcpFileItem(Pidl);
}

void UcpFileCollection::AddFileToCollection(ITEMIDLIST* Pidl) {
    // The method owns the list it is given. A refused entry frees it here, an accepted one passes
    // it to the item, and if Add fails, deleting the item frees it.
    if (!GetFilters()->Check(Pidl)) {
        KIVUTILS::DisposePIDL(Pidl);
        return;
    }
    UcpFileItem* item = CreateFileItem(Pidl);
    if (Add(item) < 0)
        delete item;
}

void UcpFileCollection::AddFile(UcpFileController*, ITEMIDLIST* Pidl) {
    AddFileToCollection(Pidl);
}

ITEMIDLIST* UcpFileCollection::PidlOfPath(const std::string& Path) {
    // Names that are not valid UTF-8 cannot pass through the wide parsing name: the list is
    // made from the path's bytes.
    if (!IsUtf8(Path))
        return KIVUTILS::PathToPIDL(Path);
    return controller_->GetPidlByName(Path);
}

void UcpFileCollection::ChangeFile(TObject*, DWORD Action, const std::string& Path) {
    // The items are looked up by bare name, which is enough because the watched entries belong to
    // one folder.
    const std::string name = NameOfPath(Path);
    switch (Action) {
    case FILE_ACTION_ADDED:
        // An entry already listed (created while the folder was read) is not added twice.
        if (!FindByName(name))
            if (ITEMIDLIST* pidl = PidlOfPath(Path))
                AddFileToCollection(pidl);
        break;
    case FILE_ACTION_REMOVED:
        // Removal goes through Delete, so waiting thumbnail tasks for the entry are dropped along
        // with it.
        if (UcpFileItem* item = FindByName(name))
            Delete(IndexOf(item));
        break;
    case FILE_ACTION_MODIFIED:
        // The new list makes the item read its availability, icon and caption again. If none can
        // be made for the path, the item keeps the one it has.
        if (UcpFileItem* item = FindByName(name)) {
            if (ITEMIDLIST* pidl = PidlOfPath(Path))
                item->SetPidl(pidl);
            CollectionChange(nullptr);
        }
        break;
    case FILE_ACTION_RENAMED_OLD_NAME:
        // A rename arrives as two notices. The old name is kept here until the new one comes:
        // after "a.txt" and then "b.txt", the item listed as a.txt gets the list of b.txt and
        // stays the same object in the same place.
        renamedFrom_ = name;
        break;
    case FILE_ACTION_RENAMED_NEW_NAME:
        if (!renamedFrom_.empty()) {
            if (UcpFileItem* item = FindByName(renamedFrom_)) {
                if (ITEMIDLIST* pidl = PidlOfPath(Path))
                    item->SetPidl(pidl);
                CollectionChange(nullptr);
            }
            // Used up even when no such item was listed, so a later notice cannot be paired with a
            // stale name.
            renamedFrom_.clear();
        }
        break;
    default:
        break;
    }
}

// ---- thumbnails -------------------------------------------------------------------------------

TSize UcpFileCollection::ComputeRequestSize(const TSize& Size) const {
    int w = Size.cx, h = Size.cy;
    // A missing width or height means no size was asked for, and the minimum is taken for both.
    if (w == 0 || h == 0) {
        w = minThumbWidth_;
        h = minThumbHeight_;
    }
    if (w < minThumbWidth_ || h < minThumbHeight_) {
        // Enlarges by the smaller ratio, so both sides reach their minimum and the proportions
        // stay. With minima of 100 x 100, a request of 50 x 80 has the ratios 0.5 and 0.8; the
        // width becomes 100 and the height 80 / 0.5 = 160.
        const double rw = static_cast<double>(w) / minThumbWidth_;
        const double rh = static_cast<double>(h) / minThumbHeight_;
        if (rw >= rh) {
            w = static_cast<int>(w / rh);
            h = minThumbHeight_;
        } else {
            h = static_cast<int>(h / rw);
            w = minThumbWidth_;
        }
    }
    return TSize(w, h);
}

bool UcpFileCollection::HasOwnTaskFor(UcpContainerLink* Container) {
    ListLock lock(ownTasks_);
    // The plain cast holds because LoadThumbnail alone adds to this list. The processor's list
    // below is checked with a dynamic cast instead.
    for (int i = 0; i < ownTasks_.GetCount(); ++i)
        if (static_cast<UcpTaskLoadThumbnail*>(ownTasks_.GetTask(i))->Container == Container)
            return true;
    return false;
}

bool UcpFileCollection::PendingHasTaskFor(UcpContainerLink* Container) {
    UcpTaskList& pending = processor_->Pending();
    ListLock lock(pending);
    for (int i = 0; i < pending.GetCount(); ++i)
        if (auto* t = dynamic_cast<UcpTaskLoadThumbnail*>(pending.GetTask(i));
            t && t->Container == Container)
            return true;
    return false;
}

void UcpFileCollection::QueueTask(UcpTaskLoadThumbnail* Task) {
    // The flag is not cleared again, so OnViewIdle does not hand over the same task twice while it
    // waits or runs.
    Task->Queued = true;
    processor_->Pending().Add(Task);
    processor_->Start();
}

void UcpFileCollection::LoadThumbnail(const TSize& Size, UcpImageFileItem* Item,
                                      UcpContainerLink* Container) {
    // An item that has failed before, or is not in this collection, gets no task; the later steps
    // rely on finding it here again.
    if (!Item || Item->SkipLoadingThumbnail() || IndexOf(Item) < 0)
        return;
    const TSize request = ComputeRequestSize(Size);
    int w = request.cx, h = request.cy;
    // Once an earlier load has told the size of the picture, the request is adjusted to its
    // proportions. Otherwise the space left over in the box would make a sufficient thumbnail look
    // too small.
    if (Item->SourceWidth > 0 && Item->SourceHeight > 0) {
        const TRect fit = UcpStratchRect(TRect(0, 0, w, h),
                                         TSize(Item->SourceWidth, Item->SourceHeight), ucpstFit);
        w = fit.Width();
        h = fit.Height();
    }
    if (UcpGraphicContainer* holder = Item->GetGraphicContainer()) {
        TGraphic* g = holder->GetGraphic();
        // The present thumbnail is enough when it reaches the source in one direction, since no
        // more detail can be had, or covers the wanted size. One of 200 x 100 from a 400 x 200
        // source serves 150 x 75, but not 300 x 150.
        if (g && !g->Empty() &&
            (g->Width() >= Item->SourceWidth || g->Height() >= Item->SourceHeight ||
             (g->Width() >= w && g->Height() >= h)))
            return;
    }
    // One task for each container at a time. A further request is dropped, not stored, so the item
    // has to ask again later.
    if (HasOwnTaskFor(Container))
        return;
    auto* task = new UcpTaskLoadThumbnail(this, w, h, Item, Container);
    // The own list holds the only reference besides the processor's: a task that never runs
    // is freed when the list lets it go.
    ownTasks_.Add(task);
    task->Release();
    // With an idle view the task starts at once; otherwise it waits in the own list until
    // OnViewIdle picks it up.
    if (ViewIdle(Container) && !PendingHasTaskFor(Container))
        QueueTask(task);
}

void UcpFileCollection::OnViewIdle(UcpContainerLink* Container) {
    // One task at a time waits in the processor for a container, so a change of folder or a
    // deleted item leaves little to undo.
    if (PendingHasTaskFor(Container))
        return;
    UcpTaskLoadThumbnail* next = nullptr;
    {
        ListLock lock(ownTasks_);
        for (int i = 0; i < ownTasks_.GetCount() && !next; ++i) {
            auto* t = static_cast<UcpTaskLoadThumbnail*>(ownTasks_.GetTask(i));
            if (t->Container == Container && !t->Queued)
                next = t;
        }
    }
    // Called after the block has given up the lock, so the own list is not held while the
    // processor's list is changed and its work started.
    if (next)
        QueueTask(next);
}

void UcpFileCollection::TaskComplete(UcpTask* Task) {
    // Other kinds of tasks and tasks of another collection are left alone.
    auto* t = dynamic_cast<UcpTaskLoadThumbnail*>(Task);
    if (!t || t->Collection != this)
        return;
    // The processor holds a reference for this call; a task no longer in the own list was
    // dropped with its item or its folder.
    if (ownTasks_.Remove(t) < 0)
        return;
    auto* item = dynamic_cast<UcpImageFileItem*>(t->Item);
    if (IndexOf(t->Item) < 0 || !item)
        return;
    if (t->Processed && t->Result) {
        UcpGraphicContainer* holder = nullptr;
        if (useGdiplus_) {
            auto* g = new UcpGdiplusGraphicContainer();
            // The descriptor of the picture changes hands here: release gives it up so that the
            // task does not free it when it ends.
            g->Graphic()->SetGdiplusBitmap(t->Result.release());
            holder = g;
        } else {
            auto* b = new UcpBitmapContainer();
            HBITMAP h = nullptr;
            if (t->Result->GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &h) == Gdiplus::Ok)
                b->Bitmap()->SetHandle(h);
            holder = b;
        }
        // Stored with the new graphic, because LoadThumbnail compares the two when the next
        // request comes.
        item->SourceWidth = t->SourceWidth;
        item->SourceHeight = t->SourceHeight;
        item->SetGraphicContainer(holder);
        // Gives up the reference held since creation; the item's own reference keeps the holder
        // alive from here on.
        holder->Release();
        if (UcpContainer* c = ContainerOf(t->Container); c && IndexOfContainer(t->Container) >= 0)
            c->Invalidate();
    } else {
        // A failed load forgets the source size and marks the item, so that the same file is not
        // tried again at every request.
        item->SourceWidth = 0;
        item->SourceHeight = 0;
        item->SetSkipLoadingThumbnail(true);
    }
}
