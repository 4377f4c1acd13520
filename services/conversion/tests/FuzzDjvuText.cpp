// djvused prints a DjVu file's hidden text as it is stored: the page split, the paragraph
// flow and the zones with their boxes must take any bytes, and the page written from them
// must stay well-formed.
#include "services/conversion/PageImport.h"
#include "services/conversion/tests/FuzzScratch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The page count comes from a separate djvused answer: any count against any text.
    const int count = data[0] % 40;
    const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> texts = conversion::SplitDjvuPages(all, count);
    if (texts.size() != static_cast<size_t>(count))
        __builtin_trap();
    std::vector<conversion::SourcePage> pages(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        pages[i].blocks = conversion::DjvuTextBlocks(texts[i]);
    std::string html;
    conversion::WritePageHtml(pages, "Fuzz", (FuzzScratch() / "page").string(), html);
    // The same bytes as the zones with boxes that lie over page pictures.
    for (const conversion::PageText& page : conversion::ParseDjvuBoxes(all))
        for (const conversion::TextBox& box : page.boxes)
            if (box.text.empty())
                __builtin_trap();
    return 0;
}
