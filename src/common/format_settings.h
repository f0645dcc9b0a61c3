#pragma once
// The user's locale formats, read once at start and handed to whoever formats.
#include <string>

namespace zw {

struct FormatSettings {
  char decimalSeparator = '.';
  std::string shortDateFormat = "%d.%m.%Y";  // strftime form
  std::string longTimeFormat = "%H:%M:%S";   // strftime form

  // From the C library's locale (call setlocale(LC_ALL, "") first).
  static FormatSettings FromCurrentLocale();
  // German formats: "," as separator, dd.mm.yyyy and hh:mm:ss.
  static FormatSettings German();
};

}  // namespace zw
