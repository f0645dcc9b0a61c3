#include "common/date_time.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/format_settings.h"

namespace zw {

namespace {

constexpr long long kMillisecondsPerDay = 86'400'000;
constexpr long long kMicrosecondsPerDay = 86'400'000'000;
// Day numbers of 1899-12-30 relative to 1970-01-01, and the range of years the
// calendar routines accept (0001-01-01 to 9999-12-31 as day numbers of the value).
constexpr long long kUnixEpochDay = 25'569;
constexpr double kFirstDay = -693'593;
constexpr double kLastDay = 2'958'465;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct CivilDate {
  int year, month, day;
};

CivilDate CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Before 1899-12-30 the value counts the days backwards but the fraction still
// runs forwards from midnight (-1.25 is 1899-12-29 06:00), so both parts are formed
// and taken apart separately.
double Combine(long long dayNumber, double fraction) {
  const double day = static_cast<double>(dayNumber);
  return dayNumber >= 0 ? day + fraction : day - fraction;
}

bool InRange(DateTime value) {
  return std::isfinite(value) && value >= kFirstDay - 1 && value < kLastDay + 1;
}

// The value's day number and its time of day in units of 1/unitsPerDay, rounded;
// a time that rounds up to the next midnight moves to the next day.
void Split(DateTime value, long long unitsPerDay, long long& dayNumber, long long& units) {
  const double day = std::trunc(value);
  dayNumber = static_cast<long long>(day);
  units = std::llround(std::fabs(value - day) * static_cast<double>(unitsPerDay));
  if (units >= unitsPerDay) {
    units -= unitsPerDay;
    ++dayNumber;
  }
}

std::tm CalendarTm(const CalendarTime& t, long long dayNumber) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // 1899-12-30 was a Saturday.
  tm.tm_wday = static_cast<int>(((dayNumber % 7) + 7 + 6) % 7);
  tm.tm_yday = static_cast<int>(
      DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
      DaysFromCivil(t.year, 1, 1));
  tm.tm_isdst = -1;
  return tm;
}

std::string FormatTm(const std::string& format, const std::tm& tm) {
  if (format.empty()) return {};
  // strftime reports 0 both for a short buffer and for an empty result, so the
  // buffer grows a few times before the result is taken as empty.
  std::vector<char> buffer(64 + format.size() * 4);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format.c_str(), &tm);
    if (length > 0) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 4);
  }
  return {};
}

}  // namespace

DateTime DateTimeFromFileTime(std::time_t seconds, long nanoseconds) {
  seconds += nanoseconds / 1'000'000'000;
  nanoseconds %= 1'000'000'000;
  if (nanoseconds < 0) {
    nanoseconds += 1'000'000'000;
    --seconds;
  }
  std::tm tm{};
  if (!localtime_r(&seconds, &tm))  // beyond what the C library can represent
    return static_cast<double>(seconds) / 86400.0 + static_cast<double>(kUnixEpochDay);
  const long long dayNumber =
      DaysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                    static_cast<unsigned>(tm.tm_mday)) +
      kUnixEpochDay;
  const double secondOfDay =
      tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(nanoseconds) * 1e-9;
  return Combine(dayNumber, secondOfDay / 86400.0);
}

std::timespec FileTimeFromDateTime(DateTime value) {
  if (!InRange(value)) return std::timespec{};
  long long dayNumber = 0, micros = 0;
  Split(value, kMicrosecondsPerDay, dayNumber, micros);
  const CivilDate date = CivilFromDays(dayNumber - kUnixEpochDay);
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  const long long secondOfDay = micros / 1'000'000;
  tm.tm_hour = static_cast<int>(secondOfDay / 3600);
  tm.tm_min = static_cast<int>(secondOfDay / 60 % 60);
  tm.tm_sec = static_cast<int>(secondOfDay % 60);
  tm.tm_isdst = -1;  // mktime decides whether daylight saving time applies
  std::timespec result{};
  result.tv_sec = mktime(&tm);
  result.tv_nsec = static_cast<long>(micros % 1'000'000) * 1000;
  return result;
}

DateTime CurrentDateTime() {
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return DateTimeFromFileTime(now.tv_sec, now.tv_nsec);
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond) {
  const long long dayNumber =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixEpochDay;
  const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return Combine(dayNumber, static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay));
}

CalendarTime DecodeDateTime(DateTime value) {
  CalendarTime result;
  if (!InRange(value)) return result;
  long long dayNumber = 0, ms = 0;
  Split(value, kMillisecondsPerDay, dayNumber, ms);
  const CivilDate date = CivilFromDays(dayNumber - kUnixEpochDay);
  result.year = date.year;
  result.month = date.month;
  result.day = date.day;
  result.hour = static_cast<int>(ms / 3'600'000);
  result.minute = static_cast<int>(ms / 60'000 % 60);
  result.second = static_cast<int>(ms / 1000 % 60);
  result.millisecond = static_cast<int>(ms % 1000);
  return result;
}

std::string IsoDateText(DateTime value) {
  const CalendarTime t = DecodeDateTime(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

std::string DateTimeText(DateTime value, const FormatSettings& format) {
  const CalendarTime t = DecodeDateTime(value);
  const long long dayNumber =
      DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) +
      kUnixEpochDay;
  const std::tm tm = CalendarTm(t, dayNumber);
  std::string text = FormatTm(format.shortDateFormat, tm);
  // Midnight as the time would be shown (to the second) gives the date alone.
  if (t.hour != 0 || t.minute != 0 || t.second != 0) {
    text += ' ';
    text += FormatTm(format.longTimeFormat, tm);
  }
  return text;
}

}  // namespace zw
