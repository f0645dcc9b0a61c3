// The filter splitter: patterns joined with ";" give back the text (a trailing
// separator aside), and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> patterns;
  zw::SplitFilterList(text, patterns);
  std::string joined;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i) joined += ';';
    joined += patterns[i];
  }
  const bool trailing = !text.empty() && text.back() == ';';
  if (joined + (trailing ? ";" : "") != text) std::abort();
  return 0;
}
