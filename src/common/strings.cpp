#include "common/strings.h"

#include <stdexcept>

namespace zw {

char LastChar(std::string_view text) {
  if (text.empty()) throw std::out_of_range("String ist leer");
  return text.back();
}

bool EndsWithChar(std::string_view text, char c) { return LastChar(text) == c; }

std::string IncludeTrailingChar(std::string_view text, char c) {
  std::string result(text);
  if (result.empty() || result.back() != c) result.push_back(c);
  return result;
}

int LastPos(std::string_view sub, std::string_view text) {
  if (sub.empty() || sub.size() > text.size()) return 0;
  const std::size_t found = text.rfind(sub);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string FolderOf(std::string_view path) {
  return std::string(path.substr(0, path.rfind('/') + 1));
}

bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace zw
