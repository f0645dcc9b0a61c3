#include "engine/copy_prefetcher.h"

#include <algorithm>
#include <utility>

namespace zw {

namespace {

// How far ahead the workers may be, in entries and in bytes of prepared content:
// enough to hide the latency of small files, little enough that a copy ahead never
// holds much disk space the sequential copy would not hold yet.
constexpr std::size_t kEntriesAhead = 64;
constexpr std::int64_t kBytesAhead = 64 << 20;
// A sleeping worker is woken for this many waiting entries, not for each: a wake-up
// costs the pass a futex call and a scheduler round, which for small files is a good
// part of a copy. An entry reached while still waiting is copied by the pass itself.
constexpr std::size_t kEntriesPerWake = 8;
// The largest copy the pass makes itself while it waits for an earlier one.
constexpr std::int64_t kHelpBytes = 1 << 20;

}  // namespace

CopyPrefetcher::CopyPrefetcher(Work& work, unsigned workers)
    : work_(work), slots_(kEntriesAhead), workerCount_(workers) {}

CopyPrefetcher::~CopyPrefetcher() {
  StopWorkers();
  std::vector<AheadCopy> dropped;
  for (std::size_t k = retired_; k < queuedUpTo_; ++k) {
    Slot& slot = SlotOf(k);
    if (slot.index == k && slot.state != State::Free) Drop(slot, dropped);
  }
  work_.LetGo(dropped);
}

void CopyPrefetcher::StartWorkers() {
  // Started with the first copy ahead, so that a run that copies nothing starts no
  // thread. Should the system refuse a thread, the entries copy without help.
  started_ = true;
  workers_.reserve(workerCount_);
  try {
    while (workers_.size() < workerCount_) workers_.emplace_back([this] { WorkLoop(); });
  } catch (const std::system_error&) {
  }
}

void CopyPrefetcher::StopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void CopyPrefetcher::WorkLoop() {
  const std::unique_ptr<platform::PreparationScope> scope = work_.NewScope();
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    --idle_;
    if (stop_) return;
    MakeNext(lock, scope.get());
  }
}

AheadCopy CopyPrefetcher::Release(Slot& slot) {
  bytesAhead_ -= slot.copy.asked.size;
  slot.state = State::Free;
  slot.abandoned = false;
  AheadCopy held = std::move(slot.copy);
  slot.copy.made = {};
  return held;
}

void CopyPrefetcher::Drop(Slot& slot, std::vector<AheadCopy>& dropped) {
  AheadCopy held = Release(slot);
  if (held.made.prepared) dropped.push_back(std::move(held));
}

void CopyPrefetcher::LetGo(std::vector<AheadCopy>& dropped, bool onWorker) {
  if (dropped.empty()) return;
  if (!onWorker) {
    work_.LetGo(dropped);
    return;
  }
  try {
    work_.LetGo(dropped);
  } catch (...) {
    const std::lock_guard lock(mutex_);
    if (!workerFailure_) workerFailure_ = std::current_exception();
  }
}

void CopyPrefetcher::MakeNext(std::unique_lock<std::mutex>& lock,
                              platform::PreparationScope* scope) {
  const std::size_t k = queue_.front();
  queue_.pop_front();
  Slot& slot = SlotOf(k);
  if (slot.state != State::Queued || slot.index != k) return;  // taken or dropped meanwhile
  slot.state = State::Running;
  lock.unlock();
  // Only this thread touches a copy being made. What it throws belongs to its entry,
  // which meets it in turn, as a copy made in turn would have thrown it.
  try {
    work_.Make(slot.copy, scope);
  } catch (...) {
    slot.copy.made.failure = std::current_exception();
  }
  std::vector<AheadCopy> dropped;
  lock.lock();
  if (slot.abandoned) {
    Drop(slot, dropped);
  } else {
    slot.state = State::Done;
  }
  // Only the pass thread waits, and only for one entry or for all: a wake-up for
  // anything else would cost it a scheduler round for nothing.
  if (waitingForAll_ || (waitingFor_ != kNoEntry && WaitOver())) done_.notify_all();
  if (!dropped.empty()) {
    lock.unlock();
    LetGo(dropped, true);
    lock.lock();
  }
}

