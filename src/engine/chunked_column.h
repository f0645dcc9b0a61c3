#pragma once
// One column of a table in blocks of a fixed number of elements. Growing never
// moves what is there, so a table of millions of entries never holds its old and
// its new storage at once, as a doubling vector does while it moves them, and the
// last block is the only one with room to spare.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace zw {

template <typename T>
class ChunkedColumn {
 public:
  static constexpr std::size_t kChunkBits = 12;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
  static constexpr std::size_t kChunkMask = kChunkSize - 1;

  T& operator[](std::size_t i) { return chunks_[i >> kChunkBits][i & kChunkMask]; }
  const T& operator[](std::size_t i) const { return chunks_[i >> kChunkBits][i & kChunkMask]; }

  // Makes room for element i, the first one past the end.
  void GrowTo(std::size_t i) {
    if ((i >> kChunkBits) >= chunks_.size())
      chunks_.push_back(std::make_unique_for_overwrite<T[]>(kChunkSize));
  }

  // A column that is mostly absent: blocks are made on the first write into them,
  // filled with absent.
  T ValueOr(std::size_t i, T absent) const {
    const std::size_t chunk = i >> kChunkBits;
    return chunk < chunks_.size() && chunks_[chunk] ? chunks_[chunk][i & kChunkMask] : absent;
  }
  void Set(std::size_t i, T value, T absent) {
    const std::size_t chunk = i >> kChunkBits;
    if (chunk >= chunks_.size()) chunks_.resize(chunk + 1);
    if (!chunks_[chunk]) {
      chunks_[chunk] = std::make_unique_for_overwrite<T[]>(kChunkSize);
      std::fill_n(chunks_[chunk].get(), kChunkSize, absent);
    }
    chunks_[chunk][i & kChunkMask] = value;
  }

  void Clear() { std::vector<std::unique_ptr<T[]>>().swap(chunks_); }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
};

}  // namespace zw
