// Task and options XML from bytes: never crashes, and a task it accepts is complete.
#include "services/officeconverter/ConvertTask.h"

#include "platform/text/Text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto task = officeconv::ParseTask(text::Utf8ToUtf16(bytes));
    if (task) {
        if (task->documents.empty())
            std::abort();
        for (auto& d : task->documents)
            if (d.filename.empty() || d.destinations.empty())
                std::abort();
    }
    return 0;
}
