// The attribute record of a file or folder, as the desktop's file API reports it.
#pragma once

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

namespace win {

// 100-ns intervals between 1601-01-01, where file times start, and 1970-01-01.
inline constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;

// Attributes of a file or folder (symbolic links followed); false when the path cannot
// be read. Files without the read-only bit carry the archive bit, folders the directory bit.
bool GetFileAttributeData(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data);

} // namespace win
