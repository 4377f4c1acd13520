// Helpers of the picture path: Base64 text of a binary, media file names and the
// picture extent in EMU.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace FB2Converter {

// Decodes the standard Base64 alphabet; every other character (line breaks, blanks, the
// padding) is skipped, and a trailing partial group gives its whole bytes only.
std::vector<uint8_t> DecodeBase64(std::u16string_view text);
std::vector<uint8_t> DecodeBase64(std::string_view text);

// A binary id may name a file only inside the media folder: not empty, not "." or "..",
// and without '/', '\\', ':' or NUL.
bool IsSafeMediaName(std::u16string_view id);

// The name as it stands in a part name or a relationship target: UTF-8 with every byte
// outside the URI path characters percent-encoded.
std::string MediaUriName(std::u16string_view id);

struct Extent {
    int32_t cx;
    int32_t cy;
};

// Pixel size to EMU, scaled down to fit an A4 page at 96 pixels per inch.
Extent ImageExtent(int32_t width, int32_t height);

} // namespace FB2Converter
