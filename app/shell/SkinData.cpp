/*
 * Sets up the skin data that skinned controls share and selects the stored skin named in the
 * machine settings. The constructor registers the record class, loads the embedded skin, fills the
 * resource strings, attaches the skin list and only then selects by index. Each index passes
 * through ExistingSkinIndex, so an empty slot leads to the default skin. Load failures are caught
 * and kept as text for LoadError.
 */
#include "app/shell/SkinData.h"

#include <algorithm>
#include <iterator>

#include "app/shell/AppKeys.h"
#include "app/shell/LanguageData.h"
#include "components/KivRegistry.h"
#include "itemview/UcpSkinData.h"

TSkinData* SkinData = nullptr;

namespace appshell {

int ReadCurSkin() {
    try {
        return ExistingSkinIndex(KivRegistry(HKEY_LOCAL_MACHINE, kAppKey)
                                     .ReadInteger(kValueCurSkin, kDefaultStoredSkinIndex));
    } catch (const std::exception&) {
        return kDefaultStoredSkinIndex;
    }
}

int ExistingSkinIndex(int index) {
    const std::vector<int>& own = OwnStoredSkinIndexes();
    return std::find(own.begin(), own.end(), index) != own.end() ? index : kDefaultStoredSkinIndex;
}

// Steps through the existing indexes in list order and wraps at the end: with 2, 4 and 7 in the
// list, 4 gives 7 and 7 gives 2.
int NextSkinIndex(int current) {
    const std::vector<int>& own = OwnStoredSkinIndexes();
    const auto it = std::find(own.begin(), own.end(), current);
    if (it == own.end())
        return kDefaultStoredSkinIndex;
    return std::next(it) == own.end() ? own.front() : *std::next(it);
}

int ResourceCharsetForLanguage(int curLang) {
    switch (curLang) {
    case 1:
        return 204; // Cyrillic
    case 6:
        return 238; // Central European
    case 7:
        return 0; // ANSI
    case 8:
        return 162; // Turkish
    default:
        return -1;
    }
}

} // namespace appshell

TSkinData::TSkinData(TComponent* AOwner)
    : TDataModule(AOwner), GlobalSkinData(new TspSkinData(this)),
      GlobalStoredSkin(new TspCompressedStoredSkin(this)),
      GlobalResourceData(new TspResourceStrData(this)), GlobalSkinList(CreateStoredSkinList(this)) {
    // The program's skins carry the item views' record ("ucpskindata"); its class must be known
    // before the first skin is read.
    RegisterUcpSkinData();
    GlobalSkinData->SetName("GlobalSkinData");
    GlobalStoredSkin->SetName("GlobalStoredSkin");
    GlobalResourceData->SetName("GlobalResourceData");
    GlobalSkinList->SetName("GlobalSkinList");
    GlobalSkinData->SkinnableForm = true;
    GlobalSkinData->EnableSkinEffects = true;
    LoadEmbeddedSkin(GlobalStoredSkin, "SKIN_FOLIO");
    static const char* const kResourceNames[] = {
        "MI_MINCAPTION",  "MI_MAXCAPTION",  "MI_CLOSECAPTION",  "MI_RESTORECAPTION",
        "MINBUTTON_HINT", "MAXBUTTON_HINT", "CLOSEBUTTON_HINT", "RESTORE_HINT",
        "EDIT_UNDO",      "EDIT_COPY",      "EDIT_CUT",         "EDIT_PASTE",
        "EDIT_DELETE",    "EDIT_SELECTALL", "MSG_BTN_YES",      "MSG_BTN_NO",
        "MSG_BTN_OK",     "MSG_BTN_CANCEL", "MSG_BTN_ABORT",    "MSG_BTN_RETRY",
        "MSG_BTN_IGNORE", "MSG_BTN_ALL",    "MSG_BTN_NOTOALL",  "MSG_BTN_YESTOALL",
        "MSG_BTN_HELP"};
    for (const char* name : kResourceNames)
        GlobalResourceData->ResStrings()->Add(std::string(name) + "=" + SkinResStrDefault(name));

    const int charset = appshell::ResourceCharsetForLanguage(appshell::ReadCurLang());
    // 0 is a real character set here, so "none" is -1 and the test must be >= 0. The strings are
    // attached only for the languages that have a character set.
    if (charset >= 0) {
        GlobalResourceData->Charset = charset;
        GlobalSkinData->ResourceStrData = GlobalResourceData;
    }
    GlobalSkinData->SetSkinList(GlobalSkinList);
    if (!GlobalStoredSkin->Empty()) {
        try {
            // A failure is only recorded, so the constructor still goes on to select a skin by
            // index.
            GlobalSkinData->SetCompressedStoredSkin(GlobalStoredSkin);
        } catch (const std::exception& e) {
            loadError_ = e.what();
        }
    }
    SelectSkin(appshell::ReadCurSkin());
}

TSkinData::~TSkinData() {
    // The skin data holds the strings without owning them.
    GlobalSkinData->ResourceStrData = nullptr;
    if (SkinData == this)
        SkinData = nullptr;
}

// The error text always belongs to the latest attempt, because success clears it.
bool TSkinData::SelectSkin(int index) {
    index = appshell::ExistingSkinIndex(index);
    try {
        GlobalSkinData->SetSkinIndex(index);
        loadError_.clear();
        return true;
    } catch (const std::exception& e) {
        loadError_ = e.what();
        return false;
    }
}

bool TSkinData::ChangeSkin(int index) {
    index = appshell::ExistingSkinIndex(index);
    // The corrected index is stored, never the raw one. Writing comes before selecting, so the
    // setting stays changed even when the skin then fails to load, and an exception from the
    // registry leaves the current skin selected.
    for (const char* key : {appshell::kAppKey, appshell::kComponentsKey})
        KivRegistry(HKEY_LOCAL_MACHINE, key).WriteInteger(appshell::kValueCurSkin, index);
    return SelectSkin(index);
}
