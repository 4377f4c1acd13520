// Pixel size of a picture read from its header, standing in for a full image decoder.
// EXIF orientation is not applied: the stored width and height are answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace FB2Converter {

enum class ImageKind { Png, Jpeg, Gif, Bmp };

struct ImageSize {
    ImageKind kind;
    int width;
    int height;
};

// nullopt for data of no known kind or with a truncated header.
std::optional<ImageSize> ProbeImage(const uint8_t* data, size_t size);
std::optional<ImageSize> ProbeImageFile(const std::string& path);

// The MIME type of a probed picture ("image/png", ...).
const char* ImageContentType(ImageKind kind);

} // namespace FB2Converter
