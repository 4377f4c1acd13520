/*
 * Checks the conversion of milliseconds to text and back, a date text fit for file names, and a
 * stopwatch.
 */
#include "components/KivTime.h"

#include <gtest/gtest.h>

#include <regex>

using namespace KIVUTILS;

TEST(KivTime, FormatTimeStyles) {
    // The value 3723004 is 1 hour, 2 minutes, 3 seconds and 4 milliseconds. Style 8 drops the
    // milliseconds, but 9 shows them again.
    struct Case {
        long ms;
        unsigned style;
        const char* expected;
    } cases[] = {
        {3723004, 0, "1:02:03.004"},
        {3723004, 1, "1:02:03.004"},
        {3723004, 8, "01:02:03"},
        {65000, 1, "01:05.000"},
        {65000, 2, "1:05.000"},
        {3723004, 4, "1:2:3.4"},
        {3723004, 9, "1:02:03.004"},
        {4, 3, "4"},
        {0, 7, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTime(c.ms, c.style), c.expected) << c.ms << " style " << c.style;
}

TEST(KivTime, TimeToStrPrecisions) {
    EXPECT_EQ(TimeToStr(3723004, 2), "01:02:03.00");
    EXPECT_EQ(TimeToStr(3723004, 0), "01:02:03");
    // Digits are cut off, not rounded: 456 ms gives .4. More than three digits act like three, and
    // negative times count as zero.
    EXPECT_EQ(TimeToStr(3723456, 1), "01:02:03.4");
    EXPECT_EQ(TimeToStr(3723456, 5), "01:02:03.456");
    EXPECT_EQ(TimeToStr(-5, 3), "00:00:00.000");
    EXPECT_EQ(TimeToStr(-5, 0), "00:00:00");
    EXPECT_EQ(TimeToStr(360000000, 0), "100:00:00");
}

TEST(KivTime, StrToTime) {
    // The part after the point is read as a count of milliseconds, so .4 means 4 ms and not 400.
    EXPECT_EQ(StrToTime("1:02:03.4"), 3723004);
    EXPECT_EQ(StrToTime("2"), 7200000);
    EXPECT_EQ(StrToTime(""), 0);
    EXPECT_EQ(StrToTime("abc"), 0);
}

TEST(KivTime, DateTimeSuitsFileNames) {
    EXPECT_TRUE(std::regex_match(GetDateTime(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d)")));
}

TEST(KivTime, StopWatchKeepsRunning) {
    KivStopWatch watch;
    watch.Start();
    const double first = watch.Stop();
    // Stop only reads the elapsed time, so a second call may not give less.
    const double second = watch.Stop();
    EXPECT_GE(second, first);
}
