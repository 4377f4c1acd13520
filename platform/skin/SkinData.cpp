/*
 * Loads a skin's text, pictures, colours and records, holds them for the bound clients and writes
 * the text back. The loading calls all end in LoadFromSource, which reads pictures, then control
 * records, then menu items, and only then replaces the current skin and broadcasts. Records,
 * pictures and menu items are owned here, so pointers and references into them last until the next
 * load or clear; clients look theirs up again when the broadcast reaches them. Stored skins and
 * their list are separate components that hold an archive or a folder and open it on request.
 */
#include "platform/skin/SkinData.h"

#include <algorithm>

#include "platform/win/Resource.h"

// ---- colours

void TspSkinColors::Load(TCustomIniFile* F) {
    const char* s = "SKINCOLORS";
    // Defaults come from a fresh table, not from the current fields, so a key missing in the new
    // skin does not keep the colour of the skin before it.
    TspSkinColors d;
    cBtnFace = ReadColor(F, s, "cBtnFace", d.cBtnFace);
    cBtnText = ReadColor(F, s, "cBtnText", d.cBtnText);
    cBtnHighLight = ReadColor(F, s, "cBtnHighLight", d.cBtnHighLight);
    cBtnShadow = ReadColor(F, s, "cBtnShadow", d.cBtnShadow);
    cBtnDkShadow = ReadColor(F, s, "cBtnDkShadow", d.cBtnDkShadow);
    cWindow = ReadColor(F, s, "cWindow", d.cWindow);
    cWindowText = ReadColor(F, s, "cWindowText", d.cWindowText);
    cHighLight = ReadColor(F, s, "cHighLight", d.cHighLight);
    cHighLightText = ReadColor(F, s, "cHighLightText", d.cHighLightText);
    cGrayText = ReadColor(F, s, "cGrayText", d.cGrayText);
    cHotHighLight = ReadColor(F, s, "cHotHighLight", d.cHotHighLight);
    cInfoBk = ReadColor(F, s, "cInfoBk", d.cInfoBk);
    cInfoText = ReadColor(F, s, "cInfoText", d.cInfoText);
}

void TspSkinColors::Save(TCustomIniFile* F) const {
    const char* s = "SKINCOLORS";
    F->EraseSection(s);
    WriteColor(F, s, "cBtnFace", cBtnFace);
    WriteColor(F, s, "cBtnText", cBtnText);
    WriteColor(F, s, "cBtnHighLight", cBtnHighLight);
    WriteColor(F, s, "cBtnShadow", cBtnShadow);
    WriteColor(F, s, "cBtnDkShadow", cBtnDkShadow);
    WriteColor(F, s, "cWindow", cWindow);
    WriteColor(F, s, "cWindowText", cWindowText);
    WriteColor(F, s, "cHighLight", cHighLight);
    WriteColor(F, s, "cHighLightText", cHighLightText);
    WriteColor(F, s, "cGrayText", cGrayText);
    WriteColor(F, s, "cHotHighLight", cHotHighLight);
    WriteColor(F, s, "cInfoBk", cInfoBk);
    WriteColor(F, s, "cInfoText", cInfoText);
}

// ---- stored skins

TspCompressedStoredSkin::TspCompressedStoredSkin(TComponent* AOwner) : TComponent(AOwner) {}

void TspCompressedStoredSkin::LoadFromArchive(const void* data, size_t size) {
    archive_.assign(static_cast<const char*>(data), size);
    // Open prefers the folder, so a folder left set would hide the new archive. SetFolder clears
    // the archive in the same way, and at most one of the two is ever filled.
    folder_.clear();
}

bool TspCompressedStoredSkin::LoadFromResource(void* module, const char* name, const char* type) {
    const std::string_view bytes = win::ResourceBytes(module, name, type);
    // A null data pointer means the resource was not found; the skin stored before is then left
    // untouched.
    if (!bytes.data())
        return false;
    LoadFromArchive(bytes.data(), bytes.size());
    return true;
}

void TspCompressedStoredSkin::SetFolder(const std::string& folder) {
    folder_ = folder;
    archive_.clear();
}

std::unique_ptr<TspSkinSource> TspCompressedStoredSkin::Open() const {
    if (!folder_.empty())
        return OpenSkinFolder(folder_);
    if (archive_.empty())
        throw ESkinError("the stored skin " + Description + " holds no skin");
    return OpenSkinArchive(archive_.data(), archive_.size(),
                           Description.empty() ? std::string("stored skin") : Description);
}

TspCompressedSkinList::TspCompressedSkinList(TComponent* AOwner) : TComponent(AOwner) {}

