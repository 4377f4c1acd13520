/*
 * Escapes the five XML special characters in one pass, through a single template behind the narrow
 * and the UTF-16 overload. Text that is already escaped is escaped again: "&lt;" becomes
 * "&amp;lt;".
 */
#include "app/documents/EscapeXml.h"

namespace {

template <class Char> std::basic_string<Char> Escape(std::basic_string_view<Char> text) {
    std::basic_string<Char> out;
    out.reserve(text.size());
    // The entities are plain ASCII, so casting each char to Char is exact for both string types.
    auto put = [&out](const char* s) {
        while (*s)
            out.push_back(static_cast<Char>(*s++));
    };
    for (Char c : text) {
        switch (c) {
        case '&':
            put("&amp;");
            break;
        case '<':
            put("&lt;");
            break;
        case '>':
            put("&gt;");
            break;
        case '"':
            put("&quot;");
            break;
        case '\'':
            put("&apos;");
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::string EscapeXml(std::string_view text) {
    return Escape(text);
}

std::u16string EscapeXml(std::u16string_view text) {
    return Escape(text);
}
