#include "common/date_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "common/format_settings.h"

namespace zw {
namespace {

// Central European time with its daylight saving rules, spelled out so that the
// tests need no time zone database.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

constexpr double kOneMillisecond = 1.0 / 86'400'000;

TEST_F(DateTimeTest, EncodeAndDecodeAgree) {
  struct Case {
    CalendarTime t;
    double value;
  } const cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
      {{2024, 3, 1, 0, 0, 0, 0}, 45352.0},
      {{2024, 3, 1, 12, 0, 0, 0}, 45352.5},
      {{2024, 3, 1, 0, 1, 0, 0}, 45352.0 + 1.0 / 1440},
      {{2000, 2, 29, 18, 0, 0, 0}, 36585.75},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before the epoch the time still runs forwards
      {{2024, 12, 31, 23, 59, 59, 999}, 45657.0 + 1 - kOneMillisecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const CalendarTime& t = c.t;
    EXPECT_NEAR(EncodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond),
                c.value, 1e-9);
    const CalendarTime d = DecodeDateTime(c.value);
    EXPECT_EQ((std::array{d.year, d.month, d.day, d.hour, d.minute, d.second, d.millisecond}),
              (std::array{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}));
  }
}

TEST_F(DateTimeTest, DecodingRoundsToTheMillisecondFirst) {
  struct Case {
    double value;
    const char* iso;
    int hour, minute, second, millisecond;
  } const cases[] = {
      {0.5, "1899-12-30", 12, 0, 0, 0},
      {45352.5 - 1e-11, "2024-03-01", 12, 0, 0, 0},
      {45352.0 - 1e-11, "2024-03-01", 0, 0, 0, 0},  // noise below midnight is the next day
      {45352.0 + 0.4 * kOneMillisecond, "2024-03-01", 0, 0, 0, 0},
      {45352.0 + 0.6 * kOneMillisecond, "2024-03-01", 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iso);
    const CalendarTime d = DecodeDateTime(c.value);
    EXPECT_EQ(IsoDateText(c.value), c.iso);
    EXPECT_EQ((std::array{d.hour, d.minute, d.second, d.millisecond}),
              (std::array{c.hour, c.minute, c.second, c.millisecond}));
  }
}

TEST_F(DateTimeTest, FileTimesAreLocalAndRoundTripToTheMicrosecond) {
  struct Case {
    std::time_t seconds;
    long nanoseconds;
    double local;  // the expected value
  } const cases[] = {
      {1709294400, 0, 45352.0 + 13.0 / 24},       // 2024-03-01 12:00 UTC, 13:00 CET
      {1719835200, 0, 45474.0 + 14.0 / 24},       // 2024-07-01 12:00 UTC, 14:00 CEST
      {1711839600, 0, 45382.0},                   // 2024-03-31 00:00 CET
      {1711846799, 0, 45382.0 + 7199.0 / 86400},  // 01:59:59 CET, a second before the switch
      {1711846800, 0, 45382.0 + 3.0 / 24},        // 03:00:00 CEST
      {1711922400, 0, 45383.0},                   // 2024-04-01 00:00 CEST, 23 hours later
      {1730026800, 0, 45592.5},                   // 2024-10-27 12:00 CET, after the switch back
      {1709294400, 123456000, 45352.0 + (13 * 3600 + 0.123456) / 86400},
      {1709294400, 999999000, 45352.0 + (13 * 3600 + 0.999999) / 86400},
      // 2077-09-27 22:26:40.000001 CEST, near the end of microsecond resolution
      {3400000000, 1000, 64920.0 + (22 * 3600 + 26 * 60 + 40 + 1e-6) / 86400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const DateTime value = DateTimeFromFileTime(c.seconds, c.nanoseconds);
    EXPECT_NEAR(value, c.local, 1e-10);
    const std::timespec back = FileTimeFromDateTime(value);
    EXPECT_EQ(back.tv_sec, c.seconds);
    EXPECT_EQ(back.tv_nsec, c.nanoseconds);
  }
  // Nanoseconds beyond the microsecond are rounded, carrying into the next second
  // (1900-01-01 00:00 CET, where a double resolves far below a microsecond).
  const std::timespec rounded = FileTimeFromDateTime(DateTimeFromFileTime(-2208992400, 999999700));
  EXPECT_EQ(rounded.tv_sec, -2208992399);
  EXPECT_EQ(rounded.tv_nsec, 0);
}

TEST_F(DateTimeTest, CurrentDateTimeIsLocalNow) {
  const DateTime expected = DateTimeFromFileTime(std::time(nullptr), 0);
  EXPECT_NEAR(CurrentDateTime(), expected, 2.0 / 86400);
}

TEST_F(DateTimeTest, DateTimeTextLeavesOutTheTimeAtMidnight) {
  const FormatSettings german = FormatSettings::German();
  FormatSettings american;
  american.shortDateFormat = "%a %m/%d/%Y";
  american.longTimeFormat = "%I:%M:%S %p";
  struct Case {
    double value;
    const FormatSettings& format;
    const char* text;
  } const cases[] = {
      {45352.0, german, "01.03.2024"},
      {45352.5, german, "01.03.2024 12:00:00"},
      {45352.0 - 1e-11, german, "01.03.2024"},
      {EncodeDateTime(2024, 3, 1, 0, 0, 1), german, "01.03.2024 00:00:01"},
      {EncodeDateTime(2024, 3, 1, 0, 0, 0, 400), german, "01.03.2024"},  // shows as midnight
      {EncodeDateTime(2024, 12, 24, 23, 59, 59, 999), german, "24.12.2024 23:59:59"},
      {EncodeDateTime(2024, 3, 1, 13, 5, 9), american, "Fri 03/01/2024 01:05:09 PM"},
      {EncodeDateTime(1899, 12, 29, 6), german, "29.12.1899 06:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTimeText(c.value, c.format), c.text);
  }
}

}  // namespace
}  // namespace zw
