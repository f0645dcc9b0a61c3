#include "common/version.h"

#include <charconv>
#include <cstdlib>

namespace zw {

namespace {

bool ParsePart(std::string_view text, unsigned& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out <= 0xFFFF;
}

}  // namespace

std::optional<ProgramVersion> ParseProgramVersion(std::string_view version,
                                                  std::string_view build) {
  ProgramVersion v;
  unsigned* parts[] = {&v.major, &v.minor, &v.release};
  for (unsigned* part : parts) {
    const std::size_t dot = version.find('.');
    if (!ParsePart(version.substr(0, dot), *part)) return std::nullopt;
    version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    if (dot == std::string_view::npos && part != parts[2]) return std::nullopt;
  }
  if (!version.empty() || !ParsePart(build, v.build)) return std::nullopt;
  return v;
}

std::string VersionString(const ProgramVersion& v) {
  return std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.release) +
         " Build: " + std::to_string(v.build);
}

double VersionNumber(const ProgramVersion& v) {
  // Through the decimal text, so that the number equals the one read from a
  // version file with the same digits (3 + 14 / 100.0 is not the double of 3.14).
  const unsigned long hundredths = v.major * 100ul + v.minor;
  const std::string text = std::to_string(hundredths / 100) + '.' +
                           char('0' + hundredths % 100 / 10) + char('0' + hundredths % 10);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string_view CompiledVersion() { return ZW_VERSION; }

bool GetVersionString(std::string& text) {
  const auto v = ParseProgramVersion(ZW_VERSION, ZW_BUILD_NUMBER);
  if (v) text = VersionString(*v);
  return v.has_value();
}

bool GetVersionNumber(double& number) {
  const auto v = ParseProgramVersion(ZW_VERSION, ZW_BUILD_NUMBER);
  if (v) number = VersionNumber(*v);
  return v.has_value();
}

std::optional<double> ParseServerVersion(std::string_view body) {
  std::size_t n = 0;
  while (n < body.size() && ((body[n] >= '0' && body[n] <= '9') || body[n] == ',')) ++n;
  const std::string_view run = body.substr(0, n);
  const std::size_t comma = run.find(',');
  const std::string_view whole = run.substr(0, comma);
  const std::string_view fraction =
      comma == std::string_view::npos ? std::string_view() : run.substr(comma + 1);
  if (fraction.find(',') != std::string_view::npos || whole.size() + fraction.size() == 0)
    return std::nullopt;
  // from_chars reads the point whatever the locale says.
  const std::string text =
      std::string(whole.empty() ? "0" : whole) + '.' + std::string(fraction) + '0';
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
    return std::nullopt;
  return value;
}

UserLanguage LanguageOfLocale(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "de") return UserLanguage::German;
  if (language == "en") return UserLanguage::English;
  return UserLanguage::Other;
}

UserLanguage GetUserLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LanguageOfLocale(value);
  }
  return UserLanguage::Other;
}

}  // namespace zw
