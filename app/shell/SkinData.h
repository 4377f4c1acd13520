// The skin data module: the skin pack's global skin data with the program's stored skins, to
// which every skinned control is attached; the stored skin is chosen by "CurSkin".
#pragma once

#include <string>

#include "platform/skin/SkinForms.h"
#include "platform/skin/StoredSkins.h"
#include "platform/vcl/Forms.h"

class TSkinData : public TDataModule {
public:
    // Reads "CurLang" (the skin pack's texts get the language's character set) and "CurSkin"
    // (default 4) from the machine settings and loads that stored skin.
    explicit TSkinData(TComponent* AOwner);
    ~TSkinData() override;

    TspSkinData* GlobalSkinData;
    // The one skin stored in the module itself.
    TspCompressedStoredSkin* GlobalStoredSkin;
    TspResourceStrData* GlobalResourceData;
    // Eleven stored skins by index; only some slots hold a skin of their own.
    TspCompressedSkinList* GlobalSkinList;

    // Loads the stored skin of that index; an index without a skin of its own selects the
    // default skin. A skin that cannot be loaded leaves the previous one in place and answers
    // false (see LoadError).
    bool SelectSkin(int index);
    // The main window's skin change: stores the index as "CurSkin" under the application key
    // and the components' key (HKEY_LOCAL_MACHINE), then selects it.
    bool ChangeSkin(int index);
    const std::string& LoadError() const { return loadError_; }

private:
    std::string loadError_;
};

extern TSkinData* SkinData;

namespace appshell {
// "CurSkin" from the machine settings (kDefaultStoredSkinIndex when missing, unreadable or not
// the index of a skin that exists).
int ReadCurSkin();
// The index itself when its slot holds a skin of its own, else kDefaultStoredSkinIndex.
int ExistingSkinIndex(int index);
// The skin after `current` among those that exist, the first after the last; the default
// skin after an index of none.
int NextSkinIndex(int current);
// The character set the skin pack's texts get for a "CurLang" value, or -1 when the skin data
// keeps no resource strings for it.
int ResourceCharsetForLanguage(int curLang);
} // namespace appshell
