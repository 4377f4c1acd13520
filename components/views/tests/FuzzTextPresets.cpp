// The text-preset file reader on arbitrary bytes, in every view style, and the writer on what
// it read: no crash, and what was written reads back to the same categories.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "components/views/TextPresets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace TextListView;
    for (ViewType style : {viewGeneral, viewDrawOnly, viewAnimationOnly}) {
        std::vector<Category> categories;
        if (!ReadPresets(text, style, categories))
            continue;
        std::vector<Category> again;
        if (!ReadPresets(WritePresets(categories, style), style, again) ||
            again.size() != categories.size())
            __builtin_trap();
        for (size_t i = 0; i < again.size(); ++i)
            if (again[i].Name != categories[i].Name ||
                again[i].Presets.size() != categories[i].Presets.size())
                __builtin_trap();
    }
    return 0;
}
