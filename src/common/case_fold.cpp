#include "common/case_fold.h"

#include <utf8proc.h>

#include <cstdlib>

namespace zw {

namespace {

std::string AsciiFold(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// FNV-1a over the bytes, finished with a 64-bit mixer so that the low bits used for
// the table's slots are well spread.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Add(unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  }
  std::uint64_t Finish() const {
    std::uint64_t x = h;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
  }
};

}  // namespace

std::string FoldCase(std::string_view text) {
  if (IsAscii(text)) return AsciiFold(text);
  utf8proc_uint8_t* folded = nullptr;
  const auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &folded, options);
  if (length < 0) return AsciiFold(text);  // not valid UTF-8
  std::string out(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
  std::free(folded);
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
  }
  return FoldCase(a) == FoldCase(b);
}

std::uint64_t FoldedHash(std::string_view text) {
  Hasher hasher;
  if (IsAscii(text)) {
    for (char c : text) hasher.Add(static_cast<unsigned char>(AsciiLower(c)));
  } else {
    for (char c : FoldCase(text)) hasher.Add(static_cast<unsigned char>(c));
  }
  return hasher.Finish();
}

}  // namespace zw
