/*
 * Checks the TDateTime functions, which count days from 1899-12-30 with the time as a fraction of
 * a day. It covers exact millisecond formatting, round trips through milliseconds across
 * 1900–2100, the day of the week with Sunday as 1, and Gregorian leap years. It also covers
 * IncMonth clamping to the month end, SecondsBetween and MinutesBetween counting whole units in
 * either order, and TryParseDateTime accepting only its own formats and leaving the value
 * unchanged on refusal. Now follows the local clock unless a ScopedClock replaces it, and nested
 * ScopedClocks restore in reverse order.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <string>

#include "common/Clock.h"

namespace {

TEST(DateTimeTest, FormatsMillisecondsExactly) {
  // 999 ms on the last instant of a leap day must print as .999 and not round up into the next
  // day.
  const TDateTime late = EncodeDateTime(2024, 2, 29, 23, 59, 59, 999);
  const TDateTime early = EncodeDateTime(2025, 1, 1, 0, 0, 0, 1);
  EXPECT_EQ(FormatDataHora(late), "29/02/2024 23:59:59.999");
  EXPECT_EQ(FormatTimestampSql(late), "29.02.2024 23:59:59.999");
  EXPECT_EQ(FormatYyyyMMdd(late), "20240229");
  EXPECT_EQ(FormatData(late), "29/02/2024");
  EXPECT_EQ(FormatHora(late), "23:59:59.999");
  EXPECT_EQ(FormatDataHora(early), "01/01/2025 00:00:00.001");
  EXPECT_EQ(FormatTimestampSql(early), "01.01.2025 00:00:00.001");
  // "zzz" pads to three digits (80 to 080), and "yy" gives the last two digits of the year (1905
  // to 05).
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd HH:mm:ss.zzz yy", EncodeDateTime(1905, 3, 4, 5, 6, 7, 80)),
            "1905-03-04 05:06:07.080 05");
}

TEST(DateTimeTest, MillisecondsRoundTripFrom1900To2100) {
  const int times[][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {12, 0, 0, 500}, {23, 59, 59, 999}};
  for (int year = 1900; year <= 2100; ++year) {
    for (const int month : {1, 2, 12}) {
      // The last day of January, February and December puts each case on a month or year boundary.
      const int day = DaysInMonth(year, month);
      for (const auto& t : times) {
        const TDateTime value = EncodeDateTime(year, month, day, t[0], t[1], t[2], t[3]);
        const std::int64_t ms = DateTimeToMilliseconds(value);
        ASSERT_EQ(DateTimeToMilliseconds(MillisecondsToDateTime(ms)), ms) << year;
        // The remainder of a day's 86400000 ms is the time part. For 23:59:59.999 that is
        // 86399999, and it is positive because every year here is after day 0.
        ASSERT_EQ(ms % 86400000, ((t[0] * 60 + t[1]) * 60 + t[2]) * 1000 + t[3]) << year;
        const DateTimeParts p = DecodeDateTime(MillisecondsToDateTime(ms));
        ASSERT_EQ((std::array{p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond}),
                  (std::array{year, month, day, t[0], t[1], t[2], t[3]}));
      }
    }
  }
}

TEST(DateTimeTest, DatesAndTimesSplitAtMidnight) {
  const TDateTime value = EncodeDateTime(2024, 3, 10, 23, 59, 59, 999);
  EXPECT_EQ(DateOf(value), EncodeDate(2024, 3, 10));
  EXPECT_EQ(DateTimeToMilliseconds(TimeOf(value)), 86399999);
  // 1899-12-30 is day 0, so 1900-01-01 is day 2 after the 31st.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2024, 1, 1), 45292.0);
  // 18 hours are 18/24 = 0.75 of a day.
  EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0, 0), 0.75);
}

TEST(DateTimeTest, DayOfWeekStartsOnSunday) {
  const struct {
    int year, month, day, weekday;
  } cases[] = {{1899, 12, 30, 7}, {1900, 1, 1, 2}, {2000, 1, 1, 7}, {2024, 6, 2, 1},
               {2024, 6, 5, 4},   {2024, 2, 29, 5}, {2100, 12, 31, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(DayOfWeek(EncodeDate(c.year, c.month, c.day)), c.weekday) << c.year << "-" << c.month << "-" << c.day;
    // The last millisecond of the day must not carry into the next weekday.
    EXPECT_EQ(DayOfWeek(EncodeDateTime(c.year, c.month, c.day, 23, 59, 59, 999)), c.weekday);
  }
}

TEST(DateTimeTest, LeapYearsFollowTheGregorianRule) {
  const std::pair<int, int> februaries[] = {{1900, 28}, {2000, 29}, {2023, 28}, {2024, 29}, {2100, 28}};
  for (const auto& [year, days] : februaries) EXPECT_EQ(DaysInMonth(year, 2), days) << year;
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
}

TEST(DateTimeTest, IncMonthClampsToMonthEndAndKeepsTime) {
  const struct {
    int y, m, d, months, ey, em, ed;
  } cases[] = {{2024, 1, 31, 1, 2024, 2, 29},  {2023, 1, 31, 1, 2023, 2, 28},   {2024, 3, 31, -1, 2024, 2, 29},
               {2024, 5, 31, 1, 2024, 6, 30},  {2024, 12, 15, 1, 2025, 1, 15},  {2024, 1, 15, -1, 2023, 12, 15},
               {2024, 2, 29, 12, 2025, 2, 28}, {2024, 1, 31, -13, 2022, 12, 31}, {2024, 6, 30, 0, 2024, 6, 30}};
  for (const auto& c : cases) {
    const TDateTime result = IncMonth(EncodeDateTime(c.y, c.m, c.d, 10, 20, 30, 400), c.months);
    // Formatted strings are compared, so the time must come back exact to the millisecond.
    EXPECT_EQ(FormatDataHora(result), FormatDataHora(EncodeDateTime(c.ey, c.em, c.ed, 10, 20, 30, 400)))
        << c.y << "-" << c.m << "-" << c.d << " + " << c.months;
  }
}

TEST(DateTimeTest, SecondsBetweenCountsWholeSecondsEitherWay) {
  const TDateTime start = EncodeDateTime(2024, 12, 31, 23, 59, 0, 0);
  const struct {
    TDateTime other;
    std::int64_t seconds;
  } cases[] = {{start, 0},
               {EncodeDateTime(2024, 12, 31, 23, 59, 0, 999), 0},
               {EncodeDateTime(2024, 12, 31, 23, 59, 59, 999), 59},
               {EncodeDateTime(2025, 1, 1, 0, 0, 0, 0), 60},
               {EncodeDateTime(2025, 1, 1, 23, 59, 0, 0), 86400}};
  // Parts of a second are dropped, so 0.999 s counts as 0 and 59.999 s as 59. Swapping the
  // arguments gives the same count.
  for (const auto& c : cases) {
    EXPECT_EQ(SecondsBetween(start, c.other), c.seconds);
    EXPECT_EQ(SecondsBetween(c.other, start), c.seconds);
  }
  // 59 minutes 59.999 seconds count as 59 whole minutes.
  EXPECT_EQ(MinutesBetween(start, EncodeDateTime(2025, 1, 1, 0, 58, 59, 999)), 59);
}

TEST(TryParseDateTimeTest, AcceptsDateWithOptionalTime) {
  const struct {
    const char* text;
    TDateTime expected;
  } cases[] = {
      {"29/02/2024", EncodeDate(2024, 2, 29)},
      {"29.02.2024", EncodeDate(2024, 2, 29)},
      {"1/2/2024", EncodeDate(2024, 2, 1)},
      {"29/02/2024 23:59", EncodeDateTime(2024, 2, 29, 23, 59, 0, 0)},
      {"29/02/2024 23:59:58", EncodeDateTime(2024, 2, 29, 23, 59, 58, 0)},
      {"29/02/2024 23:59:58.999", EncodeDateTime(2024, 2, 29, 23, 59, 58, 999)},
      {"01.01.2025 00:00:00.001", EncodeDateTime(2025, 1, 1, 0, 0, 0, 1)},
      {"01/01/2025 7:05", EncodeDateTime(2025, 1, 1, 7, 5, 0, 0)},
  };
  for (const auto& c : cases) {
    // A value other than every expected one, so an unassigned result cannot pass.
    TDateTime value = -1;
    ASSERT_TRUE(TryParseDateTime(c.text, value)) << c.text;
    EXPECT_EQ(DateTimeToMilliseconds(value), DateTimeToMilliseconds(c.expected)) << c.text;
  }
}

TEST(TryParseDateTimeTest, ReadsBackWhatItsFormatsWrite) {
  const TDateTime value = EncodeDateTime(2031, 7, 9, 8, 7, 6, 54);
  for (const std::string& text : {FormatDataHora(value), FormatTimestampSql(value)}) {
    TDateTime parsed = 0;
    ASSERT_TRUE(TryParseDateTime(text, parsed)) << text;
    EXPECT_EQ(DateTimeToMilliseconds(parsed), DateTimeToMilliseconds(value)) << text;
  }
}

TEST(TryParseDateTimeTest, RefusesOtherTextsAndLeavesValueAlone) {
  // The four-digit year, one kind of separator, no blanks at either end, hours below 24, minutes
  // and seconds below 60, and milliseconds of exactly three digits are all required.
  const char* refused[] = {
      "",
      "abc",
      "30/02/2024",
      "29/02/2023",
      "00/01/2024",
      "31/13/2024",
      "2024-02-29",
      "29/02.2024",
      "29/02/24",
      "29/02/-2024",
      "+1/02/2024",
      " 29/02/2024",
      "29/02/2024x",
      "29/02/2024 ",
      "29/02/2024 abc",
      "29/02/2024 12",
      "29/02/2024 24:00",
      "29/02/2024 12:60",
      "29/02/2024 12:30:60",
      "29/02/2024 -1:30",
      "29/02/2024 12:-5",
      "29/02/2024 12:30:45.-12",
      "29/02/2024 12:30:45.5",
      "29/02/2024 12:30:45.1234",
      "29/02/2024 12:30xyz",
      "29/02/2024 12:30:45 lixo",
      "29/02/2024 12:30:",
  };
  for (const char* text : refused) {
    // A sentinel that must survive each refusal.
    TDateTime value = 123.5;
    EXPECT_FALSE(TryParseDateTime(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, 123.5) << text;
  }
}

// Has whole seconds only, with milliseconds left at 0.
TDateTime LocalWallClock() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, 0);
}

// Two seconds of slack cover a second boundary passing between the two readings.
TEST(ClockTest, NowIsTheLocalWallClock) { EXPECT_LE(SecondsBetween(Now(), LocalWallClock()), 2); }

TEST(ClockTest, ScopedClockReplacesNowAndRestoresItInOrder) {
  const TDateTime outer = EncodeDateTime(2024, 6, 2, 23, 59, 59, 999);
  const TDateTime inner = EncodeDateTime(2030, 1, 1, 8, 0, 0, 0);
  {
    // Now, Date and Time all read from the replaced clock. Time of 23:59:59.999 is 86399999 ms.
    ScopedClock fixed([&] { return outer; });
    EXPECT_EQ(Now(), outer);
    EXPECT_EQ(Date(), EncodeDate(2024, 6, 2));
    EXPECT_EQ(DateTimeToMilliseconds(Time()), 86399999);
    {
      // Destroying the inner clock brings back the outer one, and leaving the outer scope brings
      // back the wall clock.
      ScopedClock nested([&] { return inner; });
      EXPECT_EQ(Now(), inner);
    }
    EXPECT_EQ(Now(), outer);
  }
  EXPECT_LE(SecondsBetween(Now(), LocalWallClock()), 2);
}

}  // namespace
