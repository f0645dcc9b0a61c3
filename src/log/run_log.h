#pragma once
// The run log: an ordered list of German text entries (an entry may itself hold
// line breaks), appended by every run until the user empties it.
//
// The entries are kept as the saved file holds them, each followed by CR LF, in one
// block of text. Once that block passes a few megabytes it moves to an anonymous
// temporary file on disk, so a run over millions of files does not keep its log in
// memory, and saving copies that file. Where no such file can be made the log stays
// in memory; the run never fails over it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/spill_file.h"

namespace zw {

class Logfile {
 public:
  struct SpillPolicy {
    // Text kept in memory before it moves to the file.
    std::size_t threshold = std::size_t{4} << 20;
    // Where the file is made; empty: SpillFile::DefaultFolders() at that moment.
    std::vector<std::string> folders;
  };

  Logfile() = default;
  explicit Logfile(SpillPolicy policy) : policy_(std::move(policy)) {}

  // Adds entry; control characters other than its CR LF pairs and bytes that are not
  // UTF-8 are escaped, so the saved log is valid UTF-8 whatever the entry held.
  void Add(std::string_view entry);
  void Clear();
  std::size_t Count() const { return count_; }
  // Whether part of the text has moved to the temporary file.
  bool Spilled() const { return spill_.Size() > 0; }

  // Calls visit with every entry in order; an error reading the temporary file ends
  // the walk.
  std::error_code ForEachEntry(const std::function<void(std::string_view)>& visit) const;

  // Writes every entry followed by CR LF, UTF-8 without byte-order mark, replacing
  // an existing file.
  std::error_code SaveTo(const std::string& path) const;

 private:
  void MoveTextToFile();

  SpillPolicy policy_;
  std::string memory_;  // the text after what the file holds
  SpillFile spill_;
  bool spillFailed_ = false;
  std::size_t count_ = 0;
  // Entries that hold CR LF themselves, with how many, in entry order: the only
  // entries whose end is not the first CR LF after their start.
  std::vector<std::pair<std::size_t, std::size_t>> innerBreaks_;
};

// A name or path as the log shows it: control characters and bytes that are not
// UTF-8 escaped (EscapedText), so that a name cannot end its line or start another.
std::string LogName(std::string_view name);
// The line after a failure that says why: "Fehler: " and the German text of error.
std::string ErrorLine(const std::error_code& error);

// "Ja" / "Nein".
const char* YesNoText(bool flag);
// "A" (32), "R" (1), "H" (2), "S" (4), in this order; other bits not shown.
std::string AttributeLetters(std::uint32_t attributes);

}  // namespace zw
