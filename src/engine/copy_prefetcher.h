#pragma once
// Copies of later entries made ahead by a few worker threads, within a bounded window,
// and taken by the pass one entry after another in table order. What the workers do
// with a copy (prepare it, publish it) and how an untaken one is let go are the
// Work's; the prefetcher only decides who makes which copy when, and hands each over
// once.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/platform/copy_preparation.h"

namespace zw {

// One entry's copy made ahead: what the pass asked for, and what was made of it.
struct AheadCopy {
  struct Asked {
    std::string src, dst;
    std::int64_t size = 0;
    bool publishAhead = false;            // a new name: may be published before its turn
    bool resetAhead = false;              // the source's archive bit is reset with the publishing
    std::uint32_t scannedAttributes = 0;  // the source's attributes as scanned
  } asked;
  struct Made {
    std::unique_ptr<platform::PreparedCopy> prepared;
    bool published = false;  // visible under dst already
    // The archive reset written ahead: tried, and with this result.
    bool resetTried = false;
    std::error_code resetResult;
    std::exception_ptr failure;  // what making it threw
  } made;
};

class CopyPrefetcher {
 public:
  class Work {
   public:
    virtual ~Work() = default;
    // A scope for one thread's copies, or null.
    virtual std::unique_ptr<platform::PreparationScope> NewScope() = 0;
    // Makes copy (on a worker, or on the pass while it waits; no lock held), writing
    // into copy.made as it goes, so that what it holds is recorded when it throws.
    virtual void Make(AheadCopy& copy, platform::PreparationScope* scope) = 0;
    // Lets go of copies that no entry took, in the order of their entries.
    virtual void LetGo(std::vector<AheadCopy>& copies) = 0;
  };
  // Fills copy.asked for entry k; false when k is not copied ahead.
  using Offer = std::function<bool(std::size_t k, AheadCopy& copy)>;

  CopyPrefetcher(Work& work, unsigned workers);
  // Lets go of every copy not taken and joins the workers.
  ~CopyPrefetcher();
  CopyPrefetcher(const CopyPrefetcher&) = delete;
  CopyPrefetcher& operator=(const CopyPrefetcher&) = delete;

  // Before the pass handles entry j of count: lets go of what earlier entries did not
  // take, and queues the entries ahead that offer a copy. Rethrows what letting go
  // threw on a worker.
  void Advance(std::size_t j, std::size_t count, const Offer& offer);
  // Hands over entry j's copy once made, waiting for one under way; false when none
  // was queued, or none was begun (that one is called off).
  bool Take(std::size_t j, AheadCopy& copy);
  // Lets go of every copy not taken and queues no more; whether any was held.
  bool DropAll();

 private:
  enum class State : std::uint8_t { Free, Queued, Running, Done };
  struct Slot {
    State state = State::Free;
    bool abandoned = false;  // retired while being made: its maker lets it go
    std::size_t index = 0;
    AheadCopy copy;
  };

  Slot& SlotOf(std::size_t k) { return slots_[k % slots_.size()]; }
  const Slot& SlotOf(std::size_t k) const { return slots_[k % slots_.size()]; }
  void StartWorkers();
  void StopWorkers();
  void WorkLoop();
  // Makes the copy at the front of the queue (holding lock, released meanwhile): a
  // worker's job, and the pass's while it waits.
  void MakeNext(std::unique_lock<std::mutex>& lock, platform::PreparationScope* scope);
  // Waits (holding lock) until slot is no longer being made.
  void WaitUntilDone(std::unique_lock<std::mutex>& lock, const Slot& slot);
  // Whether entry k is queued or being made; whether the pass's wait is over.
  bool Busy(std::size_t k) const;
  bool WaitOver() const;
  // Frees slot (under mutex_), handing over what it held; Drop appends that to
  // dropped where a copy was made.
  AheadCopy Release(Slot& slot);
  void Drop(Slot& slot, std::vector<AheadCopy>& dropped);
  // Work::LetGo outside the lock; on a worker, what it throws goes to the pass.
  void LetGo(std::vector<AheadCopy>& dropped, bool onWorker);

  Work& work_;
  std::vector<Slot> slots_;     // entry k uses slot k % slots_.size()
  std::size_t retired_ = 0;     // entries below this are done with
  std::size_t queuedUpTo_ = 0;  // entries below this were offered
  std::int64_t bytesAhead_ = 0;
  std::deque<std::size_t> queue_;  // entries to make, in table order
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  // Whom done_ wakes: the pass waiting for the copies of entries waitingFor_ to
  // waitingUntil_ (see WaitUntilDone), or for all.
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  std::size_t waitingFor_ = kNoEntry, waitingUntil_ = kNoEntry;
  bool waitingForAll_ = false;
  bool stop_ = false;
  unsigned idle_ = 0;                 // workers waiting for entries
  bool disabled_ = false;             // dropped once: the rest of the pass copies in turn
  std::exception_ptr workerFailure_;  // thrown while a worker let go
  unsigned workerCount_;
  bool started_ = false;
  std::unique_ptr<platform::PreparationScope> passScope_;  // the pass's, while it helps
  std::vector<std::thread> workers_;
};

}  // namespace zw
