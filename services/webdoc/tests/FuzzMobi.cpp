/*
 * Feeds arbitrary bytes to ParseMobi as a libFuzzer target, with limits of 8 MiB in total and 4
 * MiB per part.
 */
#include "services/webdoc/MobiBook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    webdoc::Limits limits;
    limits.maxTotalBytes = 8 << 20;
    limits.maxPartBytes = 4 << 20;
    webdoc::Page page;
    webdoc::MobiInfo info;
    webdoc::ParseMobi(std::string_view(reinterpret_cast<const char*>(data), size), page, limits,
                      &info);
    return 0;
}
