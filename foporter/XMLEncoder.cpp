/*
 * Enciphers text under a random session key and wraps that key with the record's modulus and
 * exponent. The key stays the same between Encode calls unless newKey is set, so a wrapped key
 * fits only texts encoded under the same draw.
 */
#include "foporter/XMLEncoder.h"

CXMLEncoder::CXMLEncoder(std::string_view keyRecord) {
    foporter::ParseKeyRecord(keyRecord, m_modulus, m_exponent);
    NewSessionKey();
}

bool CXMLEncoder::NewSessionKey() {
    return foporter::DrawSessionKey(m_sessionKey);
}

std::string CXMLEncoder::Encode(std::u16string_view text, bool newKey) {
    if (newKey && !NewSessionKey()) {
        return {};
    }
    // Catches a failed draw in the constructor, which has no result to report it.
    if (m_sessionKey.empty()) {
        return {};
    }
    std::vector<uint8_t> bytes = foporter::Utf16LeBytes(text);
    return foporter::EncipherBytes(m_sessionKey, bytes.data(), bytes.size());
}

bool CXMLEncoder::WrapSessionKey(std::vector<uint8_t>& wrapped) const {
    if (m_sessionKey.empty()) {
        return false;
    }
    return foporter::WrapBytes(m_sessionKey.data(), m_sessionKey.size(), m_modulus, m_exponent,
                               wrapped);
}
