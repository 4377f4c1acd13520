#include "app/documents/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace docs {
namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDelta = 116444736000000000ULL;

FILETIME ToFileTime(const timespec& ts) {
    ULONGLONG v = kEpochDelta + static_cast<ULONGLONG>(ts.tv_sec) * 10000000ULL +
                  static_cast<ULONGLONG>(ts.tv_nsec) / 100ULL;
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

FILETIME ToFileTime(const struct statx_timestamp& ts) {
    return ToFileTime(timespec{static_cast<time_t>(ts.tv_sec), static_cast<long>(ts.tv_nsec)});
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
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    data = d;
    return true;
}

TDateTime FileTimeToLocalDateTime(const FILETIME& time) {
    ULONGLONG v = (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Whole milliseconds, as a system time holds them.
    long long ms =
        static_cast<long long>(v / 10000ULL) - static_cast<long long>(kEpochDelta / 10000ULL);
    time_t secs = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    struct tm local;
    long offset = 0;
    if (::localtime_r(&secs, &local))
        offset = local.tm_gmtoff;
    double localMs = static_cast<double>(ms) + static_cast<double>(offset) * 1000.0;
    return localMs / 86400000.0 + 25569.0; // 1970-01-01 is day 25569
}

} // namespace docs
