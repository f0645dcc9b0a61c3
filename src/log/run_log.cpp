#include "log/run_log.h"

#include "common/file_io.h"
#include "common/platform/file_system.h"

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
  if (attributes & platform::kArchive) letters += 'A';
  if (attributes & platform::kReadOnly) letters += 'R';
  if (attributes & platform::kHidden) letters += 'H';
  if (attributes & platform::kSystem) letters += 'S';
  return letters;
}

}  // namespace zw
