#include "common/strings.h"

#include <stdexcept>

#include "common/text_encoding.h"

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
  // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; C2 is never a continuation byte, so
  // the pair is one character wherever it stands. Text that is not UTF-8 as a whole is
  // read as Windows-1252, where those bytes are printable characters.
  const std::size_t at = text.find('\xC2');
  if (at == std::string_view::npos || !IsValidUtf8(text)) return false;
  for (std::size_t i = at; i + 1 < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) == 0xC2 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  return false;
}

}  // namespace zw
