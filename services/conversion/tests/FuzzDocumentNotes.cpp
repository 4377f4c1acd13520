// The notes of a word-processing package come from XML parts of any content: each part must
// read to notes or nothing, never a crash.
#include "services/conversion/DocumentNotes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Parts parted by NUL bytes: body, footnotes, endnotes, settings.
    std::vector<std::string> parts(4);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part + 1 < parts.size())
            ++part;
        else
            parts[part] += static_cast<char>(data[i]);
    }
    conversion::DocxNotes(parts[0], parts[1], parts[2], parts[3]);
    conversion::OdtNotes(parts[0]);
    return 0;
}
