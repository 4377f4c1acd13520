#include "fb2porter/MediaHelpers.h"

#include "platform/text/Text.h"

namespace FB2Converter {

namespace {

template <class Char> std::vector<uint8_t> DecodeBase64Of(std::basic_string_view<Char> text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int bits = 0;
    for (Char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> DecodeBase64(std::u16string_view text) {
    return DecodeBase64Of(text);
}

std::vector<uint8_t> DecodeBase64(std::string_view text) {
    return DecodeBase64Of(text);
}

bool IsSafeMediaName(std::u16string_view id) {
    if (id.empty() || id == u"." || id == u"..")
        return false;
    for (char16_t c : id)
        if (c == u'/' || c == u'\\' || c == u':' || c == 0)
            return false;
    return true;
}

std::string MediaUriName(std::u16string_view id) {
    static const char hex[] = "0123456789ABCDEF";
    std::string utf8 = text::Utf16ToUtf8(id);
    std::string out;
    for (unsigned char c : utf8) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     std::string_view("-._~!$&'()*+,;=@").find(static_cast<char>(c)) !=
                         std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Extent ImageExtent(int32_t width, int32_t height) {
    double w = width;
    double h = height;
    double rw = w / 793.7007874015748;
    double rh = h / 1122.51968503937;
    double m = rh < rw ? rw : rh;
    if (m >= 1) {
        w = w / m;
        h = h / m;
    }
    auto emu = [](double px) {
        return static_cast<int32_t>(px * 2.54 * 72 * 100 * 1000 / 20 / 96);
    };
    return {emu(w), emu(h)};
}

} // namespace FB2Converter
