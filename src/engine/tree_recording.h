#pragma once
// The files of one walk, recorded on a worker thread while the user-interface thread
// is busy elsewhere, and replayed there later with the same per-file steps, status
// texts and polling points as a walk of its own. A reader may follow the writer
// while the walk is still running.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/file_system.h"
#include "engine/scan.h"

namespace zw {

class TreeRecording {
 public:
  // One record: a folder the walk visits (its path, ending in "/"), or a file of the
  // folder visited last (folders and FIFOs, sockets and devices are not recorded).
  struct Item {
    bool folder = false;
    std::string_view text;  // the folder's path or the file's name; valid until Next
    std::uint32_t attributes = 0;
    std::int64_t size = 0;
    std::timespec mtime{};
  };

  TreeRecording() = default;
  TreeRecording(const TreeRecording&) = delete;
  TreeRecording& operator=(const TreeRecording&) = delete;

  // Writer side (one thread). Records are kept back to back in large chunks, so the
  // recording allocates nothing per entry.
  void BeginFolder(std::string_view path);  // also publishes the previous folder
  void AddFile(const platform::DirEntry& entry);
  void Finish(WalkOutcome outcome, std::exception_ptr failure = nullptr);

  // Asks the writer to stop descending; a stopped recording is never replayed.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Reads the records in order, waiting for the writer where it is not yet there. A
  // consuming reader frees every chunk it has passed (the last replay of a scan).
  class Reader {
   public:
    Reader(TreeRecording& recording, bool consume) : rec_(recording), consume_(consume) {}
    bool Next(Item& item);

   private:
    TreeRecording& rec_;
    bool consume_;
    std::size_t chunk_ = 0, offset_ = 0, limit_ = 0;
    const char* data_ = nullptr;
  };

  // After the reader has seen the last record: how the walk went. Rethrows what
  // stopped the writer, if anything did.
  WalkOutcome Outcome() const;

 private:
  struct Chunk {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t used = 0;  // final once the writer has moved on to the next chunk
  };

  char* Reserve(std::size_t bytes);
  void Publish();

  mutable std::mutex mutex_;
  std::condition_variable published_;
  std::vector<Chunk> chunks_;  // changed by the writer under mutex_
  // What a reader may read: every chunk before publishedChunk_, and publishedOffset_
  // bytes of that one.
  std::size_t publishedChunk_ = 0, publishedOffset_ = 0;
  bool finished_ = false;
  WalkOutcome outcome_ = WalkOutcome::Complete;
  std::exception_ptr failure_;
  std::atomic<bool> cancelled_{false};
  // The writer's own position in the last chunk.
  std::size_t writeOffset_ = 0;
};

}  // namespace zw
