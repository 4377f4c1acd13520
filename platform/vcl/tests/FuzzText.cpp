// Feeds outside text to the class library's text parsers: INI files (skins, settings) and
// comma / delimited lists.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vcl/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    TStringList lines;
    lines.SetText(text);
    TMemIniFile ini("");
    ini.SetStrings(&lines);
    TStringList sections;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList values;
        ini.ReadSectionValues(sections[i], &values);
        ini.ReadInteger(sections[i], "Count", 0);
    }
    TStringList list;
    list.SetCommaText(text);
    TStringList back;
    back.SetCommaText(list.CommaText());
    if (back.Count() != list.Count())
        __builtin_trap(); // the round trip keeps every item
    list.Delimiter = ';';
    list.StrictDelimiter = true;
    list.SetDelimitedText(text);
    return 0;
}
