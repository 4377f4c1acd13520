// Feeds arbitrary bytes to the list-file reader: it must answer or refuse, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/shell/FileIntake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    appshell::IntakeResult result;
    std::string error;
    const bool ok = appshell::ParseListFileText(
        std::string_view(reinterpret_cast<const char*>(data), size), result, error);
    if (ok != error.empty() && !ok)
        __builtin_trap();
    if (static_cast<int>(result.files.size()) > appshell::kMaxListFileEntries)
        __builtin_trap();
    return 0;
}
