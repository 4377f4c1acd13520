/*
 * Turns a UTC file time into a local day count, using the zone offset in force at that moment.
 */
#include "app/documents/FileAttributes.h"

#include <time.h>

namespace docs {

TDateTime FileTimeToLocalDateTime(const FILETIME& time) {
    ULONGLONG v = (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Whole milliseconds, as a system time holds them.
    long long ms = static_cast<long long>(v / 10000ULL) -
                   static_cast<long long>(win::kFileTimeUnixEpoch / 10000ULL);
    // Rounds down before 1970 too: -1 ms gives second -1, not 0.
    time_t secs = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    struct tm local;
    long offset = 0;
    // If the conversion fails, the offset stays 0 and the result is UTC.
    if (::localtime_r(&secs, &local))
        offset = local.tm_gmtoff;
    double localMs = static_cast<double>(ms) + static_cast<double>(offset) * 1000.0;
    return localMs / 86400000.0 + 25569.0; // 1970-01-01 is day 25569
}

} // namespace docs
