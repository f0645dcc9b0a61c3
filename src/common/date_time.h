#pragma once
// Local date-time values: days since 1899-12-30 00:00 local time, the fraction
// being the time of day (one minute is 1/1440). Used by the file tables, the
// reference date, the INI files and the log.
#include <ctime>
#include <string>

namespace zw {

using DateTime = double;

struct FormatSettings;

// Local date-time of a file time (seconds and nanoseconds since the Unix epoch).
DateTime DateTimeFromFileTime(std::time_t seconds, long nanoseconds);
// The file time that a local date-time value stands for, rounded to the microsecond
// (the resolution a double keeps for dates up to 2079).
std::timespec FileTimeFromDateTime(DateTime value);
// Now, as a local date-time.
DateTime CurrentDateTime();
// Local date-time of a calendar date and time of day.
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0);
struct CalendarTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};
CalendarTime DecodeDateTime(DateTime value);

// "yyyy-mm-dd" of the value's date.
std::string IsoDateText(DateTime value);
// The date in the short date format, a blank and the time in the long time format;
// at exactly midnight only the date.
std::string DateTimeText(DateTime value, const FormatSettings& format);

}  // namespace zw