void CopyPrefetcher::Advance(std::size_t j, std::size_t count, const Offer& offer) {
  std::vector<AheadCopy> dropped;
  std::size_t queued = 0;
  std::size_t wake = 0;
  {
    const std::lock_guard lock(mutex_);
    if (workerFailure_) std::rethrow_exception(std::exchange(workerFailure_, nullptr));
    for (; retired_ < j; ++retired_) {
      Slot& slot = SlotOf(retired_);
      if (slot.index != retired_ || slot.state == State::Free) continue;
      if (slot.state == State::Running) {
        slot.abandoned = true;  // its maker frees it when done
      } else {
        Drop(slot, dropped);
      }
    }
    queuedUpTo_ = std::max(queuedUpTo_, j);
    const std::size_t end = disabled_ ? 0 : std::min(count, j + slots_.size());
    for (; queuedUpTo_ < end; ++queuedUpTo_) {
      const std::size_t k = queuedUpTo_;
      Slot& slot = SlotOf(k);
      if (slot.state != State::Free) break;  // still held by an abandoned copy
      if (!offer(k, slot.copy)) continue;
      const std::int64_t size = slot.copy.asked.size;
      if (bytesAhead_ > 0 && bytesAhead_ + size > kBytesAhead) break;
      slot.index = k;
      slot.state = State::Queued;
      bytesAhead_ += size;
      queue_.push_back(k);
      ++queued;
    }
    if (queued > 0) wake = std::min<std::size_t>(idle_, queue_.size() / kEntriesPerWake);
  }
  LetGo(dropped, false);
  // Workers not started yet find the queue filled when they begin.
  if (queued > 0 && !started_) StartWorkers();
  for (; wake > 0; --wake) wake_.notify_one();
}

bool CopyPrefetcher::Take(std::size_t j, AheadCopy& copy) {
  std::unique_lock lock(mutex_);
  Slot& slot = SlotOf(j);
  if (slot.index != j || slot.state == State::Free || slot.abandoned) return false;
  // Not begun yet: the entry copies itself, and no worker starts on it any more.
  if (slot.state == State::Queued) {
    (void)Release(slot);  // nothing was made
    return false;
  }
  WaitUntilDone(lock, slot);
  copy = Release(slot);
  return true;
}

bool CopyPrefetcher::Busy(std::size_t k) const {
  const Slot& slot = SlotOf(k);
  return slot.index == k && (slot.state == State::Running || slot.state == State::Queued);
}

bool CopyPrefetcher::WaitOver() const {
  return SlotOf(waitingFor_).state != State::Running && !Busy(waitingUntil_);
}

void CopyPrefetcher::WaitUntilDone(std::unique_lock<std::mutex>& lock, const Slot& slot) {
  // Rather than sleep, the pass makes small copies queued behind the one it waits
  // for: a sleep and its wake-up cost about as much as such a copy, and with few
  // processors a waking pass would take one from a worker anyway. A large copy is
  // left to the workers, so that the pass, and with it the log, never lags long.
  while (slot.state == State::Running && !queue_.empty() &&
         SlotOf(queue_.front()).copy.asked.size <= kHelpBytes) {
    if (!passScope_) passScope_ = work_.NewScope();
    MakeNext(lock, passScope_.get());
  }
  if (slot.state != State::Running) return;
  // Each wake-up costs the pass a scheduler round, and where it waits the workers are
  // behind: it sleeps until the following entries under way are done too (up to
  // kEntriesPerWake), so that it then takes several at once.
  waitingFor_ = waitingUntil_ = slot.index;
  while (waitingUntil_ + 1 < slot.index + kEntriesPerWake && Busy(waitingUntil_ + 1))
    ++waitingUntil_;
  // Queued entries among them need a worker awake.
  if (idle_ > 0 && !queue_.empty()) wake_.notify_all();
  done_.wait(lock, [this] { return WaitOver(); });
  waitingFor_ = kNoEntry;
}

bool CopyPrefetcher::DropAll() {
  std::vector<AheadCopy> dropped;
  bool held = false;
  {
    std::unique_lock lock(mutex_);
    disabled_ = true;
    queue_.clear();
    held = std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& slot) { return slot.state != State::Free; });
    waitingForAll_ = true;
    done_.wait(lock, [this] {
      return std::none_of(slots_.begin(), slots_.end(),
                          [](const Slot& slot) { return slot.state == State::Running; });
    });
    waitingForAll_ = false;
    for (std::size_t k = retired_; k < queuedUpTo_; ++k) {
      Slot& slot = SlotOf(k);
      if (slot.index == k && slot.state != State::Free) Drop(slot, dropped);
    }
  }
  LetGo(dropped, false);
  return held;
}

}  // namespace zw
