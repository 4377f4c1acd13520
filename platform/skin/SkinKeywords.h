// The keywords of a skin's control list ("SKINCONTROLS": "<entry name>:<keyword>") and the
// record class each one creates.
//
// The reader tests a keyword against the table in read-position order, exactly and
// case-sensitively; the writer finds a record's keyword by testing its class against the
// table in write-position order (first row whose class the record is of or derives from), so a
// class must be registered at a smaller write position than the classes it derives from.
//
// The pack's own keywords hold read positions 20 to 52 ("slider" ... "richedit") and write
// positions 20 to 49 ("slider" ... "scrollbox"), 51 ("treeview"), 52 ("listview") and 53
// ("richedit"). The program's own records take the free positions: read 1..19 and 53..63,
// write 1..19, 50 and 54..63.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/skin/SkinRecords.h"

using TspSkinRecordFactory = std::function<TspDataSkinControl*(const std::string& IDName)>;
using TspSkinRecordClassTest = std::function<bool(const TspDataSkinControl* Record)>;

struct TspSkinKeyword {
    int ReadPosition = 0;
    int WritePosition = 0;
    std::string Keyword;
    TspSkinRecordFactory Create;
    TspSkinRecordClassTest IsOfClass;
};

// Adds a row; a row registered before with the same keyword is replaced. UI thread only (or
// before any skin is read).
void RegisterSkinKeyword(const TspSkinKeyword& row);
void UnregisterSkinKeyword(const std::string& keyword);

template <class T>
void RegisterSkinRecordClass(int readPosition, int writePosition, const std::string& keyword) {
    RegisterSkinKeyword(
        {readPosition, writePosition, keyword,
         [](const std::string& name) -> TspDataSkinControl* { return new T(name); },
         [](const TspDataSkinControl* r) { return dynamic_cast<const T*>(r) != nullptr; }});
}

// A new record for the first row (in read order) whose keyword equals `keyword`; null when
// none does.
TspDataSkinControl* CreateSkinRecordByKeyword(const std::string& keyword,
                                              const std::string& IDName);
// The keyword of the first row (in write order) whose class the record is of; empty when none.
std::string SkinRecordKeyword(const TspDataSkinControl* record);
// The rows in read order.
std::vector<TspSkinKeyword> SkinKeywordsInReadOrder();
