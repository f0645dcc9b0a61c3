#pragma once
// Copies of a real copy run written ahead by a few worker threads while the copy
// pass is still at earlier entries: the log, the rows and the counters come in the
// order and with the results of a run that copies one file after another, and so
// does the tree at the end, also after an abort. A prepared copy is only a head start
// for the copy the entry makes; the entry decides as always.
// A copy onto a new name (no file of that name, no other entry of the same name in
// the table) is published ahead by its worker, creating missing folders, and the
// archive bit of its source is reset then too when the run resets it; one that its
// entry does not take, after an abort say, is taken back with those folders and its
// source's attributes. Every other copy is made visible by the pass at its own entry.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/platform/copy_preparation.h"
#include "common/platform/file_system.h"

namespace zw {

struct RunContext;

class CopyPipeline {
 public:
  // Whether a pass may copy ahead: a real run that copies (a move changes the source
  // tree under later entries), over a file system that takes concurrent calls and
  // prepares copies, with neither root inside the other (a copy would then change a
  // later entry's source), and at least one worker.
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
  // Whether entry j's copy from src to dst is in place already, published ahead, of
  // the source as it is now; the entry then takes it as its copy. Waits for a
  // preparation under way; one not begun is called off.
  struct Published {
    bool done = false;
    // The source's archive bit was reset with it: tried, and with this result.
    bool archiveResetTried = false;
    std::error_code archiveReset;
  };
  Published TakePublished(std::size_t j, const std::string& src, const std::string& dst);
  // The copy of entry j from src to dst: commits what was prepared for exactly these
  // paths, or copies; a read-only target is handled as ifReadOnly says. copied
  // receives the version of the source copied.
  std::error_code Copy(std::size_t j, const std::string& src, const std::string& dst,
                       platform::IfReadOnly ifReadOnly, platform::CopiedVersion& copied);
  // The pass uses folder (ending in "/") for an entry of its own: the folder and its
  // ancestors are the pass's, never taken back with copies published ahead.
  void ClaimFolder(const std::string& folder);

 private:
  enum class State : std::uint8_t { Free, Queued, Running, Done };
  struct Slot {
    State state = State::Free;
    bool abandoned = false;     // retired while a worker still prepares it
    bool publishAhead = false;  // a new name: the worker may publish it
    bool published = false;     // visible under dst already
    // The source's attributes as scanned, to be written without the archive bit
    // once published, and whether that was tried and how it went.
    bool resetAhead = false, resetTried = false;
    std::uint32_t scannedAttributes = 0;
    std::error_code resetResult;
    std::size_t index = 0;
    std::int64_t size = 0;
    std::string src, dst;
    std::unique_ptr<platform::PreparedCopy> prepared;
  };
  // A copy let go: destroyed, and taken back first if it was published, outside the
  // lock.
  struct Dropped {
    std::unique_ptr<platform::PreparedCopy> copy;
    std::string source, target;
    bool published = false;
    bool restoreAttributes = false;  // the archive reset written ahead is undone
    std::uint32_t attributes = 0;    // the source's attributes as scanned
  };

  void Work();
  // Prepares the entry at the front of the queue (holding lock, released meanwhile):
  // a worker's job, and the pass's while it waits.
  void PrepareNext(std::unique_lock<std::mutex>& lock, platform::PreparationScope* scope);
  void StartWorkers();
  void StopWorkers();
  // Waits (holding lock) until no worker prepares slot any more.
  void WaitUntilDone(std::unique_lock<std::mutex>& lock, const Slot& slot);
  // Whether entry k is queued or being prepared; whether the pass's wait is over.
  bool Busy(std::size_t k) const;
  bool WaitOver() const;
  // Drops every copy written ahead and stops copying ahead; whether any was held.
  bool DropAll();
  // Frees slot (under mutex_); what it held is appended to dropped.
  void Release(Slot& slot, std::vector<Dropped>& dropped);
  // Takes back what was published of dropped and the folders made for it.
  void LetGo(std::vector<Dropped>& dropped);
  // Publishes the prepared copy of slot (a worker, outside the lock), making missing
  // folders; whether it is visible now. A failure other than a missing folder spends
  // the copy (prepared is reset): the entry then copies in turn.
  bool PublishAhead(const Slot& slot, std::unique_ptr<platform::PreparedCopy>& prepared);
  // Creates folder and its missing ancestors for a copy published ahead, remembering
  // which were made; false when the pass has claimed one of them or creation failed.
  bool MakeFoldersAhead(const std::string& folder);
  // Removes the folders made ahead that the pass never claimed, deepest first, where
  // they are empty.
  void RemoveFoldersMadeAhead();

  RunContext& ctx_;
  platform::CopyPreparation& prep_;
  std::vector<Slot> slots_;     // entry k uses slot k % slots_.size()
  std::size_t retired_ = 0;     // entries below this are done with
  std::size_t queuedUpTo_ = 0;  // entries below this were considered for queuing
  std::int64_t bytesAhead_ = 0;
  std::deque<std::size_t> queue_;  // entries to prepare, in table order
  std::mutex mutex_;
  std::condition_variable work_, done_;
  // Whom done_ wakes: the pass waiting for the preparations of entries waitingFor_
  // to waitingUntil_ (see WaitUntilDone), or for all.
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  std::size_t waitingFor_ = kNoEntry, waitingUntil_ = kNoEntry;
  bool waitingForAll_ = false;
  bool stop_ = false;
  unsigned idle_ = 0;      // workers waiting for entries
  bool disabled_ = false;  // out of space once: the rest of the pass copies in turn
  std::string src_, dst_;  // path buffers for queuing
  // Folders made for copies published ahead, in the order made, and folders the pass
  // has claimed (they existed or were made for it): under foldersMutex_.
  std::mutex foldersMutex_;
  std::vector<std::string> foldersMadeAhead_;
  std::unordered_set<std::string> foldersClaimed_;
  unsigned workerCount_;
  bool started_ = false;
  std::unique_ptr<platform::PreparationScope> passScope_;  // the pass's, while it helps
  std::vector<std::thread> workers_;
};

}  // namespace zw
