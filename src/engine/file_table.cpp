#include "engine/file_table.h"

#include "common/case_fold.h"

namespace zw {

std::string_view FileTable::RecordedPath(std::size_t i) const {
  const std::size_t begin = offsets_[i];
  const std::size_t end = i + 1 < offsets_.size() ? offsets_[i + 1] : text_.size();
  return {text_.data() + begin, end - begin};
}

std::string_view FileTable::Path(std::size_t i) const {
  return marks_[i] == Mark::None ? RecordedPath(i) : kMarker;
}

void FileTable::Append(std::string_view path, std::int64_t size, DateTime time,
                       std::uint32_t attributes) {
  const auto index = static_cast<std::uint32_t>(Count());
  offsets_.push_back(text_.size());
  text_.insert(text_.end(), path.begin(), path.end());
  sizes_.push_back(size);
  times_.push_back(time);
  attrs_.push_back(attributes);
  marks_.push_back(Mark::None);
  const std::uint64_t hash = HashOf(path);
  hashes_.push_back(hash);
  next_.push_back(kNone);
  tail_.push_back(index);

  if ((chains_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 1024 : slots_.size() * 2);
  const std::size_t slot = SlotOf(hash, path);
  const std::uint32_t head = slots_[slot];
  if (head == kNone) {
    slots_[slot] = index;
    ++chains_;
  } else {
    // Same folded path as an earlier entry: keep insertion order so lookups see the
    // first entry first.
    next_[tail_[head]] = index;
    tail_[head] = index;
  }
}

// The slot holding the chain of path, or the empty slot where it would start.
std::size_t FileTable::SlotOf(std::uint64_t hash, std::string_view path) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t head = slots_[slot];
    if (head == kNone) return slot;
    if (hashes_[head] == hash && Same(RecordedPath(head), path)) return slot;
  }
}

void FileTable::Rehash(std::size_t slotCount) {
  std::vector<std::uint32_t> old(slotCount, kNone);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint32_t head : old) {
    if (head == kNone) continue;
    std::size_t slot = hashes_[head] & mask;
    while (slots_[slot] != kNone) slot = (slot + 1) & mask;
    slots_[slot] = head;
  }
}

void FileTable::SetMark(std::size_t i, Mark mark) { marks_[i] = mark; }

std::int64_t FileTable::FindFirst(std::string_view path, bool moveMarksCount) const {
  if (slots_.empty()) return -1;
  const std::uint32_t head = slots_[SlotOf(HashOf(path), path)];
  for (std::uint32_t e = head; e != kNone; e = next_[e]) {
    const Mark mark = marks_[e];
    if (mark == Mark::None || (moveMarksCount && (mark == Mark::Move || mark == Mark::Attribute)))
      return e;
  }
  return -1;
}

bool FileTable::HasNamesake(std::size_t i) const {
  if (next_[i] != kNone) return true;
  return slots_[SlotOf(hashes_[i], RecordedPath(i))] != i;
}

std::int64_t FileTable::Find(std::string_view path) const { return FindFirst(path, false); }

std::int64_t FileTable::FindScanned(std::string_view path) const { return FindFirst(path, true); }

std::uint64_t FileTable::HashOf(std::string_view path) const {
  return match_ == NameMatch::Exact ? ExactHash(path) : SimpleFoldedHash(path);
}

bool FileTable::Same(std::string_view a, std::string_view b) const {
  return match_ == NameMatch::Exact ? a == b : EqualSimpleFold(a, b);
}

void FileTable::Clear(NameMatch match) {
  match_ = match;
  text_.clear();
  offsets_.clear();
  sizes_.clear();
  times_.clear();
  attrs_.clear();
  marks_.clear();
  hashes_.clear();
  next_.clear();
  tail_.clear();
  slots_.clear();
  chains_ = 0;
}

}  // namespace zw
