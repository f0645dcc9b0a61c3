#pragma once
// The run log: an ordered list of German text entries (an entry may itself hold
// line breaks), appended by every run until the user empties it.
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace zw {

class Logfile {
 public:
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }
  void Clear() { entries_.clear(); }
  std::size_t Count() const { return entries_.size(); }
  const std::vector<std::string>& Entries() const { return entries_; }

  // Writes every entry followed by CR LF, UTF-8 without byte-order mark, replacing
  // an existing file.
  std::error_code SaveTo(const std::string& path) const;

 private:
  std::vector<std::string> entries_;
};

// "Ja" / "Nein".
const char* YesNoText(bool flag);
// "A" (32), "R" (1), "H" (2), "S" (4), in this order; other bits not shown.
std::string AttributeLetters(std::uint32_t attributes);

}  // namespace zw
