// The program's stored skins, selected by index; our own skins are embedded in this library.
#pragma once

#include <vector>

#include "platform/skin/SkinData.h"

// The skin a missing or empty index falls back to (also the index used without settings).
inline constexpr int kDefaultStoredSkinIndex = 4;

// Eleven stored skins by index (0 "Ampix" ... 10 "XFactor"): the slots holding one of our own
// skins load it, every other slot falls back to the default skin. The list is owned by `owner`.
TspCompressedSkinList* CreateStoredSkinList(TComponent* owner);
// The indexes whose slot holds a skin of its own, in ascending order (the default among them).
const std::vector<int>& OwnStoredSkinIndexes();
// One of our embedded skins by its resource name ("SKIN_FOLIO"); false when it is not there.
bool LoadEmbeddedSkin(TspCompressedStoredSkin* skin, const char* resourceName);