TspCompressedSkinList::~TspCompressedSkinList() {
    // Skins that have an owner are freed by that owner; deleting them here as well would free them
    // twice.
    for (TspCompressedStoredSkin* s : skins_)
        if (s && !s->Owner())
            delete s;
}

// Names and skins grow together, so one index serves both. A null skin still takes an index, and a
// skin that already has an owner keeps it. Returns the new index, 0 for the first skin added.
int TspCompressedSkinList::Add(const std::string& name, TspCompressedStoredSkin* skin) {
    if (skin && !skin->Owner())
        InsertComponent(skin); // owned from now on
    names_.push_back(name);
    skins_.push_back(skin);
    return Count() - 1;
}

TspCompressedStoredSkin* TspCompressedSkinList::Skins(int i) const {
    return i >= 0 && i < Count() ? skins_[i] : nullptr;
}

// ---- skin data

TspSkinData::TspSkinData(TComponent* AOwner) : TComponent(AOwner) {}

TspSkinData::~TspSkinData() {
    // The client list is emptied before anyone is told, so a client that calls RemoveClient from
    // SkinDataFreed changes neither the copy nor this loop. Records are freed only afterwards,
    // while no client should still point at them.
    const std::vector<TspSkinClient*> copy = clients_;
    clients_.clear();
    for (TspSkinClient* c : copy)
        c->SkinDataFreed(this);
    FreeCtrls();
}

// Runs for components registered through FreeNotification. Only the link is dropped when one is
// destroyed; the loaded skin stays, since its records and pictures are held here.
void TspSkinData::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == storedSkin_)
        storedSkin_ = nullptr;
    if (AComponent == skinList_)
        skinList_ = nullptr;
}

void TspSkinData::FreeCtrls() {
    for (TspDataSkinControl* r : ctrls_)
        delete r;
    ctrls_.clear();
}

// A client is listed once however often it is added, so it hears each change once.
void TspSkinData::AddClient(TspSkinClient* c) {
    if (c && std::find(clients_.begin(), clients_.end(), c) == clients_.end())
        clients_.push_back(c);
}

void TspSkinData::RemoveClient(TspSkinClient* c) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
}

void TspSkinData::BroadcastChange() {
    // A client may unbind itself (or others) while it hears the news.
    const std::vector<TspSkinClient*> copy = clients_;
    // The second lookup skips a client that was removed, and perhaps destroyed, by an earlier one
    // in this round. A client added during the loop is not in the copy and is not called until the
    // next change.
    for (TspSkinClient* c : copy)
        if (std::find(clients_.begin(), clients_.end(), c) != clients_.end())
            c->SkinDataChanged(this);
    if (OnChangeSkin)
        OnChangeSkin(this);
}

const QImage& TspSkinData::Picture(int index) const {
    // A static null image lets a bad index return a reference that stays valid.
    static const QImage none;
    return index >= 0 && index < PictureCount() ? pictures_[index] : none;
}

// A linear search in list order, so the first of two equal names wins. The comparison is
// case-sensitive, unlike the section and key names of the skin text.
int TspSkinData::GetControlIndex(const std::string& name) const {
    for (size_t i = 0; i < ctrls_.size(); ++i)
        if (ctrls_[i]->IDName == name)
            return static_cast<int>(i);
    return -1;
}

void TspSkinData::GetObjectTypeName(const std::string& value, std::string& name,
                                    std::string& keyword) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos) {
        name.clear();
        keyword.clear();
        return;
    }
    // Only the first colon splits: "a:b:c" gives the name "a" and the keyword "b:c".
    name = value.substr(0, colon);
    keyword = value.substr(colon + 1);
}

