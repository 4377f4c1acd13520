// PalmDOC compression, the LZ77 variant of MOBI text records.
#pragma once

#include <string>
#include <string_view>

namespace ebookwriters {

// Compresses one text record (at most 4096 bytes in a book); matches stay inside the record.
std::string PalmDocCompress(std::string_view in);

} // namespace ebookwriters
