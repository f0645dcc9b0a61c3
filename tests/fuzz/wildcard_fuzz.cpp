// The DOS wildcard matcher against a plain recursive reference, on ASCII inputs
// (where folding is plain lower-casing); any bytes must not crash or hang it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/wildcard.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Reference(std::string_view p, std::string_view n) {
  if (p.empty()) return n.empty();
  if (p[0] == '*') return Reference(p.substr(1), n) || (!n.empty() && Reference(p, n.substr(1)));
  if (n.empty()) return false;
  if (p[0] == '?' || Lower(p[0]) == Lower(n[0])) return Reference(p.substr(1), n.substr(1));
  return false;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view pattern = input.substr(0, split);
  const std::string_view name = input.substr(split + 1);
  const bool result = zw::MatchesWildcard(pattern, name);
  if (pattern.empty() || pattern == "*.*" || !IsAscii(pattern) || !IsAscii(name)) return 0;
  if (pattern.size() > 12 || name.size() > 24) return 0;  // keep the reference cheap
  if (result != Reference(pattern, name)) std::abort();
  return 0;
}
