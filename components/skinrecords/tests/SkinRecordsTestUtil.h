// Skin text in memory for the record tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/IniFiles.h"

namespace skinrecordstest {

// Filling the ini from text through a TStringList means a test needs no skin file on disk.
inline std::unique_ptr<TMemIniFile> IniFromText(const std::string& text) {
    auto ini = std::make_unique<TMemIniFile>("");
    TStringList lines;
    lines.SetText(text);
    ini->SetStrings(&lines);
    return ini;
}

// The keys of a section in the order they were written.
inline std::vector<std::string> SectionKeys(TCustomIniFile* F, const std::string& section) {
    TStringList keys;
    F->ReadSection(section, &keys);
    std::vector<std::string> out;
    for (int i = 0; i < keys.Count(); ++i)
        out.push_back(keys[i]);
    return out;
}

// Gives a section as a value that can be compared in one step. The map sorts by key, so the
// written order is lost, and a key that is listed twice takes one entry.
inline std::map<std::string, std::string> SectionMap(TCustomIniFile* F,
                                                     const std::string& section) {
    std::map<std::string, std::string> out;
    for (const std::string& k : SectionKeys(F, section))
        out[k] = F->ReadString(section, k, "");
    return out;
}

// Folds A to Z only, so bytes above 127 pass through unchanged and the result does not depend on
// the locale.
inline std::string AsciiLowerKey(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace skinrecordstest
