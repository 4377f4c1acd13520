/*
 * Reads a path's mode, size and times with one statx call and recasts them as Win32 attributes,
 * FILETIMEs and a split size. The record is built in a local and copied out at the end, so a
 * failed call leaves the caller's data as it was.
 */
#include "platform/win/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace win {
namespace {

FILETIME ToFileTime(const struct statx_timestamp& ts) {
    // One second after 1970 adds 10000000 ticks; a time shortly before 1970 wraps in the unsigned
    // sum and still comes out right.
    ULONGLONG v = kFileTimeUnixEpoch + static_cast<ULONGLONG>(ts.tv_sec) * 10000000ULL +
                  static_cast<ULONGLONG>(ts.tv_nsec) / 100ULL;
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

} // namespace

bool GetFileAttributeData(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    struct statx st;
    if (path.empty() ||
        ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return false;
    const bool folder = S_ISDIR(st.stx_mode);
    WIN32_FILE_ATTRIBUTE_DATA d;
    d.dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        d.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    // Not every file system keeps a birth time; the status-change time stands in then.
    d.ftCreationTime = ToFileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
    d.ftLastAccessTime = ToFileTime(st.stx_atime);
    d.ftLastWriteTime = ToFileTime(st.stx_mtime);
    ULONGLONG size = folder ? 0 : static_cast<ULONGLONG>(st.stx_size);
    // 5 GiB is 0x140000000, so high is 1 and low is 0x40000000.
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    data = d;
    return true;
}

} // namespace win
