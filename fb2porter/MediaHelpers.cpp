/*
 * Turns a book's embedded pictures into what a package needs: bytes from Base64 text, a check of
 * the id as a file name, a percent-encoded part name and a drawing extent. The helpers are
 * independent of each other and share no state that changes; the Base64 table is built at compile
 * time.
 */
#include "fb2porter/MediaHelpers.h"

#include "platform/text/Text.h"

#include <type_traits>

namespace FB2Converter {

namespace {

// The value of each Base64 character, 64 for every other byte.
struct Base64Values {
    uint8_t v[256];
    constexpr Base64Values() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = 64;
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
    }
};
constexpr Base64Values kBase64Values;

template <class Char> std::vector<uint8_t> DecodeBase64Of(std::basic_string_view<Char> text) {
    // An upper bound for the case that every character counts: 7 characters give 5 bytes, and 6
    // are reserved.
    std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
    uint8_t* o = out.data();
    uint32_t acc = 0;
    int bits = 0;
    for (Char c : text) {
        // Made unsigned first, so a char above 0x7F cannot index below the table; units from 256
        // up are skipped.
        auto u = static_cast<std::make_unsigned_t<Char>>(c);
        unsigned v = u < 256 ? kBase64Values.v[u] : 64;
        if (v == 64)
            continue;
        // For "TWFu" the values 19 and 22 give 1238 in 12 bits; shifting out the 4 spare bits
        // leaves 77, 'M'.
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = static_cast<uint8_t>((acc >> bits) & 0xFF);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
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
    // One factor for both sides keeps the proportions, and a smaller picture is not enlarged: for
    // 1600 by 500, m is about 2.016, which gives about 794 by 248.
    if (m >= 1) {
        w = w / m;
        h = h / m;
    }
    // The factors come to 9525 EMU per pixel, so 100 pixels give about 952500; the cast cuts off
    // any fraction.
    auto emu = [](double px) {
        return static_cast<int32_t>(px * 2.54 * 72 * 100 * 1000 / 20 / 96);
    };
    return {emu(w), emu(h)};
}

} // namespace FB2Converter
