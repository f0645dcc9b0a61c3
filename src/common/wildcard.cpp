#include "common/wildcard.h"

#include <utf8proc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/case_fold.h"
#include "common/text_encoding.h"

namespace zw {

namespace {

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Pure ASCII text: every byte is one character, folded on the fly.
struct AsciiText {
  std::string_view text;
  std::size_t size() const { return text.size(); }
  char at(std::size_t i) const { return AsciiLower(text[i]); }
  bool IsStart(std::size_t) const { return true; }
  std::size_t NextStart(std::size_t i) const { return i + 1; }
};

// Case-folded text that remembers where each character of the original begins, so
// that "?" takes one character even when folding made several of it ("ß" -> "ss").
struct FoldedText {
  std::string bytes;
  std::vector<bool> starts;  // one more than bytes: the end is a start too
  std::size_t size() const { return bytes.size(); }
  char at(std::size_t i) const { return bytes[i]; }
  bool IsStart(std::size_t i) const { return starts[i]; }
  std::size_t NextStart(std::size_t i) const {
    do ++i;
    while (!starts[i]);
    return i;
  }
  void Append(std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      bytes.push_back(piece[i]);
      starts.push_back(i == 0);
    }
  }
};

// The name composed (a decomposed umlaut is one character) and folded character by
// character. Invalid UTF-8 counts byte by byte with ASCII letters folded, as
// FoldCase does.
FoldedText FoldName(std::string_view name) {
  FoldedText out;
  out.bytes.reserve(name.size() + 8);
  out.starts.reserve(name.size() + 9);
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length =
      IsValidUtf8(name)
          ? utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
                         static_cast<utf8proc_ssize_t>(name.size()), &composed,
                         static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE))
          : -1;
  if (length < 0) {
    for (char c : name) out.Append(std::string_view(&c, 1));
    for (char& c : out.bytes) c = AsciiLower(c);
  } else {
    const std::string_view text(reinterpret_cast<const char*>(composed),
                                static_cast<std::size_t>(length));
    std::size_t i = 0;
    while (i < text.size()) {
      utf8proc_int32_t codepoint = 0;
      const utf8proc_ssize_t step =
          utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                           static_cast<utf8proc_ssize_t>(text.size() - i), &codepoint);
      const std::size_t width = step > 0 ? static_cast<std::size_t>(step) : 1;
      const std::string_view character = text.substr(i, width);
      if (width == 1) {
        const char c = AsciiLower(character[0]);
        out.Append(std::string_view(&c, 1));
      } else {
        out.Append(FoldCase(character));
      }
      i += width;
    }
    std::free(composed);
  }
  out.starts.push_back(true);
  return out;
}

// The pattern with its literal runs folded; "*" and "?" stay (folding never makes
// them). Character starts are not needed on the pattern side.
FoldedText FoldPattern(std::string_view pattern) {
  FoldedText out;
  const bool valid = IsValidUtf8(pattern);
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (IsWildcard(pattern[i])) {
      out.bytes.push_back(pattern[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < pattern.size() && !IsWildcard(pattern[end])) ++end;
    const std::string_view run = pattern.substr(i, end - i);
    if (valid) {
      out.bytes += FoldCase(run);
    } else {
      for (char c : run) out.bytes.push_back(AsciiLower(c));
    }
    i = end;
  }
  return out;
}

// Greedy matching with one remembered star: on a mismatch the last star takes one
// more character and matching resumes behind it. Earlier stars never need to give
// anything back, so the cost is at most pattern length times name length.
template <class Pattern, class Name>
bool Match(const Pattern& pattern, const Name& name) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t p = 0, n = 0;
  std::size_t starP = kNone, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char pc = pattern.at(p);
      if (pc == '*' && name.IsStart(n)) {
        starP = p++;
        starN = n;
        continue;
      }
      if (pc == '?' && name.IsStart(n)) {
        ++p;
        n = name.NextStart(n);
        continue;
      }
      if (!IsWildcard(pc) && pc == name.at(n)) {
        ++p;
        ++n;
        continue;
      }
    }
    if (starP == kNone) return false;
    starN = name.NextStart(starN);
    n = starN;
    p = starP + 1;
  }
  while (p < pattern.size() && pattern.at(p) == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return false;
  if (pattern == "*.*") return true;  // DOS: every name, also one without a dot
  if (IsAscii(pattern) && IsAscii(name)) return Match(AsciiText{pattern}, AsciiText{name});
  return Match(FoldPattern(pattern), FoldName(name));
}

}  // namespace zw
