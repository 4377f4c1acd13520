/*
 * Holds a session key unwrapped with the two numbers of the key record and deciphers Base64 text
 * with it. SetWrappedKey has to succeed before Decode deciphers; until then Decode only converts
 * its input to UTF-16.
 */
#include "foporter/XMLDecoder.h"

#include "platform/text/Text.h"

CXMLDecoder::CXMLDecoder(std::string_view keyRecord) : m_exponent(foporter::kDecoderExponent) {
    foporter::ParseKeyRecord(keyRecord, m_p, m_q);
}

bool CXMLDecoder::SetWrappedKey(const uint8_t* data, size_t length) {
    m_sessionKey.clear();
    if (!data || length == 0 || m_p.IsZero() || m_q.IsZero()) {
        return false;
    }
    std::vector<uint8_t> key;
    if (!foporter::UnwrapBytes(data, length, m_p, m_q, m_exponent, key)) {
        return false;
    }
    // Assigned only after the unwrap succeeded, so a failed call leaves the key empty.
    m_sessionKey = std::move(key);
    return !m_sessionKey.empty();
}

std::u16string CXMLDecoder::Decode(std::string_view base64) const {
    if (m_sessionKey.empty()) {
        return text::Utf8ToUtf16(base64);
    }
    std::vector<uint8_t> bytes;
    if (!foporter::DecipherBytes(m_sessionKey, base64, bytes)) {
        return {};
    }
    return foporter::DecipheredText(bytes);
}
