// The program's keywords in a skin's control list ("SKINCONTROLS": "<entry name>:<keyword>").
//
// The reader tries keywords in read-position order and the writer tests a record's class in
// write-position order (see platform/skin/SkinKeywords.h); the program's rows sit around the
// skin pack's so that every class is tested before the classes it derives from ("line" before
// "selection", "multytrim" before "trackbar", "maskspin" before "edit", "exttreeview" before
// "treeview").
#pragma once

#include <string>

#include "platform/skin/SkinKeywords.h"

namespace kivskin {

struct KeywordPositions {
    int Read;
    int Write;
    const char* Keyword;
};

// All 30 rows, "ucpskindata" included, in read order.
extern const KeywordPositions kSystemKeywords[30];

// The item-view record lives in the item-view library, a layer above; the program registers it
// with its skins (RegisterUcpSkinData), and a host without that library can register a record
// class under the same keyword and positions through this.
inline constexpr int kUcpSkinDataReadPosition = 63;
inline constexpr int kUcpSkinDataWritePosition = 63;
inline constexpr const char* kUcpSkinDataKeyword = "ucpskindata";
template <class TUcpSkinData> void RegisterUcpSkinDataKeyword() {
    RegisterSkinRecordClass<TUcpSkinData>(kUcpSkinDataReadPosition, kUcpSkinDataWritePosition,
                                          kUcpSkinDataKeyword);
}

} // namespace kivskin

// Registers the 29 record classes of this library with the skin pack's control-list reader
// and writer. Runs when the library loads; calling it again is harmless. UI thread only (or
// before any skin is read).
void RegisterKivSkinRecords();
// Removes those 29 rows again (tests, or a host that unloads the library).
void UnregisterKivSkinRecords();
