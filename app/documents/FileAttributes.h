// The file-attribute record of a path and the conversion of file times to local dates.
#pragma once

#include "platform/vcl/SysUtils.h"
#include "platform/win/WinTypes.h"

#include <string>

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01, FILE_ATTRIBUTE_HIDDEN = 0x02,
                       FILE_ATTRIBUTE_DIRECTORY = 0x10, FILE_ATTRIBUTE_ARCHIVE = 0x20,
                       FILE_ATTRIBUTE_NORMAL = 0x80;

struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime{0, 0};
    FILETIME ftLastAccessTime{0, 0};
    FILETIME ftLastWriteTime{0, 0};
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
};
using WIN32_FILE_ATTRIBUTE_DATA = _WIN32_FILE_ATTRIBUTE_DATA;

namespace docs {

// Attributes of a file or folder (symbolic links followed); false when the path cannot
// be read. Files without the read-only bit carry the archive bit, folders the directory bit.
bool GetFileAttributeData(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data);

// A file time (UTC) as a local date-time value, to the millisecond.
TDateTime FileTimeToLocalDateTime(const FILETIME& time);

} // namespace docs
