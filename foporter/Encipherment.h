// Key records, key wrapping and the enciphered text form shared by the converter, its
// build tools and the consumer tool.
#pragma once

#include "foporter/VLong.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foporter {

using BigNumber = VLong::CVLong<unsigned long>;

inline constexpr size_t kSessionKeyLength = 40;
inline constexpr uint32_t kDecoderExponent = 65537;

// A key record is two Base64 fields joined by "<>", each the bytes of one number, least
// significant byte first. False when there is no "<>" or a field is not Base64.
bool ParseKeyRecord(std::string_view record, BigNumber& first, BigNumber& second);
// Each field is written with exactly the given number of bytes (zero padded).
std::string FormatKeyRecord(const BigNumber& first, size_t firstBytes, const BigNumber& second,
                            size_t secondBytes);

// Bytes from the system's secure random source.
bool SecureRandomBytes(uint8_t* out, size_t length);
// Session key bytes from the system's secure random source, each 1 to 255.
bool DrawSessionKey(std::vector<uint8_t>& key, size_t length = kSessionKeyLength);

// Wraps bytes chunk by chunk (most significant byte first, each chunk the longest run that
// stays below the modulus) with c = m^e mod n. False when the modulus cannot hold a byte
// or the arithmetic fails.
bool WrapBytes(const uint8_t* data, size_t length, const BigNumber& modulus,
               const BigNumber& exponent, std::vector<uint8_t>& out);
// The reverse, with the private key given by its two primes and the public exponent.
bool UnwrapBytes(const uint8_t* data, size_t length, const BigNumber& p, const BigNumber& q,
                 const BigNumber& exponent, std::vector<uint8_t>& out);

// Blowfish (keyed with `key`) over the bytes, then Base64 in 76-character lines.
std::string EncipherBytes(const std::vector<uint8_t>& key, const uint8_t* data, size_t length);
// The reverse; the result keeps the zero padding of the last block. False for bad Base64.
bool DecipherBytes(const std::vector<uint8_t>& key, std::string_view base64,
                   std::vector<uint8_t>& out);

// Reads deciphered bytes as text: UTF-8 after an XML declaration that names utf-8 (the
// declaration dropped), otherwise UTF-16LE. Trailing NUL padding is dropped.
std::u16string DecipheredText(const std::vector<uint8_t>& bytes);

// UTF-16LE bytes of a wide text, no byte-order mark, no terminator.
std::vector<uint8_t> Utf16LeBytes(std::u16string_view text);

} // namespace foporter
