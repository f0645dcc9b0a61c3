#include "common/format_settings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/date_time.h"

namespace zw {
namespace {

// Switches the process locale for one test and back.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

TEST(FormatSettings, ComesFromTheCurrentLocale) {
  LocaleScope c("C");
  ASSERT_TRUE(c.ok());
  const FormatSettings settings = FormatSettings::FromCurrentLocale();
  EXPECT_EQ(settings.decimalSeparator, '.');
  EXPECT_EQ(settings.shortDateFormat, "%m/%d/%y");
  EXPECT_EQ(settings.longTimeFormat, "%H:%M:%S");
}

// German() stands for what a German locale gives.
TEST(FormatSettings, GermanAgreesWithTheGermanLocale) {
  LocaleScope german("de_DE.UTF-8");
  if (!german.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
  const FormatSettings settings = FormatSettings::FromCurrentLocale();
  EXPECT_EQ(settings.decimalSeparator, FormatSettings::German().decimalSeparator);
  // The locale may spell the same format differently ("%T"), so compare results.
  const DateTime value = EncodeDateTime(2024, 3, 1, 13, 5, 9);
  EXPECT_EQ(DateTimeText(value, settings), "01.03.2024 13:05:09");
  EXPECT_EQ(DateTimeText(value, FormatSettings::German()), "01.03.2024 13:05:09");
}

}  // namespace
}  // namespace zw