namespace {
// The highest entry number present in a section (decimal without leading zeros), or -1:
// entries past it cannot exist, whatever the count says.
int HighestEntry(TCustomIniFile* F, const std::string& section) {
    TStringList keys;
    F->ReadSection(section, &keys);
    int high = -1;
    for (int i = 0; i < keys.Count(); ++i) {
        const std::string& k = keys[i];
        // Readers look entries up by std::to_string(i), so a key such as "07" could never be asked
        // for and is passed over. The limit of nine digits keeps std::stoi within int.
        if (k.empty() || k.size() > 9 || (k.size() > 1 && k[0] == '0') ||
            !std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        high = std::max(high, std::stoi(k));
    }
    return high;
}
} // namespace

void TspSkinData::ReadCtrls(TCustomIniFile* IniFile) {
    const int count = IniFile->ReadInteger("SKINCONTROLS", "count", 0);
    if (count <= 0)
        return;
    // Bounds the loop by the keys really present: a count of 1000000 with keys 0 to 4 gives last =
    // 4 and five passes, not a million.
    const int last = std::min(count - 1, HighestEntry(IniFile, "SKINCONTROLS"));
    for (int i = 0; i <= last; ++i) {
        const std::string value = IniFile->ReadString("SKINCONTROLS", std::to_string(i), "");
        std::string name, keyword;
        GetObjectTypeName(value, name, keyword);
        TspDataSkinControl* record = CreateSkinRecordByKeyword(keyword, name);
        // An entry for which no record is created is skipped, so later records move up: if entry 1
        // is dropped, entry 2 gets control index 1.
        if (!record)
            continue;
        // Listed before it is loaded, so that when LoadFromFile throws, the list already owns the
        // record and LoadFromSource frees it with the others.
        ctrls_.push_back(record);
        record->LoadFromFile(IniFile);
    }
}

void TspSkinData::WriteCtrls(TCustomIniFile* IniFile) {
    IniFile->EraseSection("SKINCONTROLS");
    IniFile->WriteInteger("SKINCONTROLS", "count", CtrlCount());
    // Entries are numbered afresh from 0 by list position, so gaps or skipped entries in the text
    // that was loaded do not come back.
    for (int k = 0; k < CtrlCount(); ++k) {
        TspDataSkinControl* r = ctrls_[k];
        IniFile->WriteString("SKINCONTROLS", std::to_string(k),
                             r->IDName + ":" + SkinRecordKeyword(r));
        r->SaveToFile(IniFile);
    }
}

namespace {
// Returns a separate list instead of filling menuItems_, so a throw halfway leaves the current
// items alone. A count of 0 gives last = -1 and an empty list; blank entries are skipped.
std::vector<std::unique_ptr<TspDataSkinMenuItem>> ReadMenuItems(TCustomIniFile* IniFile) {
    std::vector<std::unique_ptr<TspDataSkinMenuItem>> items;
    const int count = IniFile->ReadInteger("SKINMENUITEMS", "count", 0);
    const int last = std::min(count - 1, HighestEntry(IniFile, "SKINMENUITEMS"));
    for (int i = 0; i <= last; ++i) {
        const std::string name = Trim(IniFile->ReadString("SKINMENUITEMS", std::to_string(i), ""));
        if (name.empty())
            continue;
        items.push_back(std::make_unique<TspDataSkinMenuItem>(name));
        items.back()->LoadFromFile(IniFile);
    }
    return items;
}
} // namespace

TspDataSkinMenuItem* TspSkinData::FindMenuItem(const std::string& name) const {
    if (Empty())
        return nullptr;
    for (const auto& m : menuItems_)
        if (m->IDName == name)
            return m.get();
    return nullptr;
}

void TspSkinData::SaveToCustomIniFile(TCustomIniFile* IniFile) {
    IniFile->EraseSection("PICTURES");
    IniFile->WriteInteger("PICTURES", "count", static_cast<int>(pictureNames_.size()));
    for (size_t i = 0; i < pictureNames_.size(); ++i)
        IniFile->WriteString("PICTURES", std::to_string(i), pictureNames_[i]);
    SkinColors.Save(IniFile);
    WriteCtrls(IniFile);
    IniFile->EraseSection("SKINMENUITEMS");
    // With no items the section stays erased, and reading it back gives the default count of 0.
    if (menuItems_.empty())
        return;
    IniFile->WriteInteger("SKINMENUITEMS", "count", MenuItemCount());
    for (int i = 0; i < MenuItemCount(); ++i) {
        IniFile->WriteString("SKINMENUITEMS", std::to_string(i), menuItems_[i]->IDName);
        menuItems_[i]->SaveToFile(IniFile);
    }
}

void TspSkinData::LoadFromFile(const std::string& iniFileName) {
    // Only the folder part is used: "skins/blue/skin.ini" loads "skins/blue", and a name without a
    // slash loads the current folder. LoadFromSource looks for "skin.ini" whatever the file was
    // called.
    const size_t slash = iniFileName.rfind('/');
    LoadFromFolder(slash == std::string::npos ? std::string(".") : iniFileName.substr(0, slash));
}

void TspSkinData::LoadFromFolder(const std::string& folder) {
    LoadFromSource(*OpenSkinFolder(folder));
}

void TspSkinData::LoadFromArchive(const void* data, size_t size, const std::string& name) {
    LoadFromSource(*OpenSkinArchive(data, size, name));
}

void TspSkinData::LoadFromSource(const TspSkinSource& source) {
    const std::optional<std::string> text = source.ReadFile("skin.ini");
    if (!text)
        throw ESkinError(source.Describe() + ": the skin has no skin.ini");
    TMemIniFile ini("");
    {
        TStringList lines;
        lines.SetText(*text);
        ini.SetStrings(&lines);
    }

    // Pictures first: a skin whose pictures do not load is not loaded at all.
    std::vector<QImage> pictures;
    std::vector<std::string> names;
    const int count = ini.ReadInteger("PICTURES", "count", 0);
    const int last = std::min(count - 1, HighestEntry(&ini, "PICTURES"));
    // Records address pictures by index, so a short list is refused. With count 3 and entries 0
    // and 1, last is 1, below 2, and the load fails; with entries 0 and 2 it passes here but fails
    // below on the missing name of picture 1.
    if (count > 0 && last < count - 1)
        throw ESkinError(source.Describe() + ": [PICTURES] lists " + std::to_string(count) +
                         " pictures but names fewer");
    for (int i = 0; i <= last; ++i) {
        const std::string file = Trim(ini.ReadString("PICTURES", std::to_string(i), ""));
        if (file.empty())
            throw ESkinError(source.Describe() + ": picture " + std::to_string(i) + " has no name");
        const std::optional<std::string> bytes = source.ReadFile(file);
        if (!bytes)
            throw ESkinError(source.Describe() + ": picture " + file + " is missing");
        QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()),
                                        static_cast<int>(bytes->size()));
        if (image.isNull())
            throw ESkinError(source.Describe() + ": picture " + file + " cannot be read");
        // All pictures are kept in one 32-bit format with alpha, whatever format the file had.
        pictures.push_back(image.convertToFormat(QImage::Format_ARGB32));
        names.push_back(file);
    }

    // Records last: a malformed value in one stops the load with the old skin kept.
    std::vector<TspDataSkinControl*> old;
    // ReadCtrls appends to ctrls_, so the old records are set aside to let the new ones start at
    // index 0.
    old.swap(ctrls_);
    std::vector<std::unique_ptr<TspDataSkinMenuItem>> menuItems;
    // While this is set Empty() is true, so FindRecord and FindMenuItem return null instead of
    // giving out half-read records.
    loading_ = true;
    try {
        ReadCtrls(&ini);
        menuItems = ReadMenuItems(&ini);
    } catch (...) {
        // Frees the records read so far, then puts the old list back. Pictures, names and menu
        // items are still local at this point, so the members keep the old skin's.
        FreeCtrls();
        ctrls_.swap(old);
        loading_ = false;
        throw;
    }
    loading_ = false;
    for (TspDataSkinControl* r : old)
        delete r;
    menuItems_ = std::move(menuItems);
    pictures_ = std::move(pictures);
    pictureNames_ = std::move(names);
    SkinColors.Load(&ini);
    skinName_ = source.Describe();
    // Must be set before the broadcast: clients search for their records during it, and lookups
    // return null while the skin data is empty.
    empty_ = false;
    BroadcastChange();
}

