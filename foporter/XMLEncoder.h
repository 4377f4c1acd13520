// The output side: a session key drawn once per converter object, the FO text enciphered
// with it, and the key handed out wrapped with the encoder key record.
#pragma once

#include "foporter/Encipherment.h"

#include <string>
#include <string_view>
#include <vector>

struct IUnknown;

class CXMLEncoder {
public:
    // Parses the record (modulus<>exponent) and draws the session key.
    explicit CXMLEncoder(std::string_view keyRecord);

    // Replaces the session key; false when the random source failed (the key is then empty).
    bool NewSessionKey();
    // Enciphers the UTF-16LE form of the text as Base64 lines; empty for an empty text or
    // when no key could be drawn.
    std::string Encode(std::u16string_view text, bool newKey = false);
    // The session key wrapped with the record; false when the record gives no usable
    // modulus or the arithmetic fails.
    bool WrapSessionKey(std::vector<uint8_t>& wrapped) const;
    // A new media-data object holding the wrapped key (one reference for the caller), or
    // null when the wrap or the object's creation fails.
    IUnknown* GetWrappedKey() const;

    const std::vector<uint8_t>& SessionKey() const { return m_sessionKey; }
    const foporter::BigNumber& Modulus() const { return m_modulus; }
    const foporter::BigNumber& Exponent() const { return m_exponent; }

private:
    foporter::BigNumber m_modulus;
    foporter::BigNumber m_exponent;
    std::vector<uint8_t> m_sessionKey;
};
