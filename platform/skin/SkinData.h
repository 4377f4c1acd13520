// The skin data component: the loaded skin (text, pictures, colours and the control list of
// skin records) that every skinned control is bound to, and the stored skins it loads from.
//
// A skin is a folder, or a zip archive, holding "skin.ini" (UTF-8; sections and keys compare
// without case, the first of two equal keys wins) and the pictures that its [PICTURES] section
// lists ("count", then "0", "1", ... naming PNG or BMP files); records address pictures by
// their index in that list. [SKINCOLORS] holds the colour table, [SKINCONTROLS] the control
// list ("count", then "0", "1", ... each "<entry name>:<keyword>"), [SKINMENUITEMS] the entries
// the skinned menus draw their items from ("count", then "0", "1", ... each an entry name whose
// section holds a menu-item record).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/skin/SkinArchive.h"
#include "platform/skin/SkinKeywords.h"
#include "platform/vcl/IniFiles.h"

class TspSkinData;
class TspResourceStrData;

// What a skinned control or component hears from the skin data it is bound to.
class TspSkinClient {
public:
    virtual ~TspSkinClient() = default;
    // A new skin was loaded, or the skin was cleared.
    virtual void SkinDataChanged(TspSkinData* Sender) = 0;
    // The skin data is going away; drop every pointer into it.
    virtual void SkinDataFreed(TspSkinData* Sender) = 0;
};

// The colour table of a skin ([SKINCOLORS]); missing keys keep these defaults.
struct TspSkinColors {
    TColor cBtnFace = 0xF0F0F0;
    TColor cBtnText = 0x202020;
    TColor cBtnHighLight = 0xFFFFFF;
    TColor cBtnShadow = 0xA0A0A0;
    TColor cBtnDkShadow = 0x696969;
    TColor cWindow = 0xFFFFFF;
    TColor cWindowText = 0x000000;
    TColor cHighLight = 0xD77800;
    TColor cHighLightText = 0xFFFFFF;
    TColor cGrayText = 0x808080;
    TColor cHotHighLight = 0xF0C890;
    TColor cInfoBk = 0xE1FFFF;
    TColor cInfoText = 0x000000;
    void Load(TCustomIniFile* F);
    void Save(TCustomIniFile* F) const;
};

// One stored skin: an archive held in memory, or a folder.
class TspCompressedStoredSkin : public TComponent {
public:
    explicit TspCompressedStoredSkin(TComponent* AOwner);
    void LoadFromArchive(const void* data, size_t size);
    // An embedded zip archive of the module (Resource.h); false when it is missing.
    bool LoadFromResource(void* module, const char* name, const char* type);
    void SetFolder(const std::string& folder);
    bool Empty() const { return archive_.empty() && folder_.empty(); }
    std::string Description;
    // Opens the skin's files; ESkinError when there is nothing stored or the archive is bad.
    std::unique_ptr<TspSkinSource> Open() const;

private:
    std::string archive_;
    std::string folder_;
};

// The stored skins the program selects by index.
class TspCompressedSkinList : public TComponent {
public:
    explicit TspCompressedSkinList(TComponent* AOwner);
    ~TspCompressedSkinList() override;
    // Takes ownership of the stored skin.
    int Add(const std::string& name, TspCompressedStoredSkin* skin);
    int Count() const { return static_cast<int>(skins_.size()); }
    TspCompressedStoredSkin* Skins(int i) const;
    const std::string& Names(int i) const { return names_.at(i); }
    // The skin used for an index with no skin of its own (outside the list or empty).
    int DefaultIndex() const { return defaultIndex_; }
    void SetDefaultIndex(int i) { defaultIndex_ = i; }

private:
    std::vector<std::string> names_;
    std::vector<TspCompressedStoredSkin*> skins_;
    int defaultIndex_ = 0;
};

class TspSkinData : public TComponent {
public:
    explicit TspSkinData(TComponent* AOwner);
    ~TspSkinData() override;

