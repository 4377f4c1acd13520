/*
 * Keeps a short list of destination folders in a combo box and turns the open documents that have
 * pictures into one extraction task in XML. Entry 0 is the browse entry and has no object; each
 * folder entry carries a FolderEntry, and FolderAt tells the two apart. Paths and item-id lists
 * meet in AddFolder, which checks the folder, finds duplicates and prepares the icons.
 * lastFolderIndex_ follows the last folder selected, so insertions and deletions must keep it in
 * step. While building_ is set, selection changes are not stored in the registry.
 */
#include "app/extraction/FrameExtract.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/documents/EscapeXml.h"
#include "app/documents/FrameParts.h"
#include "app/shell/AppKeys.h"
#include "components/KivRegistry.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/skin/SkinPng.h"
#include "platform/text/Text.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Canvas.h"

namespace {

// Read once by the constructor and written by the change handler, both under appshell::kAppKey.
constexpr const char* kValueExtractPath = "ExtractPath";

// The entries' objects own nothing of the combo; the frame deletes them.
struct FolderEntry : TObject {
    // FolderAt hands out a pointer to this member, so it is valid only until the entry is deleted.
    DestinationPath::tagFolderInfo Info;
};

// "/a/b//" becomes "/a/b", while "/" stays whole because the loop stops at one character.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Only the value is escaped; the name must already be valid XML. The leading space lets calls
// follow the tag name or one another directly.
void PutAttribute(std::string& out, const char* name, const std::string& value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += EscapeXml(value);
    out += '"';
}

// "a.b.docx" gives "a.b". A name whose only dot comes first, such as ".notes", is kept whole,
// since cutting it would leave an empty folder name.
std::string StemOf(const std::string& displayName) {
    const size_t dot = displayName.rfind('.');
    return dot == std::string::npos || dot == 0 ? displayName : displayName.substr(0, dot);
}

// Takes the themed icon for the index, or the style's folder icon when the index has no name or
// the theme lacks it. With neither, the image stays transparent but still has its full size, so it
// can fill its place in an image list.
QImage SystemIconImage(int systemIndex, int size) {
    const std::string name = KIVUTILS::SystemIconName(systemIndex);
    QIcon fallback =
        QApplication::style() ? QApplication::style()->standardIcon(QStyle::SP_DirIcon) : QIcon();
    const QIcon icon =
        name.empty() ? fallback : QIcon::fromTheme(QString::fromStdString(name), fallback);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before an icon with transparent
    // parts is painted on it.
    image.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter p(&image);
        icon.paint(&p, QRect(0, 0, size, size));
    }
    return image;
}

} // namespace

