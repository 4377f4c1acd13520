// Layout of the stored stylesheet resource: the length of the wrapped session key (4 bytes,
// little-endian), the wrapped key, then the enciphered stylesheet as Base64 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foporter {

std::string PackStylesheetResource(const std::vector<uint8_t>& wrappedKey, std::string_view base64);
bool UnpackStylesheetResource(const uint8_t* data, size_t length, std::vector<uint8_t>& wrappedKey,
                              std::string_view& base64);

// Enciphers a stylesheet file's bytes for the resource with a fresh session key, wrapped for
// the decoder key record's pair. False when the record is unusable.
bool EncipherStylesheet(std::string_view decoderRecord, std::string_view stylesheet,
                        std::string& resource);

} // namespace foporter
