#pragma once
// Small string routines used by the path handling of the scan and the target folders.
#include <string>
#include <string_view>

namespace zw {

// Last character; throws std::out_of_range("String ist leer") on an empty string.
char LastChar(std::string_view text);
// Whether LastChar(text) == c; so it throws like LastChar on an empty string.
bool EndsWithChar(std::string_view text, char c);
// "" -> "c"; a string ending in c unchanged; otherwise text + c.
std::string IncludeTrailingChar(std::string_view text, char c);
// 1-based position of the last occurrence of sub in text; 0 when absent, longer
// than text, or empty.
int LastPos(std::string_view sub, std::string_view text);
// Whether text holds NUL or another control character: below 0x20, DEL, or, in text
// that is valid UTF-8, U+0080 to U+009F. No path or name a user chose holds one, and a
// NUL would cut it short in every system call.
bool HasControlCharacter(std::string_view text);
// The folder part of path, up to and with its last "/"; "" for a path without one.
std::string FolderOf(std::string_view path);

}  // namespace zw
