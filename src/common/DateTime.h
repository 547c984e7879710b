#pragma once

#include <cstdint>
#include <string>

// A moment as a count of days since 1899-12-30 00:00 local time; the fraction is the
// time of day. Dates are the whole part, times the fractional part. Millisecond
// precision is kept by every conversion below.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

struct DateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond);
DateTimeParts DecodeDateTime(TDateTime value);

// Whole milliseconds since 1899-12-30, rounded to the nearest one.
std::int64_t DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(std::int64_t milliseconds);

TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// 1 for Sunday up to 7 for Saturday.
int DayOfWeek(TDateTime value);
int DaysInMonth(int year, int month);
TDateTime IncMonth(TDateTime value, int months);
// Whole seconds between two moments, always positive or zero.
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
std::int64_t MinutesBetween(TDateTime a, TDateTime b);

// Pattern tokens: yyyy, yy, MM (month), dd, hh or HH (24-hour), mm (minutes), ss, zzz;
// everything else is copied. "dd/MM/yyyy hh:mm:ss.zzz" is the form of the log.
std::string FormatDateTime(const std::string& pattern, TDateTime value);

std::string FormatDataHora(TDateTime value);     // dd/MM/yyyy hh:mm:ss.zzz
std::string FormatData(TDateTime value);         // dd/MM/yyyy
std::string FormatHora(TDateTime value);         // hh:mm:ss.zzz
std::string FormatTimestampSql(TDateTime value); // dd.MM.yyyy hh:mm:ss.zzz, for TIMESTAMP literals
std::string FormatYyyyMMdd(TDateTime value);     // yyyyMMdd

// Reads "dd/MM/yyyy", "dd/MM/yyyy hh:mm[:ss[.zzz]]" and the same with "." as date separator.
// Day, month, hour, minute and second take one or two digits, the year four, milliseconds
// three; nothing may precede or follow. Returns false and leaves value untouched when the
// text is not such a moment (also for an impossible date or time such as 30/02 or 24:00).
bool TryParseDateTime(const std::string& text, TDateTime& value);
