// Any text either fails cleanly or parses into a hive whose written form reads back the same.
#include "platform/registry/Hive.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    registry::HiveKey root;
    std::string error;
    if (!registry::ParseHive(text, "HKEY_CURRENT_USER", root, &error))
        return 0;
    const std::string written = registry::SerializeHive(root, "HKEY_CURRENT_USER");
    registry::HiveKey back;
    if (!registry::ParseHive(written, "HKEY_CURRENT_USER", back, &error))
        std::abort();
    if (!back.SameAs(root) || registry::SerializeHive(back, "HKEY_CURRENT_USER") != written)
        std::abort();
    return 0;
}
