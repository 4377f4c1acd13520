// Text and path helpers shared by every layer: narrow strings are UTF-8, wide strings
// are UTF-16 (char16_t), and code pages named by data are decoded with iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Malformed input never throws: an invalid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Number of code points in a UTF-8 text (what clipping and caret positions count).
size_t CodePointCount(std::string_view utf8);
// Byte offset of code point `index` (clamped to the end).
size_t CodePointOffset(std::string_view utf8, size_t index);

// Charset names as data spells them: "windows-1251", "cp1251", "KOI8-R", "utf-8", ...
// Answers nullopt when the charset is unknown; undecodable bytes become U+FFFD.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, std::string_view charset);
// Characters the target cannot hold become `fallback`; nullopt for an unknown charset.
std::optional<std::string> EncodeFromUtf8(std::string_view utf8, std::string_view charset,
                                          char fallback = '?');

// Windows code page number (1251, 1252, 866, 20866, 65001, ...) to an iconv name;
// empty when there is none.
std::string CodePageName(unsigned codePage);
// RTF \fcharset number to a Windows code page (0 when it names none).
unsigned CharsetToCodePage(unsigned charset);

// Joins path pieces with '/', turning every '\' into '/' and collapsing doubled separators
// between pieces; an absolute later piece does not reset the path.
std::string PathJoin(std::string_view a, std::string_view b);
template <typename... Rest>
std::string PathJoin(std::string_view a, std::string_view b, std::string_view c, Rest... rest) {
    return PathJoin(PathJoin(a, b), c, rest...);
}
// Turns every '\' into '/'.
std::string ToPosixPath(std::string_view path);
// The non-empty pieces between '/' separators: "/a//b/" gives "a", "b".
std::vector<std::string> PathSteps(std::string_view path);

// ASCII case folding, what key and value names compare with.
std::string AsciiLower(std::string_view s);
std::u16string AsciiLower(std::u16string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// The value of a hex digit of either case; -1 for any other character.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace text
