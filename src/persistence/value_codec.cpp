#include "persistence/value_codec.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zw {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncodeBool(bool value) { return value ? "1" : "0"; }

std::optional<bool> DecodeBool(std::string_view text) {
  const auto value = DecodeInt(text);
  if (!value) return std::nullopt;
  return *value != 0;
}

std::string EncodeInt(std::int64_t value) { return std::to_string(value); }

std::optional<std::int32_t> DecodeInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.size() > 8) return std::nullopt;
    std::uint32_t bits = 0;
    for (char c : text) {
      const int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      bits = bits << 4 | static_cast<std::uint32_t>(d);
    }
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string EncodeNumber(double value, const FormatSettings& format) {
  if (!std::isfinite(value) || value == 0) return "0";  // also turns -0 into "0"
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == '.')
      c = format.decimalSeparator;
    else if (c == 'e')
      c = 'E';
  }
  return text;
}

std::optional<double> DecodeNumber(std::string_view text, const FormatSettings&) {
  // Checked by hand first: from_chars would also take "inf" and "nan". Either
  // decimal separator is read, whatever the locale: a file written by the desktop
  // program under one locale is read by a cron job under another. Thousands
  // separators are not, so "1.000,5" is no number.
  std::string normal;
  normal.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++digits;
  if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
    normal += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    std::size_t expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace zw
