/*
 * Escapes markup in one pass over the input, with a flag choosing between attribute and text
 * rules.
 */
#include "platform/xml/XmlEscape.h"

namespace xml {

namespace {

std::string Escape(std::string_view value, bool attribute) {
    std::string out;
    out.reserve(value.size());
    // Output is never rescanned, so the input "&lt;" becomes "&amp;lt;" and reads back as written.
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, match no case and pass through
    // unchanged.
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            out += attribute ? "&#13;" : "\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string EscapeAttribute(std::string_view value) {
    return Escape(value, true);
}

std::string EscapeText(std::string_view value) {
    return Escape(value, false);
}

} // namespace xml