void TspSkinData::LoadCompressedStoredSkin(TspCompressedStoredSkin* skin) {
    if (!skin)
        throw ESkinError("no stored skin is given");
    LoadFromSource(*skin->Open());
}

// The stored skin, the skin list and the index stay set; only the loaded skin goes. The broadcast
// comes last, so clients that search again find nothing and drop their old record pointers.
void TspSkinData::ClearSkin() {
    FreeCtrls();
    menuItems_.clear();
    pictures_.clear();
    pictureNames_.clear();
    SkinColors = TspSkinColors();
    skinName_.clear();
    empty_ = true;
    BroadcastChange();
}

// Assigning a stored skin loads it at once, but assigning the one already set returns without
// loading again. Null only drops the link and leaves the loaded skin in place.
void TspSkinData::SetCompressedStoredSkin(TspCompressedStoredSkin* s) {
    if (s == storedSkin_)
        return;
    if (storedSkin_)
        storedSkin_->RemoveFreeNotification(this);
    storedSkin_ = s;
    if (s) {
        s->FreeNotification(this);
        LoadCompressedStoredSkin(s);
    }
}

// Only links the list; nothing is loaded until SetSkinIndex is called.
void TspSkinData::SetSkinList(TspCompressedSkinList* l) {
    if (l == skinList_)
        return;
    if (skinList_)
        skinList_->RemoveFreeNotification(this);
    skinList_ = l;
    if (l)
        l->FreeNotification(this);
}

void TspSkinData::SetSkinIndex(int i) {
    // Stored before any check, so the index can be set ahead of the list and is kept even when the
    // default skin is used instead.
    skinIndex_ = i;
    if (!skinList_)
        return;
    TspCompressedStoredSkin* s = skinList_->Skins(i);
    // With three skins and default index 0, index 7 finds null and falls back to skin 0. An entry
    // that exists but stores nothing falls back in the same way.
    if (!s || s->Empty())
        s = skinList_->Skins(skinList_->DefaultIndex());
    if (!s || s->Empty())
        throw ESkinError("the skin list has no skin " + std::to_string(i) + " and no default skin");
    LoadCompressedStoredSkin(s);
}
