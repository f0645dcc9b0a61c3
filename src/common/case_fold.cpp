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

// Calls add with each code point of text folded on its own; false (having called
// nothing) when text is not valid UTF-8.
template <typename Add>
bool ForEachSimpleFolded(std::string_view text, Add add) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  for (utf8proc_ssize_t i = 0; i < size;) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + i, size - i, &c);
    if (n <= 0) return false;
    i += n;
  }
  for (utf8proc_ssize_t i = 0; i < size;) {
    utf8proc_int32_t c = 0;
    i += utf8proc_iterate(bytes + i, size - i, &c);
    // Lower case of the upper case: the simple folding of every letter whose case
    // pair is one character each, which is what upcase tables compare.
    add(c < 0x80 ? AsciiLower(static_cast<char>(c)) : utf8proc_tolower(utf8proc_toupper(c)));
  }
  return true;
}

}  // namespace

bool EqualSimpleFold(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) return EqualIgnoringCase(a, b);
  // Walks b in step with the folded code points of a.
  const auto* bb = reinterpret_cast<const utf8proc_uint8_t*>(b.data());
  const auto bs = static_cast<utf8proc_ssize_t>(b.size());
  utf8proc_ssize_t ib = 0;
  bool equal = true;
  const bool validA = ForEachSimpleFolded(a, [&](utf8proc_int32_t ca) {
    if (!equal) return;
    utf8proc_int32_t cb = 0;
    const utf8proc_ssize_t n = ib < bs ? utf8proc_iterate(bb + ib, bs - ib, &cb) : 0;
    if (n <= 0) {
      equal = false;
      return;
    }
    ib += n;
    const utf8proc_int32_t fb =
        cb < 0x80 ? AsciiLower(static_cast<char>(cb)) : utf8proc_tolower(utf8proc_toupper(cb));
    if (fb != ca) equal = false;
  });
  if (!validA) {
    // Not UTF-8: ASCII letters only, byte for byte otherwise.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
  }
  return equal && ib == bs;
}

std::uint64_t SimpleFoldedHash(std::string_view text) {
  Hasher hasher;
  // The same bytes the general path would hash, without decoding.
  if (IsAscii(text)) {
    for (char c : text) hasher.Add(static_cast<unsigned char>(AsciiLower(c)));
    return hasher.Finish();
  }
  const bool valid = ForEachSimpleFolded(text, [&](utf8proc_int32_t c) {
    utf8proc_uint8_t encoded[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(c, encoded);
    for (utf8proc_ssize_t i = 0; i < n; ++i) hasher.Add(encoded[i]);
  });
  if (!valid) {
    Hasher ascii;
    for (char c : text) ascii.Add(static_cast<unsigned char>(AsciiLower(c)));
    return ascii.Finish();
  }
  return hasher.Finish();
}

std::uint64_t ExactHash(std::string_view text) {
  Hasher hasher;
  for (char c : text) hasher.Add(static_cast<unsigned char>(c));
  return hasher.Finish();
}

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

}  // namespace zw
