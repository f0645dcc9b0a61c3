#pragma once
// Text files are written as UTF-8; a file that is not valid UTF-8 (written by the
// Windows version) is read as Windows-1252.
#include <string>
#include <string_view>

namespace zw {

bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes);
// The bytes as UTF-8 text: unchanged when valid UTF-8 (a leading byte-order mark
// removed), otherwise decoded as Windows-1252.
std::string DecodeTextFile(std::string_view bytes);

}  // namespace zw