// The order matters: controls and image lists first, since AddFolder draws into them, then the
// handlers, the browse entry, the folders and last the selection. building_ stays true throughout,
// so none of these steps overwrites the stored path.
TFrameExtract::TFrameExtract(TComponent* AOwner) : TFrame(AOwner) {
    siLang = AppFrames::SetUpFrame(this, "FrameExtract", "TFrameExtract", 300, 120);
    siLang->AddString("sSelectDirectory", "Select Directory");
    siLang->AddString("sBrowse", "Browse...");

    LabelDestFolder = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelDestFolder", 8, 8, 284, 16);
    LabelDestFolder->SetCaption("Destination folder");
    cmbExtractDestFolder =
        vcl::MakeChild<TspSkinComboBox>(this, this, "cmbExtractDestFolder", 8, 28, 284, 22);
    chExtractMakeFolder =
        vcl::MakeChild<TspSkinCheckBox>(this, this, "chExtractMakeFolder", 8, 58, 284, 20);
    chExtractMakeFolder->SetCaption("Make picture folders for each document");
    chExtractMakeFolder->SetChecked(false);
    btnExtract = vcl::MakeChild<TspSkinButton>(this, this, "btnExtract", 8, 86, 284, 28);
    btnExtract->SetCaption("Extract Images!");

    ilSystemImageList = new TImageList(this);
    ilSystemImageList->SetName("ilSystemImageList");
    ilFoldersIcons = new TspPngImageList(this);
    ilFoldersIcons->SetName("ilFoldersIcons");

    cmbExtractDestFolder->Items()->Clear();
    cmbExtractDestFolder->OnChange = [this](TObject* s) { cmbExtractDestFolder_Change(s); };
    cmbExtractDestFolder->OnDrawItem = [this](TObject* s, TCanvas* c, int i, const TRect& r,
                                              bool face) {
        // The same event draws the closed combo's face and the rows of the open list; the flag
        // tells which one is wanted.
        if (face)
            cmbExtractDestFolder_ComboBoxDrawItem(s, c, i, r, face);
        else
            cmbExtractDestFolder_ListBoxDrawItem(s, c, i, r, face);
    };
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };

    // Must go in first: the rest of the class relies on index 0 being the browse entry, with a
    // null object that FolderAt reports as no folder.
    cmbExtractDestFolder->Items()->AddObject(browseCaption_, nullptr);
    if (SUCCEEDED(SHGetDesktopFolder(&desktop_)) && desktop_) {
        for (int csidl : {CSIDL_PERSONAL, CSIDL_MYPICTURES}) {
            ITEMIDLIST* pidl = nullptr;
            if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) && pidl) {
                AddFolder(pidl, false);
                // AddFolder keeps only the path, names and icon indexes it reads from the list, so
                // the list can be freed straight away.
                KIVUTILS::DisposePIDL(pidl);
            }
        }
        // A desktop without its user folders named still offers the usual ones.
        if (cmbExtractDestFolder->Items()->Count() == 1)
            AddHomeFolders(false);
    }
    // Comes before the first selection, because siLang_ChangeLanguage takes entry 0 out and puts
    // it back.
    siLang->ChangeLanguage();
    if (cmbExtractDestFolder->Items()->Count() > 1)
        cmbExtractDestFolder->SetItemIndex(1);
    // The folder chosen last time, when it is still there.
    const std::string kept =
        KivRegistry(HKEY_CURRENT_USER, appshell::kAppKey).ReadString(kValueExtractPath, "");
    // The error_code form makes an unreachable path count as "not a directory" instead of throwing
    // from the constructor.
    std::error_code ec;
    if (!kept.empty() && std::filesystem::is_directory(kept, ec)) {
        // Lands at index 1, or answers the existing index when the kept folder is one of those
        // already listed.
        const int index = AddFolderPath(kept, true);
        if (index >= 0)
            cmbExtractDestFolder->SetItemIndex(index);
    }
    // Recorded by hand so that it is right however the selection came about; -1 means there is no
    // folder to go back to.
    lastFolderIndex_ =
        FolderAt(cmbExtractDestFolder->ItemIndex()) ? cmbExtractDestFolder->ItemIndex() : -1;
    // From here on a selection counts as the user's and is written to the registry.
    building_ = false;
}

// Does nothing without a HOME value. Missing folders are skipped unless `create` is set.
void TFrameExtract::AddHomeFolders(bool create) {
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return;
    for (const char* name : {"Documents", "Pictures"}) {
        const std::filesystem::path folder = std::filesystem::path(home) / name;
        std::error_code ec;
        // An error here is not reported; the directory check that follows decides whether the
        // folder is offered.
        if (create)
            std::filesystem::create_directories(folder, ec);
        if (std::filesystem::is_directory(folder, ec))
            AddFolderPath(folder.string(), false);
    }
}

// An existing selection is left alone. If folders are listed but none is selected, it answers
// false and changes nothing.
bool TFrameExtract::EnsureDestination(const std::string& folder) {
    if (!GetDestinationFolder().empty())
        return true;
    if (cmbExtractDestFolder->Items()->Count() > 1)
        return false; // folders to choose from: the user's choice, not ours
    // Made only now that pictures are to go there.
    AddHomeFolders(true);
    // A count still at 1 means that neither home folder could be added, so the caller's folder is
    // the last resort.
    if (cmbExtractDestFolder->Items()->Count() == 1 && !folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        AddFolderPath(WithoutTrailingSlash(folder), false);
    }
    if (cmbExtractDestFolder->Items()->Count() == 1)
        return false;
    // building_ is raised around the selection so that this automatic choice is not stored as the
    // user's.
    building_ = true;
    cmbExtractDestFolder->SetItemIndex(1);
    lastFolderIndex_ = 1;
    building_ = false;
    return true;
}

// Frees the entry objects, which the combo does not own; deleting the browse entry's null is
// harmless. Clearing the list afterwards leaves no pointers to freed entries in the combo.
TFrameExtract::~TFrameExtract() {
    TStrings* items = cmbExtractDestFolder->Items();
    for (int i = 0; i < items->Count(); ++i)
        delete items->Objects(i);
    items->Clear();
}

