#include "engine/file_table.h"

#include <algorithm>

#include "common/case_fold.h"

namespace zw {

namespace {

constexpr std::size_t kBlockBits = ChunkedColumn<std::uint32_t>::kChunkBits;
constexpr std::size_t kBlockMask = ChunkedColumn<std::uint32_t>::kChunkMask;

}  // namespace

std::string_view FileTable::RecordedPath(std::size_t i) const {
  const std::string& text = text_[i >> kBlockBits];
  const std::size_t begin = offsets_[i];
  const bool lastOfBlock = ((i + 1) & kBlockMask) == 0 || i + 1 == count_;
  const std::size_t end = lastOfBlock ? text.size() : offsets_[i + 1];
  if (begin == end && !longPaths_.empty()) return LongPath(i);
  return {text.data() + begin, end - begin};
}

std::string_view FileTable::LongPath(std::size_t i) const {
  const auto found =
      std::lower_bound(longPaths_.begin(), longPaths_.end(), i,
                       [](const auto& entry, std::size_t index) { return entry.first < index; });
  return found != longPaths_.end() && found->first == i ? std::string_view(found->second)
                                                        : std::string_view();
}

std::string_view FileTable::Path(std::size_t i) const {
  return marks_[i] == Mark::None ? RecordedPath(i) : kMarker;
}

void FileTable::Append(std::string_view path, std::int64_t size, DateTime time,
                       std::uint32_t attributes) {
  const std::size_t index = count_;
  if ((index & kBlockMask) == 0) {
    // A new block's text starts with room for about as much as the last one took.
    const std::size_t previous = text_.empty() ? 0 : text_.back().size();
    text_.emplace_back().reserve(previous + previous / 8);
    offsets_.GrowTo(index);
    sizes_.GrowTo(index);
    times_.GrowTo(index);
    attrs_.GrowTo(index);
    marks_.GrowTo(index);
    hashes_.GrowTo(index);
  }
  std::string& text = text_.back();
  offsets_[index] = static_cast<std::uint32_t>(text.size());
  if (path.size() < kLongPath)
    text.append(path);
  else
    longPaths_.emplace_back(static_cast<std::uint32_t>(index), path);
  sizes_[index] = size;
  times_[index] = time;
  attrs_[index] = attributes;
  marks_[index] = Mark::None;
  const std::uint32_t hash = HashOf(path);
  hashes_[index] = hash;
  count_ = index + 1;
  // A full block gives back the room it did not use.
  if ((count_ & kBlockMask) == 0 && text.capacity() > text.size() + text.size() / 8)
    text.shrink_to_fit();

  if ((chains_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 1024 : slots_.size() * 2);
  const std::size_t slot = SlotOf(hash, path);
  const std::uint32_t head = slots_[slot];
  if (head == kNone) {
    slots_[slot] = static_cast<std::uint32_t>(index);
    ++chains_;
    return;
  }
  // Same compared path as an earlier entry: it goes to the end of the chain, so
  // lookups see the first entry first.
  std::uint32_t last = head;
  for (std::uint32_t e = NextOf(last); e != kNone; e = NextOf(e)) last = e;
  next_.Set(last, static_cast<std::uint32_t>(index), kNone);
  followers_.push_back(static_cast<std::uint32_t>(index));
}

// The slot holding the chain of path, or the empty slot where it would start.
std::size_t FileTable::SlotOf(std::uint32_t hash, std::string_view path) const {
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
  std::int64_t first = -1;
  for (std::uint32_t e = head; e != kNone; e = NextOf(e)) {
    const Mark mark = marks_[e];
    if (mark != Mark::None && !(moveMarksCount && (mark == Mark::Move || mark == Mark::Attribute)))
      continue;
    // Under the case rule an entry spelt as asked goes first: a case-sensitive side
    // may hold the file under both spellings.
    if (match_ == NameMatch::Exact || RecordedPath(e) == path) return e;
    if (first < 0) first = e;
  }
  return first;
}

bool FileTable::HoldsExactly(std::string_view path) const {
  if (slots_.empty()) return false;
  for (std::uint32_t e = slots_[SlotOf(HashOf(path), path)]; e != kNone; e = NextOf(e))
    if (RecordedPath(e) == path) return true;
  return false;
}

bool FileTable::HasNamesake(std::size_t i) const {
  return NextOf(i) != kNone ||
         std::binary_search(followers_.begin(), followers_.end(), static_cast<std::uint32_t>(i));
}

std::int64_t FileTable::EarlierSpellingOf(std::size_t i) const {
  // Only an entry that is not the first of its chain has earlier namesakes.
  if (match_ == NameMatch::Exact ||
      !std::binary_search(followers_.begin(), followers_.end(), static_cast<std::uint32_t>(i)))
    return -1;
  const std::string_view path = RecordedPath(i);
  for (std::uint32_t e = slots_[SlotOf(hashes_[i], path)]; e != kNone && e < i; e = NextOf(e)) {
    const Mark mark = marks_[e];
    if (mark == Mark::None || mark == Mark::Move)
      return RecordedPath(e) != path ? static_cast<std::int64_t>(e) : -1;
  }
  return -1;
}

std::int64_t FileTable::Find(std::string_view path) const { return FindFirst(path, false); }

std::int64_t FileTable::FindScanned(std::string_view path) const { return FindFirst(path, true); }

// The low half of the 64-bit hash: slot numbers take their low bits, and a table
// never has more than 2^32 slots.
std::uint32_t FileTable::HashOf(std::string_view path) const {
  return static_cast<std::uint32_t>(match_ == NameMatch::Exact ? ExactHash(path)
                                                               : SimpleFoldedHash(path));
}

bool FileTable::Same(std::string_view a, std::string_view b) const {
  return match_ == NameMatch::Exact ? a == b : EqualSimpleFold(a, b);
}

void FileTable::Clear(NameMatch match) {
  match_ = match;
  count_ = 0;
  std::vector<std::string>().swap(text_);
  std::vector<std::pair<std::uint32_t, std::string>>().swap(longPaths_);
  offsets_.Clear();
  sizes_.Clear();
  times_.Clear();
  attrs_.Clear();
  marks_.Clear();
  hashes_.Clear();
  next_.Clear();
  std::vector<std::uint32_t>().swap(followers_);
  std::vector<std::uint32_t>().swap(slots_);
  chains_ = 0;
}

}  // namespace zw
