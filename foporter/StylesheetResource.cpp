/*
 * Stores an enciphered stylesheet together with its wrapped key in one byte block.
 * EncipherStylesheet wraps a fresh session key under the product of the key record's two numbers,
 * enciphers the text with it and packs both. UnpackStylesheetResource only splits such a block and
 * deciphers nothing.
 */
#include "foporter/StylesheetResource.h"

#include "foporter/Encipherment.h"

namespace foporter {

std::string PackStylesheetResource(const std::vector<uint8_t>& wrappedKey,
                                   std::string_view base64) {
    std::string out;
    uint32_t n = uint32_t(wrappedKey.size());
    // Shifting puts the low byte first whatever the machine's byte order: a 256-byte key gives 00
    // 01 00 00.
    for (int i = 0; i < 4; ++i) {
        out += char(uint8_t(n >> (8 * i)));
    }
    out.append(reinterpret_cast<const char*>(wrappedKey.data()), wrappedKey.size());
    out.append(base64);
    return out;
}

bool UnpackStylesheetResource(const uint8_t* data, size_t length, std::vector<uint8_t>& wrappedKey,
                              std::string_view& base64) {
    if (!data || length < 4) {
        return false;
    }
    size_t n = size_t(data[0]) | (size_t(data[1]) << 8) | (size_t(data[2]) << 16) |
               (size_t(data[3]) << 24);
    // Subtracting from length cannot wrap after the check above, while 4 + n could with a 32-bit
    // size_t.
    if (n == 0 || n > length - 4) {
        return false;
    }
    wrappedKey.assign(data + 4, data + 4 + n);
    // This is a view into data, which must outlive it; the key is a copy.
    base64 = std::string_view(reinterpret_cast<const char*>(data) + 4 + n, length - 4 - n);
    return true;
}

bool EncipherStylesheet(std::string_view decoderRecord, std::string_view stylesheet,
                        std::string& resource) {
    BigNumber p, q;
    if (!ParseKeyRecord(decoderRecord, p, q)) {
        return false;
    }
    std::vector<uint8_t> key, wrapped;
    if (!DrawSessionKey(key) ||
        !WrapBytes(key.data(), key.size(), p * q, BigNumber(kDecoderExponent), wrapped)) {
        return false;
    }
    std::string base64 =
        EncipherBytes(key, reinterpret_cast<const uint8_t*>(stylesheet.data()), stylesheet.size());
    resource = PackStylesheetResource(wrapped, base64);
    return true;
}

} // namespace foporter
