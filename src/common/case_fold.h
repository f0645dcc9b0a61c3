#pragma once
// Comparison without regard to case. For the wildcard matcher and INI keys: full
// Unicode case folding with canonical composition (utf8proc), so that "Größe.TXT",
// "grösse.txt" and a decomposed spelling compare equal. For file names as file
// systems compare them: simple folding (below). Text that is not valid UTF-8 folds
// ASCII letters only.
#include <cstdint>
#include <string>
#include <string_view>

namespace zw {

inline bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string FoldCase(std::string_view text);
// FoldCase(a) == FoldCase(b), without allocating for ASCII text.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Names as case-insensitive file systems compare them: each character folded on its
// own (simple case folding), with no full folding ("straße" and "strasse" differ)
// and no normalisation (composed and decomposed "café" differ). Text that is not
// valid UTF-8 folds ASCII letters only. Never allocates.
bool EqualSimpleFold(std::string_view a, std::string_view b);
// Equal for names that EqualSimpleFold finds equal.
std::uint64_t SimpleFoldedHash(std::string_view text);
// A hash of the bytes as they are, for exact comparison.
std::uint64_t ExactHash(std::string_view text);

}  // namespace zw
