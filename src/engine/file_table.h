#pragma once
// A table of files found under one root: relative paths with their size, last-write
// time and attribute bits, appended only, never sorted. An entry can be marked as
// removed from consideration; it keeps its index and reads as the path ".".
// Lookups find the first unmarked entry whose path equals the query, exactly or
// without regard to case as the table's name rule says (an entry spelt exactly as
// the query before others), through a hash index of the compared form of the paths
// (constant time on average).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/date_time.h"
#include "engine/chunked_column.h"

namespace zw {

class FileTable {
 public:
  static constexpr std::string_view kMarker = ".";
  // Who marked an entry: the negated filter of the scan, the copy pass of a moving
  // run, or the attribute options of the scan (a hidden, system or read-only file
  // left out). A move or attribute mark hides the entry from Find but not from
  // FindScanned: the file is there, so it is still a counterpart for deletion.
  enum class Mark : std::uint8_t { None = 0, Scan = 1, Move = 2, Attribute = 3 };
  // How paths are compared: byte for byte (both trees on case-sensitive file
  // systems) or with simple per-character case folding (either one is not).
  enum class NameMatch : std::uint8_t { Exact, IgnoreCase };

  std::size_t Count() const { return count_; }
  // Whether the next append starts a new block of 1000 entries (0, 1000, 2000, ...).
  bool AtGrowthStep() const { return Count() % 1000 == 0; }

  // The entry's path, or "." when it is marked.
  std::string_view Path(std::size_t i) const;
  // The path as recorded, marked or not.
  std::string_view RecordedPath(std::size_t i) const;
  std::int64_t Size(std::size_t i) const { return sizes_[i]; }
  DateTime Time(std::size_t i) const { return times_[i]; }
  std::uint32_t Attributes(std::size_t i) const { return attrs_[i]; }
  bool IsMarked(std::size_t i) const { return marks_[i] != Mark::None; }
  Mark MarkOf(std::size_t i) const { return marks_[i]; }
  // Whether an entry is unmarked: the scan found a file it takes (a missing or empty
  // tree, or one whose every file was left out, has none).
  bool HasUnmarkedEntry() const {
    for (std::size_t i = 0; i < Count(); ++i)
      if (!IsMarked(i)) return true;
    return false;
  }

  void Append(std::string_view path, std::int64_t size, DateTime time, std::uint32_t attributes);
  void SetMark(std::size_t i, Mark mark);
  // Replaces the attributes the scan recorded (when they are read afresh).
  void SetAttributes(std::size_t i, std::uint32_t attributes) { attrs_[i] = attributes; }

  // Index of the unmarked entry whose path equals path under the table's name rule,
  // or -1: the first spelt exactly as path, else the first of any spelling.
  std::int64_t Find(std::string_view path) const;
  // As Find, but entries marked by the copy pass of a moving run still count: the
  // paths of the table as the scan left it.
  std::int64_t FindScanned(std::string_view path) const;
  // Whether an entry, marked or not, is recorded under exactly this spelling.
  bool HoldsExactly(std::string_view path) const;
  // Whether another entry, marked or not, has the same path as entry i under the
  // table's name rule (a second pattern's match, a case twin).
  bool HasNamesake(std::size_t i) const;
  // The first entry before i whose path equals entry i's under the table's name rule,
  // when it is spelt differently (entry i is its case twin), else -1. Entries that the
  // negated filter or the attribute options left out do not count; those the copy
  // pass of a moving run marked do.
  std::int64_t EarlierSpellingOf(std::size_t i) const;

  // Empties the table and sets how its paths are compared from now on.
  void Clear(NameMatch match);
  void Clear() { Clear(match_); }
  NameMatch Matching() const { return match_; }
  // Whether the entries' attributes hold the DOS bits (read-only, hidden, system,
  // archive): a scan leaves them out where the run needs none of them.
  bool HoldsDosBits() const { return holdsDosBits_; }
  void SetHoldsDosBits(bool holds) { holdsDosBits_ = holds; }

 private:
  std::int64_t FindFirst(std::string_view path, bool moveMarksCount) const;
  void Rehash(std::size_t slotCount);
  std::size_t SlotOf(std::uint32_t hash, std::string_view path) const;
  std::uint32_t HashOf(std::string_view path) const;
  bool Same(std::string_view a, std::string_view b) const;
  std::uint32_t NextOf(std::size_t i) const { return next_.ValueOr(i, kNone); }
  std::string_view LongPath(std::size_t i) const;

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // Paths this long are kept apart, so that the text of one block of entries stays
  // far below 4 GiB and its offsets fit 32 bits.
  static constexpr std::size_t kLongPath = 65536;

  std::size_t count_ = 0;
  // Per block of entries, their paths back to back; an entry's path ends where the
  // next entry of its block begins. A long path takes no room here (its entry reads
  // as empty) and is held in longPaths_.
  std::vector<std::string> text_;
  std::vector<std::pair<std::uint32_t, std::string>> longPaths_;  // by entry, ascending
  ChunkedColumn<std::uint32_t> offsets_;  // start of the path in its block's text
  ChunkedColumn<std::int64_t> sizes_;
  ChunkedColumn<DateTime> times_;
  ChunkedColumn<std::uint32_t> attrs_;
  ChunkedColumn<Mark> marks_;
  ChunkedColumn<std::uint32_t> hashes_;  // HashOf each path
  // The next entry with the same compared path, or kNone. Such chains are rare (a
  // second pattern's match, a case twin, the copy pass's own appends), so the column
  // has blocks only where an entry has a successor.
  ChunkedColumn<std::uint32_t> next_;
  // The entries that are not the first of their chain, in order: HasNamesake asks
  // for every entry the copy pass queues, and a hash lookup there costs cache misses.
  std::vector<std::uint32_t> followers_;
  std::vector<std::uint32_t> slots_;  // open addressing: head entry of a chain, or kNone
  std::size_t chains_ = 0;
  NameMatch match_ = NameMatch::IgnoreCase;
  bool holdsDosBits_ = true;
};

}  // namespace zw
