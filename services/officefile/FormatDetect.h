// Names a file's format from its content alone: signatures, the member names of zip
// packages, the stream names of compound files and the first bytes of text.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace officefile {

// Format code of the bytes (KIV_FMT_*), KIV_FMT_UNKNOWN when they name no known format.
LONG DetectFormatOfBytes(std::span<const uint8_t> data);

// Format code of the file: S_OK with the code; KIV_E_UNSUPPORTED with 0 when the content
// names no known format (an empty file included); the system error with 0 when the file
// cannot be read.
HRESULT DetectFormatOfFile(const std::string& path, LONG* code);

} // namespace officefile