    // Loading. Each replaces the skin as a whole and announces it to the bound clients; on
    // failure (ESkinError for missing or unreadable files and pictures, EConvertError for a
    // malformed rectangle or point in a record) the previous skin stays as it was.
    void LoadFromFile(const std::string& iniFileName); // skin.ini in a folder
    void LoadFromFolder(const std::string& folder);
    void LoadFromArchive(const void* data, size_t size, const std::string& name = "archive");
    void LoadFromSource(const TspSkinSource& source);
    // The stored skin (CompressedStoredSkin), or the SkinList's entry at SkinIndex.
    void LoadCompressedStoredSkin(TspCompressedStoredSkin* skin);
    // Frees the records and pictures; the skin data becomes empty.
    void ClearSkin();
    // No skin loaded, or a load under way.
    bool Empty() const { return empty_ || loading_; }
    const std::string& SkinName() const { return skinName_; }

    TspCompressedStoredSkin* CompressedStoredSkin() const { return storedSkin_; }
    void SetCompressedStoredSkin(TspCompressedStoredSkin* s);
    TspCompressedSkinList* SkinList() const { return skinList_; }
    void SetSkinList(TspCompressedSkinList* l);
    int SkinIndex() const { return skinIndex_; }
    // Loads the list's skin of that index; an index without a skin of its own loads the list's
    // default skin. The index is kept as given.
    void SetSkinIndex(int i);

    // The control list (owned records, in creation order).
    const std::vector<TspDataSkinControl*>& CtrlList() const { return ctrls_; }
    int CtrlCount() const { return static_cast<int>(ctrls_.size()); }
    // Takes ownership; for code that builds a list to write.
    void AddCtrl(TspDataSkinControl* record) { ctrls_.push_back(record); }
    // Control index of the first record whose entry name equals `name` exactly; -1 when none.
    int GetControlIndex(const std::string& name) const;
    // The record for `name` when it is of class T (else null): what a control binds to.
    template <class T> T* FindRecord(const std::string& name) const {
        if (Empty())
            return nullptr;
        const int i = GetControlIndex(name);
        return i < 0 ? nullptr : dynamic_cast<T*>(ctrls_[i]);
    }
    // "<name>:<keyword>" split at the first colon; no colon: both empty.
    static void GetObjectTypeName(const std::string& value, std::string& name,
                                  std::string& keyword);
    // Fills the (empty) control list from [SKINCONTROLS].
    void ReadCtrls(TCustomIniFile* IniFile);
    // Replaces [SKINCONTROLS] by the control list and writes every record's section.
    void WriteCtrls(TCustomIniFile* IniFile);
    // Writes the whole skin text (colours, pictures list, controls, menu items).
    void SaveToCustomIniFile(TCustomIniFile* IniFile);

    // The menu-item entries of the skin, in the order the skin lists them.
    int MenuItemCount() const { return static_cast<int>(menuItems_.size()); }
    TspDataSkinMenuItem* MenuItems(int i) const { return menuItems_.at(i).get(); }
    // The menu-item entry whose name equals `name` exactly; null when none (or no skin).
    TspDataSkinMenuItem* FindMenuItem(const std::string& name) const;

    // Pictures of the skin by index; a null image for an index outside the list.
    int PictureCount() const { return static_cast<int>(pictures_.size()); }
    const QImage& Picture(int index) const;
    const std::vector<std::string>& PictureNames() const { return pictureNames_; }

    TspSkinColors SkinColors;

    // Bound clients hear of every new skin (in binding order) and of the skin data's end.
    void AddClient(TspSkinClient* c);
    void RemoveClient(TspSkinClient* c);
    void BroadcastChange();
    TNotifyEvent OnChangeSkin;

    // Settings the program's skin data module gives.
    bool SkinnableForm = true;
    bool EnableSkinEffects = true;
    // Texts of the skinned system menus and message buttons; null: the built-in English ones.
    // Not owned; the program's data module clears it before freeing the strings.
    TspResourceStrData* ResourceStrData = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void FreeCtrls();
    std::vector<TspDataSkinControl*> ctrls_;
    std::vector<std::unique_ptr<TspDataSkinMenuItem>> menuItems_;
    std::vector<QImage> pictures_;
    std::vector<std::string> pictureNames_;
    std::vector<TspSkinClient*> clients_;
    TspCompressedStoredSkin* storedSkin_ = nullptr;
    TspCompressedSkinList* skinList_ = nullptr;
    int skinIndex_ = 0;
    bool empty_ = true;
    bool loading_ = false;
    std::string skinName_;
};
