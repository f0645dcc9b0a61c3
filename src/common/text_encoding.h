#pragma once
// Text files are written as UTF-8; a file that is not valid UTF-8 (written by the
// Windows version) is read as Windows-1252.
#include <cstddef>
#include <string>
#include <string_view>

namespace zw {

bool IsValidUtf8(std::string_view bytes);
// The length of the well-formed UTF-8 sequence that starts at bytes[at], or 0.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);

enum class LineEnds { Escape, Keep };
// text as valid UTF-8 with no raw control character in it, for a log line or a row
// of text: line feed, tab and carriage return become "\n", "\t", "\r", the other
// controls (C1 ones too) and the bytes that are not UTF-8 "\xNN". LineEnds::Keep
// leaves the CR LF pairs of a text that holds several lines. Printable text comes
// back unchanged.
std::string EscapedText(std::string_view text, LineEnds lineEnds = LineEnds::Escape);
// Whether EscapedText could change text: it holds a byte outside printable ASCII.
bool NeedsEscaping(std::string_view text);
std::string Windows1252ToUtf8(std::string_view bytes);
// The bytes as UTF-8 text: unchanged when valid UTF-8 (a leading byte-order mark
// removed), otherwise decoded as Windows-1252.
std::string DecodeTextFile(std::string_view bytes);

}  // namespace zw
