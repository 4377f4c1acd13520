// MOBI (and plain PalmDOC) books: a Palm database whose first record describes the book and
// whose next records hold its HTML-like text, followed by picture records. Every offset and
// length read from the file is checked against the bytes there before use.
#pragma once

#include "services/webdoc/WebDoc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webdoc {

struct MobiInfo {
    std::string title;        // EXTH updated title, else the full name, else the database name
    std::string author;       // EXTH creators, "; " between several
    unsigned encoding = 1252; // code page of the text: 1252 or 65001
    unsigned compression = 0; // 1 none, 2 PalmDOC, 17480 HUFF/CDIC
    uint32_t firstImage = 0;  // record of the first picture, 0xFFFFFFFF when none
    bool markup = true;       // false for plain PalmDOC text
};

// Reads only the headers: Ok when ParseMobi can read the book's text, else the status it
// would answer for them (Encrypted, Unsupported, Malformed).
Status CheckMobi(std::string_view book, MobiInfo* info = nullptr);

// PalmDOC's LZ77 variant, one record. Appends to `out`: Malformed when the stream is broken
// (a distance before the record's start, a cut escape), TooLarge when `out` would pass
// `maxOut` bytes.
Status PalmDocDecompress(std::string_view in, std::string& out, size_t maxOut);

// Bytes at the end of a text record that are not text: the trailing entries the extra-data
// flags announce, then the multibyte overlap. nullopt when they claim more than the record.
std::optional<size_t> TrailingSize(std::string_view record, uint16_t flags);

// "jpg", "png", "gif" or "bmp" for a picture's first bytes, else nullptr.
const char* PictureExtension(std::string_view bytes);

} // namespace webdoc
