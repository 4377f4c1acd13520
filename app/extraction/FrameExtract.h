// The main window's panel for taking the pictures out of the open documents: a destination
// folder from a short list (with a browse entry that adds folders), one folder per document
// on request, and the extraction task XML for the batch conversion service.
#pragma once

#include <string>

#include "app/documents/DocumentList.h"
#include "components/KivShellFolder.h"
#include "platform/com/Com.h"
#include "platform/vcl/Forms.h"

class TCanvas;
class TImageList;
class TsiLang;
class TspPngImageList;
class TspSkinButton;
class TspSkinCheckRadioBox;
class TspSkinComboBox;
class TspSkinStdLabel;

namespace DestinationPath {
// The object of a folder entry of the destination combo.
struct tagFolderInfo {
    BYTE Flags = 0;
    int PngIndex = -1;    // in ilFoldersIcons
    int SystemIndex = -1; // in the system icon list
    std::string Path;
    std::string DisplayName;
};
} // namespace DestinationPath

class TFrameExtract : public TFrame {
public:
    explicit TFrameExtract(TComponent* AOwner);
    ~TFrameExtract() override;

    // The extraction task of every document of `list` that has pictures; empty when there is
    // none, or no destination folder is chosen. Creates the destination folder first.
    std::u16string BuildTaskXml(CDocumentList* list);
    // The selected folder, empty for the browse entry or no selection.
    std::string GetDestinationFolder() const;
    // With no folder to choose but Browse: makes the home's Documents and Pictures folders
    // and selects the first, else adds `folder` (made when missing) and selects it. Answers
    // whether a folder is selected afterwards.
    bool EnsureDestination(const std::string& folder);
    // Adds the folder at `path`; answers its entry index, or -1 when it cannot be added.
    int AddFolderPath(const std::string& path, bool insertAtTop);
    // Adds the folder named by the absolute item-id list (SHGDN_* name flags); the index of
    // its entry (an existing one for a folder already listed), or -1.
    int AddFolder(const ITEMIDLIST* pidl, bool insertAtTop, DWORD nameFlags = SHGDN_NORMAL);

    // The folder of an entry (null for the browse entry or an index out of range).
    const DestinationPath::tagFolderInfo* FolderAt(int index) const;
    const std::string& BrowseCaption() const { return browseCaption_; }
    const std::string& SelectDirectoryCaption() const { return selectCaption_; }

    void cmbExtractDestFolder_Change(TObject* Sender);
    void cmbExtractDestFolder_ComboBoxDrawItem(TObject* Sender, TCanvas* Canvas, int Index,
                                               const TRect& Rect, bool IsFace);
    void cmbExtractDestFolder_ListBoxDrawItem(TObject* Sender, TCanvas* Canvas, int Index,
                                              const TRect& Rect, bool IsFace);
    void siLang_ChangeLanguage(TObject* Sender);

    TspSkinStdLabel* LabelDestFolder;
    TspSkinComboBox* cmbExtractDestFolder;
    TspSkinCheckRadioBox* chExtractMakeFolder;
    TspSkinButton* btnExtract;
    TImageList* ilSystemImageList;
    TspPngImageList* ilFoldersIcons;
    TsiLang* siLang;

    // Entries the combo keeps after a browse.
    static constexpr int kDropDownCount = 8;

private:
    void DrawEntry(TCanvas* canvas, int index, const TRect& rect);
    // The system icon list's picture at `systemIndex`, loaded into ilSystemImageList on first
    // use (both lists share their indexes).
    bool EnsureSystemIcon(int systemIndex);
    int FolderIconFor(int systemIndex);
    void DeleteEntry(int index);
    // The home's Documents and Pictures folders, those that exist (made first on `create`).
    void AddHomeFolders(bool create);

    com::ComPtr<IShellFolder> desktop_;
    std::string selectCaption_ = "Select Directory";
    std::string browseCaption_ = "Browse...";
    int lastFolderIndex_ = -1;
    bool changing_ = false;
    bool building_ = true; // the constructor's own choice is not the user's
};
