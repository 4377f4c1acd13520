#include "platform/skin/StoredSkins.h"

#include "platform/win/Resource.h"

bool LoadEmbeddedSkin(TspCompressedStoredSkin* skin, const char* resourceName) {
    return skin && skin->LoadFromResource(ThisModule(), resourceName, RT_RCDATA);
}

TspCompressedSkinList* CreateStoredSkinList(TComponent* owner) {
    static const char* const names[] = {"Ampix",  "Android",  "Bionix", "GPX",
                                        "iPhone", "iTunes10", "Metal",  "Office2010",
                                        "Ubuntu", "VIPZone",  "XFactor"};
    // Which of our skins stands in each slot; null slots fall back to the default.
    static const char* const ours[] = {nullptr,      nullptr, nullptr,     nullptr,
                                       "SKIN_FOLIO", nullptr, "SKIN_DUSK", nullptr,
                                       nullptr,      nullptr, nullptr};
    auto* list = new TspCompressedSkinList(owner);
    for (int i = 0; i < 11; ++i) {
        auto* s = new TspCompressedStoredSkin(nullptr);
        s->Description = names[i];
        if (ours[i])
            LoadEmbeddedSkin(s, ours[i]);
        list->Add(names[i], s);
    }
    list->SetDefaultIndex(kDefaultStoredSkinIndex);
    return list;
}
