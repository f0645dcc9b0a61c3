#pragma once
// Copies of a real copy run written ahead by a few worker threads while the copy
// pass is still at earlier entries, and made visible by the pass itself, each at its
// own entry: everything on disk, in the log and in the counters happens in the order
// and with the results of a run that copies one file after another. A prepared copy
// is only a head start for the copy the entry makes; the entry decides as always.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/platform/file_system.h"

namespace zw {

struct RunContext;

class CopyPipeline {
 public:
  // Whether a pass may copy ahead: a real run that copies (a move changes the source
  // tree under later entries), over a file system that takes concurrent calls, with
  // neither root inside the other (a copy would then change a later entry's source),
  // and at least one worker.
  static bool Applies(const RunContext& ctx, bool realRun);
  // The workers a run uses: RunContext::copyWorkers, or chosen from the processors.
  static unsigned WorkerCount(const RunContext& ctx);

  CopyPipeline(RunContext& ctx, unsigned workers);
  // Drops every copy not taken (nothing of it becomes visible) and joins the workers.
  ~CopyPipeline();
  CopyPipeline(const CopyPipeline&) = delete;
  CopyPipeline& operator=(const CopyPipeline&) = delete;

  // Before the pass handles entry j: drops what was prepared for earlier entries and
  // not taken, and queues the entries ahead that would be copied as things stand.
  void Advance(std::size_t j);
  // The copy of entry j from src to dst: commits what was prepared for exactly these
  // paths, or copies.
  std::error_code Copy(std::size_t j, const std::string& src, const std::string& dst);

 private:
  enum class State : std::uint8_t { Free, Queued, Running, Done };
  struct Slot {
    State state = State::Free;
    bool abandoned = false;  // retired while a worker still prepares it
    std::size_t index = 0;
    std::int64_t size = 0;
    std::string src, dst;
    std::unique_ptr<platform::PreparedCopy> prepared;
  };

  void Work();
  void StartWorkers();
  void StopWorkers();
  // Drops every copy written ahead and stops copying ahead; whether any was held.
  bool DropAll();
  // Frees slot (under mutex_); what it held is handed to drop, to be destroyed
  // outside the lock.
  void Release(Slot& slot, std::unique_ptr<platform::PreparedCopy>& drop);

  RunContext& ctx_;
  std::vector<Slot> slots_;     // entry k uses slot k % slots_.size()
  std::size_t retired_ = 0;     // entries below this are done with
  std::size_t queuedUpTo_ = 0;  // entries below this were considered for queuing
  std::int64_t bytesAhead_ = 0;
  std::deque<std::size_t> queue_;  // entries to prepare, in table order
  std::mutex mutex_;
  std::condition_variable work_, done_;
  bool stop_ = false;
  unsigned idle_ = 0;      // workers waiting for entries
  bool disabled_ = false;  // out of space once: the rest of the pass copies in turn
  std::string src_, dst_;  // path buffers for queuing
  unsigned workerCount_;
  bool started_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zw
