#include "common/format_settings.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace zw {

FormatSettings FormatSettings::FromCurrentLocale() {
  FormatSettings settings;
  // A separator of more than one byte (some locales use U+066B) cannot be kept in a
  // char; the point is the safe choice there.
  // Read once at start, before any run's threads (localeconv shares one buffer).
  if (const std::lconv* conv = std::localeconv();  // NOLINT(concurrency-mt-unsafe)
      conv && conv->decimal_point && std::strlen(conv->decimal_point) == 1)
    settings.decimalSeparator = conv->decimal_point[0];
  if (const char* date = nl_langinfo(D_FMT); date && *date) settings.shortDateFormat = date;
  if (const char* time = nl_langinfo(T_FMT); time && *time) settings.longTimeFormat = time;
  return settings;
}

FormatSettings FormatSettings::German() {
  FormatSettings settings;
  settings.decimalSeparator = ',';
  settings.shortDateFormat = "%d.%m.%Y";
  settings.longTimeFormat = "%H:%M:%S";
  return settings;
}

}  // namespace zw
