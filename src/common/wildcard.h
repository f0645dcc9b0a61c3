#pragma once
// DOS wildcard matching of file names: "*" any run of characters, "?" one character,
// no regard to case, "*.*" matches every name. Patterns are used exactly as written.
#include <string_view>

namespace zw {

bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace zw
