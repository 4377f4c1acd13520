// Standard Base64 (A-Z a-z 0-9 + /, "=" padding) in the line layout of the converter's
// output: CR LF after every 76 characters, also after a last full line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foporter {

// Empty input gives an empty text; lineBreaks false gives one unbroken line.
std::string Base64Encode(const uint8_t* data, size_t length, bool lineBreaks = true);
// Skips CR, LF, tabs and spaces; false for any other character outside the alphabet,
// misplaced padding or a dangling single character.
bool Base64Decode(std::string_view text, std::vector<uint8_t>& out);

} // namespace foporter
