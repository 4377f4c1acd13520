// Captions come from skins and language files: any bytes must parse without a fault, and
// the spans must stay inside the drawn text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "components/graphicpanel/KivCaptionMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string s;
    s.reserve(size / 2 + 1);
    for (size_t i = 0; i + 1 < size; i += 2)
        s.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    for (const std::u16string& caption :
         {s, std::u16string(reinterpret_cast<const char*>(data),
                            reinterpret_cast<const char*>(data) + size)}) {
        const TKivCaptionMarkup m = ParseCaptionMarkup(caption);
        for (const auto& span : m.Spans)
            if (span.Start < 0 || span.Length < 0 ||
                static_cast<size_t>(span.Start) + static_cast<size_t>(span.Length) > m.Text.size())
                std::abort();
    }
    return 0;
}
