// The reading side, used for the stored stylesheet: unwraps a session key with the decoder
// key record (two primes) and deciphers a text with it.
#pragma once

#include "foporter/Encipherment.h"

#include <string>
#include <string_view>
#include <vector>

struct IUnknown;

class CXMLDecoder {
public:
    // Parses the record (first prime<>second prime).
    explicit CXMLDecoder(std::string_view keyRecord);

    // Drops any key held, then unwraps the bytes; false leaves no key.
    bool SetWrappedKey(const uint8_t* data, size_t length);
    // The same from a media-data object's buffer.
    bool SetWrappedKey(IUnknown* mediaData);
    bool HasKey() const { return !m_sessionKey.empty(); }
    const std::vector<uint8_t>& SessionKey() const { return m_sessionKey; }

    // Without a key the text comes back unchanged; a Base64 failure gives an empty text.
    std::u16string Decode(std::string_view base64) const;

private:
    foporter::BigNumber m_p;
    foporter::BigNumber m_q;
    foporter::BigNumber m_exponent;
    std::vector<uint8_t> m_sessionKey;
};
