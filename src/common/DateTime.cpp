/*
 * Converts between civil dates, times and TDateTime through a whole-millisecond count. Encoding
 * builds that count from the fields with DaysFromCivil. Decoding rounds the double to milliseconds
 * and splits it with floor division and CivilFromDays. Formatting, month arithmetic and
 * differences all decode first, and parsing checks the fields before encoding.
 */
#include "common/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int64_t MSecsPerDayInt = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr std::int64_t DelphiEpochDays = -25569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Counting from March puts the leap day at the end of the shifted year, so January and February
  // belong to the previous year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

std::string Pad(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

bool StartsWith(const std::string& text, std::size_t at, const char* token) {
  return text.compare(at, std::char_traits<char>::length(token), token) == 0;
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  // DaysFromCivil(1970, 1, 1) is 0, so 1970-01-01 encodes as 0 - (-25569) = 25569.
  return static_cast<double>(DaysFromCivil(year, month, day) - DelphiEpochDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  const std::int64_t ms = ((hour * 60LL + minute) * 60LL + second) * 1000LL + milliSecond;
  return static_cast<double>(ms) / MSecsPerDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond) {
  const std::int64_t days = DaysFromCivil(year, month, day) - DelphiEpochDays;
  const std::int64_t ms = ((hour * 60LL + minute) * 60LL + second) * 1000LL + milliSecond;
  return MillisecondsToDateTime(days * MSecsPerDayInt + ms);
}

std::int64_t DateTimeToMilliseconds(TDateTime value) {
  return static_cast<std::int64_t>(std::llround(value * MSecsPerDay));
}

TDateTime MillisecondsToDateTime(std::int64_t milliseconds) {
  // Whole days and the fraction are summed apart so that large day counts keep the
  // millisecond exactly recoverable by DateTimeToMilliseconds.
  std::int64_t days = milliseconds / MSecsPerDayInt;
  // Floor division: -1 ms gives days -1 and rest 86399999, so the fraction stays in [0, 1).
  std::int64_t rest = milliseconds % MSecsPerDayInt;
  if (rest < 0) {
    rest += MSecsPerDayInt;
    --days;
  }
  return static_cast<double>(days) + static_cast<double>(rest) / MSecsPerDay;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  // Rounding to whole milliseconds first absorbs double error, so 0.5 decodes to exactly
  // 12:00:00.000 on 1899-12-30.
  const std::int64_t total = DateTimeToMilliseconds(value);
  std::int64_t days = total / MSecsPerDayInt;
  std::int64_t ms = total % MSecsPerDayInt;
  if (ms < 0) {
    ms += MSecsPerDayInt;
    --days;
  }
  DateTimeParts parts;
  CivilFromDays(days + DelphiEpochDays, parts.Year, parts.Month, parts.Day);
  parts.MilliSecond = static_cast<int>(ms % 1000);
  parts.Second = static_cast<int>(ms / 1000 % 60);
  parts.Minute = static_cast<int>(ms / 60000 % 60);
  parts.Hour = static_cast<int>(ms / 3600000);
  return parts;
}

TDateTime DateOf(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return EncodeDate(p.Year, p.Month, p.Day);
}

TDateTime TimeOf(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return EncodeTime(p.Hour, p.Minute, p.Second, p.MilliSecond);
}

int DayOfWeek(TDateTime value) {
  // Day 0 gives (0 + 7 + 6) % 7 + 1 = 7, Saturday, and day 1 gives 1, Sunday. The +7 lifts a
  // negative remainder.
  const auto days = static_cast<std::int64_t>(DateOf(value));
  // 1899-12-30 was a Saturday (7).
  return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year, 1900 is not. The month must lie in 1..12 to index the
  // table.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

TDateTime IncMonth(TDateTime value, int months) {
  const DateTimeParts p = DecodeDateTime(value);
  // 2024-01-31 plus 1 gives index 24289, which is year 2024 and month 2. The day is then clamped
  // to 29, and the time of day is kept.
  int monthIndex = p.Year * 12 + (p.Month - 1) + months;
  const int year = monthIndex / 12;
  const int month = monthIndex % 12 + 1;
  const int day = std::min(p.Day, DaysInMonth(year, month));
  return EncodeDateTime(year, month, day, p.Hour, p.Minute, p.Second, p.MilliSecond);
}

std::int64_t SecondsBetween(TDateTime a, TDateTime b) {
  // Each moment is rounded to milliseconds, then the absolute gap is truncated, so 1.999 s counts
  // as 1.
  return std::llabs(DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b)) / 1000;
}

std::int64_t MinutesBetween(TDateTime a, TDateTime b) {
  return SecondsBetween(a, b) / 60;
}

std::string FormatDateTime(const std::string& pattern, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    // Longer tokens are tried first, so "yyyy" wins over "yy", and "yyy" yields the two-digit year
    // and a literal y. Case separates month "MM" from minute "mm".
    if (StartsWith(pattern, i, "yyyy")) { out += Pad(p.Year, 4); i += 4; }
    else if (StartsWith(pattern, i, "yy")) { out += Pad(p.Year % 100, 2); i += 2; }
    else if (StartsWith(pattern, i, "MM")) { out += Pad(p.Month, 2); i += 2; }
    else if (StartsWith(pattern, i, "dd")) { out += Pad(p.Day, 2); i += 2; }
    else if (StartsWith(pattern, i, "hh") || StartsWith(pattern, i, "HH")) { out += Pad(p.Hour, 2); i += 2; }
    else if (StartsWith(pattern, i, "mm")) { out += Pad(p.Minute, 2); i += 2; }
    else if (StartsWith(pattern, i, "ss")) { out += Pad(p.Second, 2); i += 2; }
    else if (StartsWith(pattern, i, "zzz")) { out += Pad(p.MilliSecond, 3); i += 3; }
    else { out += pattern[i]; ++i; }
  }
  return out;
}

std::string FormatDataHora(TDateTime value) { return FormatDateTime("dd/MM/yyyy hh:mm:ss.zzz", value); }
std::string FormatData(TDateTime value) { return FormatDateTime("dd/MM/yyyy", value); }
std::string FormatHora(TDateTime value) { return FormatDateTime("hh:mm:ss.zzz", value); }
std::string FormatTimestampSql(TDateTime value) { return FormatDateTime("dd.MM.yyyy hh:mm:ss.zzz", value); }
std::string FormatYyyyMMdd(TDateTime value) { return FormatDateTime("yyyyMMdd", value); }

bool TryParseDateTime(const std::string& text, TDateTime& value) {
  // A hand scanner rather than sscanf: sscanf skips blanks and takes signs, so texts
  // such as "29/02/24", "01/02/2024 -1:30" or trailing garbage used to pass.
  std::size_t at = 0;
  // Fails when fewer than minDigits digits are read or when another digit follows maxDigits, so
  // "123/..." is refused rather than read as day 12. No sign or blank is accepted.
  const auto number = [&](std::size_t minDigits, std::size_t maxDigits, int& out) {
    std::size_t digits = 0;
    out = 0;
    while (at < text.size() && digits < maxDigits && text[at] >= '0' && text[at] <= '9') {
      out = out * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    return digits >= minDigits && (at == text.size() || text[at] < '0' || text[at] > '9');
  };
  const auto literal = [&](char ch) { return at < text.size() && text[at++] == ch; };

  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (!number(1, 2, d) || at >= text.size()) return false;
  // The separator found after the day must recur after the month, so "01/02.2024" fails.
  const char separator = text[at];
  if ((separator != '/' && separator != '.') || !literal(separator) || !number(1, 2, mo) || !literal(separator) ||
      !number(4, 4, y))
    return false;
  if (at < text.size()) {
    if (!literal(' ') || !number(1, 2, h) || !literal(':') || !number(1, 2, mi)) return false;
    if (at < text.size() && (!literal(':') || !number(1, 2, s))) return false;
    if (at < text.size() && (!literal('.') || !number(3, 3, ms))) return false;
    if (at != text.size()) return false;
  }
  // Ranges are checked once the year is known: 29/02/2023 fails and 29/02/2024 passes. The
  // digit-only scan already excludes negatives. value is written only on success.
  if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) return false;
  value = EncodeDateTime(y, mo, d, h, mi, s, ms);
  return true;
}
