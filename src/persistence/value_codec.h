#pragma once
// The value encodings of the INI files: booleans "1"/"0", integers in decimal (0x
// marks hexadecimal on reading), numbers and date-times in the shortest general form
// of at most 15 significant digits with the locale's decimal separator, text as it
// is. A decoder gives nullopt for text that does not parse; the caller keeps its
// current value then.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/format_settings.h"

namespace zw {

std::string EncodeBool(bool value);
// Any integer other than 0 is true.
std::optional<bool> DecodeBool(std::string_view text);

std::string EncodeInt(std::int64_t value);
// Decimal within the 32-bit range, or 0x/0X and up to eight hexadecimal digits
// (taken as the 32-bit pattern, so 0xFFFFFFFF is -1); an optional sign.
std::optional<std::int32_t> DecodeInt(std::string_view text);

// 1 is "1", 0.5 is "0,5" under a comma locale; non-finite values are written "0".
std::string EncodeNumber(double value, const FormatSettings& format);
// Either "," or "." is accepted as the decimal separator, whatever the locale (no
// thousands separators); non-finite results do not parse.
std::optional<double> DecodeNumber(std::string_view text, const FormatSettings& format);

}  // namespace zw
