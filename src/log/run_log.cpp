#include "log/run_log.h"

#include "common/file_io.h"

namespace zw {

std::error_code Logfile::SaveTo(const std::string& path) const {
  std::size_t bytes = 0;
  for (const auto& e : entries_) bytes += e.size() + 2;
  std::string text;
  text.reserve(bytes);
  for (const auto& e : entries_) {
    text += e;
    text += "\r\n";
  }
  // Written beside the target and renamed over it: a failed save keeps the old file.
  // A link of the log's name (beside a script others can write into) is replaced,
  // not written through.
  return WriteFileAtomically(path, text, AtLink::Replace);
}

const char* YesNoText(bool flag) { return flag ? "Ja" : "Nein"; }

std::string AttributeLetters(std::uint32_t attributes) {
  std::string letters;
  if (attributes & 32) letters += 'A';
  if (attributes & 1) letters += 'R';
  if (attributes & 2) letters += 'H';
  if (attributes & 4) letters += 'S';
  return letters;
}

}  // namespace zw
