/*
 * Builds the stored skin list from two parallel tables, one of display names and one of resource
 * names, and a null resource name marks a slot without data of its own. CreateStoredSkinList and
 * OwnStoredSkinIndexes both read the second table, so adding a resource name there changes what is
 * loaded and what is reported together.
 */
#include "platform/skin/StoredSkins.h"

#include <iterator>

#include "platform/win/Resource.h"

bool LoadEmbeddedSkin(TspCompressedStoredSkin* skin, const char* resourceName) {
    return skin && skin->LoadFromResource(ThisModule(), resourceName, RT_RCDATA);
}

namespace {

// Which of our skins stands in each slot; null slots fall back to the default.
const char* const kOurs[] = {nullptr,     nullptr, nullptr, nullptr, "SKIN_FOLIO", nullptr,
                             "SKIN_DUSK", nullptr, nullptr, nullptr, nullptr};

} // namespace

// Computed once on the first call and then returned by reference; the present table gives {4, 6}.
const std::vector<int>& OwnStoredSkinIndexes() {
    static const std::vector<int> indexes = [] {
        std::vector<int> v;
        for (int i = 0; i < static_cast<int>(std::size(kOurs)); ++i)
            if (kOurs[i])
                v.push_back(i);
        return v;
    }();
    return indexes;
}

TspCompressedSkinList* CreateStoredSkinList(TComponent* owner) {
    static const char* const names[] = {"Ampix",  "Android",  "Bionix", "GPX",
                                        "iPhone", "iTunes10", "Metal",  "Office2010",
                                        "Ubuntu", "VIPZone",  "XFactor"};
    const char* const* ours = kOurs;
    auto* list = new TspCompressedSkinList(owner);
    // The bound must equal the length of both tables, since i indexes each.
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
