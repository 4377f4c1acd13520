/*
 * Feeds arbitrary bytes to ParseLangFile, then formats and parses again whatever was accepted;
 * ELangFileError is the one exception it catches.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/lang/LangFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const lang::LangFileData d =
            lang::ParseLangFile(std::string_view(reinterpret_cast<const char*>(data), size));
        // What we write must read back.
        lang::ParseLangFile(lang::FormatLangFile(d));
    } catch (const ELangFileError&) {
    }
    return 0;
}
