// Time texts and a high-resolution stopwatch. Times are whole milliseconds.
#pragma once

#include <cstdint>
#include <string>

namespace KIVUTILS {

// Local date and time as 2009-03-07_14.05.09, usable in file names.
std::string GetDateTime();
std::string FormatTime(long ms, unsigned style);
std::string TimeToStr(long ms, long precision);
long StrToTime(const std::string& text);

} // namespace KIVUTILS

class KivStopWatch {
public:
    KivStopWatch();
    void Start();
    // Seconds since the last Start, less the measured overhead; the watch keeps running.
    double Stop();

private:
    int64_t start_ = 0;
    int64_t frequency_ = 1;
    double overhead_ = 0;
};
