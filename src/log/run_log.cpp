#include "log/run_log.h"

#include "common/error_text.h"
#include "common/file_io.h"
#include "common/platform/file_system.h"
#include "common/text_encoding.h"

namespace zw {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::size_t CountLineEnds(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find(kLineEnd); at != std::string_view::npos;
       at = text.find(kLineEnd, at + kLineEnd.size()))
    ++count;
  return count;
}

}  // namespace

void Logfile::Add(std::string_view entry) {
  std::string escaped;
  if (NeedsEscaping(entry)) {
    escaped = EscapedText(entry, LineEnds::Keep);
    entry = escaped;
  }
  if (const std::size_t inner = CountLineEnds(entry)) innerBreaks_.emplace_back(count_, inner);
  memory_.append(entry);
  memory_.append(kLineEnd);
  ++count_;
  if (memory_.size() >= policy_.threshold && !spillFailed_) MoveTextToFile();
}

void Logfile::MoveTextToFile() {
  if (!spill_.IsOpen() &&
      spill_.Open(policy_.folders.empty() ? SpillFile::DefaultFolders() : policy_.folders)) {
    spillFailed_ = true;
    return;
  }
  // A full disk keeps the rest in memory; what the file took so far stays valid.
  if (spill_.Append(memory_)) {
    spillFailed_ = true;
    return;
  }
  memory_.clear();
}

void Logfile::Clear() {
  std::string().swap(memory_);
  spill_.Close();
  spillFailed_ = false;
  count_ = 0;
  innerBreaks_.clear();
}

std::error_code Logfile::ForEachEntry(const std::function<void(std::string_view)>& visit) const {
  std::size_t entry = 0;
  auto breaks = innerBreaks_.begin();
  std::string pending;
  // Hands on every entry that pending completes and keeps the unfinished rest.
  const auto split = [&] {
    std::size_t begin = 0;
    while (entry < count_) {
      std::size_t ends =
          breaks != innerBreaks_.end() && breaks->first == entry ? breaks->second : 0;
      std::size_t at = pending.find(kLineEnd, begin);
      while (at != std::string::npos && ends > 0) {
        at = pending.find(kLineEnd, at + kLineEnd.size());
        --ends;
      }
      if (at == std::string::npos) break;
      visit(std::string_view(pending).substr(begin, at - begin));
      if (breaks != innerBreaks_.end() && breaks->first == entry) ++breaks;
      ++entry;
      begin = at + kLineEnd.size();
    }
    pending.erase(0, begin);
  };
  std::string block(std::size_t{1} << 20, '\0');
  for (std::uint64_t offset = 0; offset < spill_.Size();) {
    std::size_t got = 0;
    if (const std::error_code error = spill_.Read(offset, block.data(), block.size(), got))
      return error;
    if (got == 0) return std::make_error_code(std::errc::io_error);
    pending.append(block, 0, got);
    split();
    offset += got;
  }
  pending.append(memory_);
  split();
  return {};
}

std::error_code Logfile::SaveTo(const std::string& path) const {
  // Written beside the target and renamed over it: a failed save keeps the old file.
  // A link of the log's name (beside a script others can write into) is replaced,
  // not written through.
  return WriteFileAtomically(
      path,
      [this](int fd) {
        if (const std::error_code error = spill_.CopyTo(fd)) return error;
        return WriteToDescriptor(fd, memory_);
      },
      AtLink::Replace);
}

std::string LogName(std::string_view name) { return EscapedText(name); }

std::string ErrorLine(const std::error_code& error) { return "Fehler: " + GermanErrorText(error); }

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
