// Unpacks a zip archive into a folder, keeping the archive's folder structure.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <string_view>

namespace zipextractor {

// True for an entry name that stays inside the target folder: relative, no "." or ".."
// step, no backslash, drive colon or NUL.
bool IsSafeEntryName(std::string_view name);

// S_OK when every entry was written. E_INVALIDARG for an empty archive path or folder;
// STG_E_FILENOTFOUND when the archive cannot be opened; E_ACCESSDENIED, with nothing
// written, when any entry would leave the folder or is a symbolic link; E_FAIL when an
// entry could not be read or written (the entries before it stay).
HRESULT ExtractArchive(const std::string& archivePath, const std::string& folder);

} // namespace zipextractor
