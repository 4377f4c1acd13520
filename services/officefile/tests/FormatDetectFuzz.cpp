/*
 * Hands each fuzzer input straight to the format detector and ignores the answer.
 */
#include "services/officefile/FormatDetect.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    officefile::DetectFormatOfBytes(std::span<const uint8_t>(data, size));
    return 0;
}