// The cast yields null for the browse entry's null object, so callers need just one test for "not
// a folder".
const DestinationPath::tagFolderInfo* TFrameExtract::FolderAt(int index) const {
    TStrings* items = cmbExtractDestFolder->Items();
    if (index < 0 || index >= items->Count())
        return nullptr;
    auto* entry = dynamic_cast<FolderEntry*>(items->Objects(index));
    return entry ? &entry->Info : nullptr;
}

std::string TFrameExtract::GetDestinationFolder() const {
    const DestinationPath::tagFolderInfo* info = FolderAt(cmbExtractDestFolder->ItemIndex());
    return info ? info->Path : std::string();
}

// Turns the path into an item-id list through the desktop folder, so it answers -1 when that
// folder could not be obtained or cannot parse the path. AddFolder makes the remaining checks.
int TFrameExtract::AddFolderPath(const std::string& path, bool insertAtTop) {
    if (!desktop_ || path.empty())
        return -1;
    const std::u16string name = text::Utf8ToUtf16(path);
    ITEMIDLIST* pidl = nullptr;
    ULONG eaten = 0;
    if (FAILED(
            desktop_->ParseDisplayName(nullptr, nullptr, name.c_str(), &eaten, &pidl, nullptr)) ||
        !pidl)
        return -1;
    const int index = AddFolder(pidl, insertAtTop);
    KIVUTILS::DisposePIDL(pidl);
    return index;
}

// Nothing is allocated until the folder has passed every check, so the early returns leak nothing.
// A folder already listed keeps its place, even with insertAtTop.
int TFrameExtract::AddFolder(const ITEMIDLIST* pidl, bool insertAtTop, DWORD nameFlags) {
    std::string path;
    if (!pidl || !SHGetPathFromIDList(pidl, path) || path.empty())
        return -1;
    // Without this, "/a/b/" and "/a/b" would be listed as two folders by the exact comparison
    // below.
    path = WithoutTrailingSlash(path);
    // Only folders we can write pictures to: no optical media, nothing unmounted.
    if (!KIVUTILS::DirectoryExists(path))
        return -1;
    switch (KIVUTILS::DriveType(path)) {
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
    case DRIVE_REMOTE:
    case DRIVE_RAMDISK:
        break;
    default:
        return -1;
    }
    TStrings* items = cmbExtractDestFolder->Items();
    // File names here are case-sensitive, so paths compare exactly.
    for (int i = 0; i < items->Count(); ++i)
        if (const DestinationPath::tagFolderInfo* info = FolderAt(i); info && info->Path == path)
            return i;

    auto* entry = new FolderEntry;
    DestinationPath::tagFolderInfo& info = entry->Info;
    info.Path = path;
    // Of the name flags only SHGDN_FORPARSING has an effect. The text "0" stands for "no name", as
    // it does when there is no desktop folder.
    info.DisplayName =
        desktop_ ? KIVUTILS::DisplayName(desktop_.Get(), pidl, (nameFlags & SHGDN_FORPARSING) != 0)
                 : std::string("0");
    // Falls back to the last path component. For "/" that is empty, so the path itself is shown.
    if (info.DisplayName.empty() || info.DisplayName == "0")
        info.DisplayName = std::filesystem::path(path).filename().string();
    if (info.DisplayName.empty())
        info.DisplayName = path;
    info.SystemIndex = KIVUTILS::ImageIndex(pidl, false, false);
    // Runs before the entry joins the list, so the search for a shared icon sees only finished
    // entries.
    info.PngIndex = FolderIconFor(info.SystemIndex);

    int index;
    if (insertAtTop) {
        // Just below the browse entry, which must keep index 0.
        index = 1;
        items->InsertObject(index, info.DisplayName, entry);
        // The insertion moves the remembered folder down one place: 2 becomes 3.
        if (lastFolderIndex_ >= index)
            ++lastFolderIndex_;
    } else {
        index = items->AddObject(info.DisplayName, entry);
    }
    cmbExtractDestFolder->Invalidate();
    return index;
}

// Fills the list in order up to the wanted index, so positions match the system's. With 2 icons
// loaded, asking for index 5 adds 2, 3, 4 and 5. A negative index means no icon.
bool TFrameExtract::EnsureSystemIcon(int systemIndex) {
    if (systemIndex < 0)
        return false;
    while (ilSystemImageList->Count() <= systemIndex)
        ilSystemImageList->AddImage(
            SystemIconImage(ilSystemImageList->Count(), ilSystemImageList->Width()));
    return true;
}

