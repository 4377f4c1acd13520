// Print settings arrive as text from the caller: any bytes must parse or fail cleanly.
#include "services/officefile/PrintSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string xml;
    xml.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
        xml.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    officefile::PrintSettings s;
    std::string why;
    if (officefile::ParsePrintSettings(xml, s, &why) == S_OK) {
        officefile::PagePlacement p;
        officefile::PlacePage(s, 210, 297, 210, 297, p);
    }
    return 0;
}
