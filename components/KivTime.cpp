/*
 * Converts millisecond counts to clock-style text and back, and times intervals on a steady clock.
 * FormatTime and TimeToStr split a count with the same divisions, and StrToTime multiplies the
 * fields back together. The stopwatch constructor runs one Start and Stop pair to learn its own
 * cost, which later Stop results have subtracted.
 */
#include "components/KivTime.h"

#include "components/KivStrings.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace KIVUTILS {

std::string GetDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d_%H.%M.%S", &local);
    return buf;
}

std::string FormatTime(long ms, unsigned style) {
    // One row per style, giving the digits argument for hours, minutes, seconds and milliseconds
    // in that order.
    static const long digits[9][4] = {
        {0, 2, 2, 3},  {-1, 2, 2, 3},  {-1, -1, 2, 3},  {-1, -1, -1, 0}, {0, 0, 0, 0},
        {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {2, 2, 2, 0},
    };
    // Keeps the index inside the nine rows; a negative style arrives as a huge unsigned value and
    // lands here too.
    if (style > 8)
        style = 0;
    const long hours = ms / 3600000;
    // For 3723004 ms the four parts are 1, 62 % 60 = 2, 3723 % 60 = 3 and 4.
    const long minutes = ms / 60000 % 60;
    const long seconds = ms / 1000 % 60;
    const long millis = ms % 1000;
    const long* d = digits[style];
    std::string out = LongToString(hours, d[0], ":") + LongToString(minutes, d[1], ":");
    if (style == 8)
        return out + LongToString(seconds, d[2], "");
    return out + LongToString(seconds, d[2], ".") + LongToString(millis, d[3], "");
}

std::string TimeToStr(long ms, long precision) {
    if (ms < 0)
        ms = 0;
    const long hours = ms / 3600000;
    const long minutes = ms / 60000 % 60;
    const long seconds = ms / 1000 % 60;
    const long millis = ms % 1000;
    std::string out =
        LongToStr(hours, 2) + ":" + LongToStr(minutes, 2) + ":" + LongToStr(seconds, 2);
    // Fractions are cut, not rounded: 987 ms gives ".9" here and ".98" at precision 2.
    if (precision == 1)
        out += "." + LongToStr(millis / 100, 1);
    else if (precision == 2)
        out += "." + LongToStr(millis / 10, 2);
    else if (precision != 0)
        out += "." + LongToStr(millis, 3);
    return out;
}

long StrToTime(const std::string& text) {
    if (text.empty())
        return 0;
    long h = 0, m = 0, s = 0, f = 0;
    // Fields that are absent stay 0, so "5" reads as five hours, 18000000 ms.
    if (std::sscanf(text.c_str(), "%ld:%ld:%ld.%ld", &h, &m, &s, &f) < 1)
        return 0;
    return h * 3600000 + m * 60000 + s * 1000 + f;
}

} // namespace KIVUTILS

namespace {
int64_t Counter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

KivStopWatch::KivStopWatch() {
    frequency_ = 1000000000;
    // Must be zero for the trial run, because Stop subtracts it.
    overhead_ = 0;
    Start();
    overhead_ = Stop();
}

void KivStopWatch::Start() {
    start_ = Counter();
}

double KivStopWatch::Stop() {
    return static_cast<double>(Counter() - start_) / static_cast<double>(frequency_) - overhead_;
}