// Folders with the same system icon share one picture in ilFoldersIcons, so that list grows per
// icon, not per folder. Answers -1 when there is no system icon.
int TFrameExtract::FolderIconFor(int systemIndex) {
    if (!EnsureSystemIcon(systemIndex))
        return -1;
    TStrings* items = cmbExtractDestFolder->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (const DestinationPath::tagFolderInfo* other = FolderAt(i);
            other && other->SystemIndex == systemIndex && other->PngIndex >= 0)
            return other->PngIndex;
    // Drawn once on the window colour, so the disabled combo shows a settled picture.
    TBitmap bitmap;
    bitmap.SetSize(ilFoldersIcons->Width(), ilFoldersIcons->Height());
    bitmap.Canvas()->Brush()->SetColor(clWindow);
    bitmap.Canvas()->FillRect(TRect(0, 0, ilFoldersIcons->Width(), ilFoldersIcons->Height()));
    ilSystemImageList->Draw(bitmap.Canvas(), 0, 0, systemIndex, true);
    return ilFoldersIcons->AddImage(
        bitmap.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Index 0 is refused, which protects the browse entry. The entry leaves the list before it is
// freed, so the combo never holds a dangling object.
void TFrameExtract::DeleteEntry(int index) {
    TStrings* items = cmbExtractDestFolder->Items();
    if (index <= 0 || index >= items->Count())
        return;
    TObject* entry = items->Objects(index);
    items->Delete(index);
    delete entry;
    // Deleting the remembered folder forgets it; deleting one above it moves it up. With 5
    // remembered, deleting 3 leaves 4.
    if (lastFolderIndex_ == index)
        lastFolderIndex_ = -1;
    else if (lastFolderIndex_ > index)
        --lastFolderIndex_;
}

void TFrameExtract::cmbExtractDestFolder_Change(TObject*) {
    // Ignores changes raised while the folder dialog is open, which would otherwise open a second
    // one.
    if (changing_)
        return;
    const int selected = cmbExtractDestFolder->ItemIndex();
    if (const DestinationPath::tagFolderInfo* info = FolderAt(selected)) {
        lastFolderIndex_ = selected;
        // Kept across starts, as the output folder is.
        if (!building_)
            KivRegistry(HKEY_CURRENT_USER, appshell::kAppKey)
                .WriteString(kValueExtractPath, info->Path);
        return;
    }
    // Past this point only the browse entry goes on; a cleared selection (-1) has nothing to do.
    if (selected != 0)
        return;
    // The dialog starts at the last folder selected, or at the root when there is none. `path`
    // then carries the user's choice back.
    const DestinationPath::tagFolderInfo* last = FolderAt(lastFolderIndex_);
    std::string path = last ? last->Path : std::string("/");
    changing_ = true;
    const bool chosen = KIVUTILS::SelectDirectory(selectCaption_, &path, KivSelDirSet{}, Handle());
    changing_ = false;
    int index = -1;
    if (chosen)
        index = AddFolderPath(path, true);
    if (index >= 0) {
        // changing_ is false again by now, so a change event raised here is handled like any other
        // selection.
        cmbExtractDestFolder->SetItemIndex(index);
        // The limit counts the browse entry, so at most seven folders remain. Entries go from the
        // bottom, away from a folder just inserted at index 1.
        while (cmbExtractDestFolder->Items()->Count() > kDropDownCount)
            DeleteEntry(cmbExtractDestFolder->Items()->Count() - 1);
    } else {
        // Cancelled, or a folder we cannot use: the choice stays as it was.
        cmbExtractDestFolder->SetItemIndex(FolderAt(lastFolderIndex_) ? lastFolderIndex_ : -1);
    }
}

// Shared by the combo's face and its list. An index with no entry, such as -1 on an empty face,
// draws nothing.
void TFrameExtract::DrawEntry(TCanvas* canvas, int index, const TRect& rect) {
    if (!canvas)
        return;
    const DestinationPath::tagFolderInfo* info = FolderAt(index);
    TStrings* items = cmbExtractDestFolder->Items();
    if (!info) {
        // The browse entry is the one row without folder data that still gets text, and it has no
        // icon.
        if (index != 0 || index >= items->Count())
            return;
        TRect r(rect.left + 5, rect.top, rect.right, rect.bottom);
        canvas->Brush()->SetStyle(bsClear);
        canvas->TextRect(r, items->Strings(0),
                         tfSingleLine | tfVerticalCenter | tfLeft | tfNoPrefix);
        return;
    }
    const bool enabled = cmbExtractDestFolder->Enabled();
    const int iconW = ilSystemImageList->Width();
    const int iconH = ilSystemImageList->Height();
    // Centres the icon in the row: 16 pixels high in a row of 22 leaves 3 above it.
    const int iconY = rect.top + (rect.bottom - rect.top - iconH) / 2;
    // An enabled combo draws from the system list, a disabled one from the pictures FolderIconFor
    // prepared. Both indexes are checked, as either can be -1.
    if (enabled) {
        if (info->SystemIndex >= 0 && info->SystemIndex < ilSystemImageList->Count())
            ilSystemImageList->Draw(canvas, rect.left + 2, iconY, info->SystemIndex, true);
    } else if (info->PngIndex >= 0 && info->PngIndex < ilFoldersIcons->Count()) {
        ilFoldersIcons->Draw(canvas, rect.left + 2, iconY, info->PngIndex, true);
    }
    TRect r(rect.left + iconW + 5, rect.top, rect.right, rect.bottom);
    canvas->Brush()->SetStyle(bsClear);
    // tfNoPrefix shows an ampersand in a folder name as it is, and tfPathEllipsis shortens a long
    // text in the middle.
    canvas->TextRect(r, info->DisplayName,
                     tfSingleLine | tfVerticalCenter | tfLeft | tfNoPrefix | tfPathEllipsis);
}

void TFrameExtract::cmbExtractDestFolder_ComboBoxDrawItem(TObject*, TCanvas* Canvas, int Index,
                                                          const TRect& Rect, bool) {
    DrawEntry(Canvas, Index, Rect);
}

void TFrameExtract::cmbExtractDestFolder_ListBoxDrawItem(TObject*, TCanvas* Canvas, int Index,
                                                         const TRect& Rect, bool) {
    DrawEntry(Canvas, Index, Rect);
}

// A missing translation keeps the caption in use, because the current text is passed as the
// default.
void TFrameExtract::siLang_ChangeLanguage(TObject*) {
    selectCaption_ = siLang->GetTextOrDefault("sSelectDirectory", selectCaption_);
    browseCaption_ = siLang->GetTextOrDefault("sBrowse", browseCaption_);
    TStrings* items = cmbExtractDestFolder->Items();
    if (items->Count() > 0) {
        // The caption is replaced by deleting and reinserting the entry with its own object, so it
        // is still the browse entry at index 0.
        TObject* entry = items->Objects(0);
        items->Delete(0);
        items->InsertObject(0, browseCaption_, entry);
        cmbExtractDestFolder->Invalidate();
    }
}

// Collects the documents as UTF-8 and converts the whole text once at the end. An empty result
// means there is nothing to send: no list, no folder or no document with pictures.
std::u16string TFrameExtract::BuildTaskXml(CDocumentList* list) {
    if (!list || list->Count() == 0)
        return {};
    const std::string folder = GetDestinationFolder();
    if (folder.empty())
        return {};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // failures come back from the service
    // The root already ends in a slash, so it is not given a second one.
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    const bool perDocument = chExtractMakeFolder->Checked();

    std::string body;
    for (int i = 0; i < list->Count(); ++i) {
        const TDocumentInfo* doc = list->Get(i);
        if (!doc || doc->ImageCount() == 0)
            continue;
        body += "<Document><Source";
        PutAttribute(body, "filename", doc->FileName);
        PutAttribute(body, "id", std::to_string(doc->Id));
        PutAttribute(body, "filetype", std::to_string(doc->SourceFormat()));
        body += "/><Destinations><Destination";
        std::string destination = base;
        // With the box checked, "report.docx" goes to "report/" below the chosen folder; otherwise
        // the pictures of all documents share that folder.
        if (perDocument)
            destination += StemOf(doc->GetDisplayName()) + "/";
        PutAttribute(body, "filename", destination);
        PutAttribute(body, "filetype", "2049");
        body += "/></Destinations></Document>";
    }
    // The list had entries but none with pictures, so no empty task is produced.
    if (body.empty())
        return {};
    return text::Utf8ToUtf16("<Paperwick>" + body + "</Paperwick>");
}
