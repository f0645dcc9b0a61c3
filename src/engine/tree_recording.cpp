#include "engine/tree_recording.h"

#include <algorithm>
#include <cstring>

namespace zw {

namespace {

// Big enough that the lock taken per chunk costs nothing, small enough that a
// consuming reader keeps little alive behind the writer.
constexpr std::size_t kChunkBytes = 256 * 1024;

enum Tag : char { kFolder = 'D', kFile = 'F' };

// Folder record: tag, length, path. File record: tag, name length, attributes,
// nanoseconds, seconds, size, name.
constexpr std::size_t kFolderHeader = 1 + 4;
constexpr std::size_t kFileHeader = 1 + 4 + 4 + 4 + 8 + 8;

template <typename T>
char* Put(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

template <typename T>
const char* Get(const char* at, T& value) {
  std::memcpy(&value, at, sizeof value);
  return at + sizeof value;
}

}  // namespace

char* TreeRecording::Reserve(std::size_t bytes) {
  if (chunks_.empty() || writeOffset_ + bytes > chunks_.back().capacity) {
    const std::size_t capacity = std::max(kChunkBytes, bytes);
    Chunk chunk{std::make_unique_for_overwrite<char[]>(capacity), capacity, 0};
    const std::lock_guard lock(mutex_);
    if (!chunks_.empty()) chunks_.back().used = writeOffset_;
    chunks_.push_back(std::move(chunk));
    writeOffset_ = 0;
  }
  char* at = chunks_.back().data.get() + writeOffset_;
  writeOffset_ += bytes;
  return at;
}

void TreeRecording::Publish() {
  {
    const std::lock_guard lock(mutex_);
    if (chunks_.empty()) return;
    publishedChunk_ = chunks_.size() - 1;
    publishedOffset_ = writeOffset_;
  }
  published_.notify_one();
}

void TreeRecording::BeginFolder(std::string_view path) {
  Publish();
  char* at = Reserve(kFolderHeader + path.size());
  at = Put(at, kFolder);
  at = Put(at, static_cast<std::uint32_t>(path.size()));
  std::memcpy(at, path.data(), path.size());
}

void TreeRecording::AddFile(const platform::DirEntry& entry) {
  char* at = Reserve(kFileHeader + entry.name.size());
  at = Put(at, kFile);
  at = Put(at, static_cast<std::uint32_t>(entry.name.size()));
  at = Put(at, entry.attributes);
  at = Put(at, static_cast<std::uint32_t>(entry.mtime.tv_nsec));
  at = Put(at, static_cast<std::int64_t>(entry.mtime.tv_sec));
  at = Put(at, entry.size);
  std::memcpy(at, entry.name.data(), entry.name.size());
}

void TreeRecording::Finish(WalkOutcome outcome, std::exception_ptr failure) {
  {
    const std::lock_guard lock(mutex_);
    if (!chunks_.empty()) {
      chunks_.back().used = writeOffset_;
      publishedChunk_ = chunks_.size() - 1;
      publishedOffset_ = writeOffset_;
    }
    outcome_ = outcome;
    failure_ = std::move(failure);
    finished_ = true;
  }
  published_.notify_one();
}

bool TreeRecording::Reader::Next(Item& item) {
  while (offset_ == limit_) {
    std::unique_lock lock(rec_.mutex_);
    while (true) {
      if (chunk_ < rec_.publishedChunk_ || (rec_.finished_ && chunk_ < rec_.chunks_.size())) {
        // A chunk the writer has left: read it to its end, then go on to the next.
        Chunk& c = rec_.chunks_[chunk_];
        if (offset_ < c.used) {
          data_ = c.data.get();
          limit_ = c.used;
          break;
        }
        if (consume_) c.data.reset();
        ++chunk_;
        offset_ = limit_ = 0;
        continue;
      }
      if (chunk_ == rec_.publishedChunk_ && chunk_ < rec_.chunks_.size() &&
          offset_ < rec_.publishedOffset_) {
        data_ = rec_.chunks_[chunk_].data.get();
        limit_ = rec_.publishedOffset_;
        break;
      }
      if (rec_.finished_) return false;
      rec_.published_.wait(lock);
    }
  }

  const char* at = data_ + offset_;
  char tag = 0;
  std::uint32_t length = 0;
  at = Get(at, tag);
  at = Get(at, length);
  item.folder = tag == kFolder;
  if (!item.folder) {
    std::uint32_t nanoseconds = 0;
    std::int64_t seconds = 0;
    at = Get(at, item.attributes);
    at = Get(at, nanoseconds);
    at = Get(at, seconds);
    at = Get(at, item.size);
    item.mtime.tv_sec = static_cast<std::time_t>(seconds);
    item.mtime.tv_nsec = static_cast<long>(nanoseconds);
  }
  item.text = std::string_view(at, length);
  offset_ = static_cast<std::size_t>(at + length - data_);
  return true;
}

WalkOutcome TreeRecording::Outcome() const {
  const std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  return outcome_;
}

}  // namespace zw
