// The DOS wildcard matcher against a plain reference, on ASCII inputs (where folding
// is plain lower-casing); any bytes must not crash or hang it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/wildcard.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Table of "pattern from i on matches name from j on", filled from the ends; the
// plain recursion takes exponential time on runs of stars.
bool Reference(std::string_view p, std::string_view n) {
  const std::size_t columns = n.size() + 1;
  std::vector<char> match((p.size() + 1) * columns, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> char& { return match[i * columns + j]; };
  at(p.size(), n.size()) = 1;
  for (std::size_t i = p.size(); i-- > 0;) {
    for (std::size_t j = n.size() + 1; j-- > 0;) {
      if (p[i] == '*')
        at(i, j) = at(i + 1, j) || (j < n.size() && at(i, j + 1));
      else
        at(i, j) = j < n.size() && (p[i] == '?' || Lower(p[i]) == Lower(n[j])) && at(i + 1, j + 1);
    }
  }
  return at(0, 0);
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
  if (pattern.empty() || pattern == "*.*") {
    if (result != !pattern.empty()) std::abort();  // nothing, and every name
    return 0;
  }
  if (!IsAscii(pattern) || !IsAscii(name)) return 0;
  if (pattern.size() > 256 || name.size() > 256) return 0;  // keep the reference cheap
  if (result != Reference(pattern, name)) std::abort();
  return 0;
}
