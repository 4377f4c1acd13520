// Reading and writing the small text files that hold key records and enciphered data.
#pragma once

#include <string>

namespace foporter {

// The file's text with surrounding white space removed.
bool ReadKeyFile(const std::string& path, std::string& text);
// Private files are created readable by the owner only.
bool WriteKeyFile(const std::string& path, const std::string& text, bool privateFile = false);
bool ReadBinaryFile(const std::string& path, std::string& data);

} // namespace foporter
