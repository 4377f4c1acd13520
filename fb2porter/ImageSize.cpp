/*
 * Finds a picture's kind and pixel size from its leading bytes, without decoding any pixels.
 * ProbeImage picks the format by signature and hands the data to one format reader, whose numbers
 * go through Make for the range check. ProbeImageFile feeds it a growing buffer and takes nullopt
 * to mean that more bytes may help. The byte readers check no bounds, so each format reader tests
 * the length before it reads.
 */
#include "fb2porter/ImageSize.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace FB2Converter {

namespace {

uint32_t Be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}
uint32_t Be32(const uint8_t* p) {
    return (Be16(p) << 16) | Be16(p + 2);
}
uint32_t Le16(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
uint32_t Le32(const uint8_t* p) {
    return Le16(p) | (Le16(p + 2) << 16);
}

// Sizes arrive as int64_t so that an unsigned 32-bit value such as 0xFFFFFFFF is refused here
// instead of turning negative in the cast to int.
std::optional<ImageSize> Make(ImageKind kind, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return std::nullopt;
    return ImageSize{kind, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<ImageSize> ProbePng(const uint8_t* d, size_t n) {
    // An 8-byte signature and a 4-byte chunk length put the chunk type at 12, so width is at 16,
    // height at 20, and 24 bytes are enough.
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return Make(ImageKind::Png, Be32(d + 16), Be32(d + 20));
}

std::optional<ImageSize> ProbeJpeg(const uint8_t* d, size_t n) {
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            return std::nullopt;
        uint8_t marker = d[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // Markers without a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no frame header met
            return std::nullopt;
        size_t len = Be16(d + i + 2);
        if (len < 2)
            return std::nullopt;
        // C4, C8 and CC lie within the frame header range but mark Huffman tables, a reserved code
        // and arithmetic coding conditions, so they are skipped by length like other segments.
        bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // Width ends 9 bytes after the marker's start; the length must cover its own two
            // bytes, one precision byte and both sizes, 7 in all.
            if (i + 9 > n || len < 7)
                return std::nullopt;
            return Make(ImageKind::Jpeg, Be16(d + i + 7), Be16(d + i + 5));
        }
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 ends at 20, where the next marker must stand.
        i += 2 + len;
    }
    return std::nullopt;
}

std::optional<ImageSize> ProbeGif(const uint8_t* d, size_t n) {
    if (n < 10)
        return std::nullopt;
    return Make(ImageKind::Gif, Le16(d + 6), Le16(d + 8));
}

std::optional<ImageSize> ProbeBmp(const uint8_t* d, size_t n) {
    if (n < 18)
        return std::nullopt;
    uint32_t headerSize = Le32(d + 14);
    if (headerSize == 12) { // the old core header: 16-bit sizes
        if (n < 22)
            return std::nullopt;
        return Make(ImageKind::Bmp, Le16(d + 18), Le16(d + 20));
    }
    if (headerSize < 40 || n < 26)
        return std::nullopt;
    int32_t w = static_cast<int32_t>(Le32(d + 18));
    // Negated below in 64 bits, so the smallest 32-bit height becomes 2147483648, which Make
    // refuses, as it does a negative width.
    int32_t h = static_cast<int32_t>(Le32(d + 22));
    // A negative height marks a top-down bitmap.
    return Make(ImageKind::Bmp, w, h < 0 ? -int64_t(h) : int64_t(h));
}

} // namespace

std::optional<ImageSize> ProbeImage(const uint8_t* data, size_t size) {
    if (!data)
        return std::nullopt;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, png, 8) == 0)
        return ProbePng(data, size);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ProbeJpeg(data, size);
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return ProbeGif(data, size);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ProbeBmp(data, size);
    return std::nullopt;
}

std::optional<ImageSize> ProbeImageFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    // A JPEG frame header can follow large metadata blocks, so read on in chunks until the
    // probe answers or the file ends.
    std::vector<uint8_t> buf;
    std::optional<ImageSize> result;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        buf.insert(buf.end(), chunk, chunk + got);
        result = ProbeImage(buf.data(), buf.size());
        if (result)
            break;
        if (buf.size() >= 8 && !(buf[0] == 0xFF && buf[1] == 0xD8))
            break; // every other kind has its size in the first bytes
    }
    std::fclose(f);
    return result;
}

const char* ImageContentType(ImageKind kind) {
    switch (kind) {
    case ImageKind::Png:
        return "image/png";
    case ImageKind::Jpeg:
        return "image/jpeg";
    case ImageKind::Gif:
        return "image/gif";
    case ImageKind::Bmp:
        return "image/bmp";
    }
    return "application/octet-stream";
}

} // namespace FB2Converter
