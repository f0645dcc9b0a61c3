#include "engine/copy_pipeline.h"

#include <algorithm>
#include <cerrno>

#include "engine/run_context.h"
#include "engine/selection_rules.h"
#include "engine/transfer.h"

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

bool OutOfSpace(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device ||
         (ec.category() == std::system_category() && ec.value() == EDQUOT);
}

bool Inside(const std::string& inner, const std::string& outer) {
  return inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

}  // namespace

unsigned CopyPipeline::WorkerCount(const RunContext& ctx) {
  if (ctx.copyWorkers >= 0) return static_cast<unsigned>(ctx.copyWorkers);
  // Measured on ext4 with 100,000 small files: two workers beat one on 2 and on 15
  // processors; with more, the workers contend in the file system and lose again.
  const unsigned processors = std::thread::hardware_concurrency();
  return processors < 2 ? 0u : 2u;
}

bool CopyPipeline::Applies(const RunContext& ctx, bool realRun) {
  const RunState& s = ctx.state;
  return realRun && !ctx.Deleteaftercopy && ctx.fs.SupportsConcurrentCalls() &&
         !Inside(s.SourceRoot, s.DestRoot) && !Inside(s.DestRoot, s.SourceRoot) &&
         WorkerCount(ctx) > 0;
}

CopyPipeline::CopyPipeline(RunContext& ctx, unsigned workers)
    : ctx_(ctx), slots_(kEntriesAhead), workerCount_(workers) {}

void CopyPipeline::StartWorkers() {
  // Started with the first copy ahead, so that a run that copies nothing starts no
  // thread. Should the system refuse a thread, the entries copy without help.
  started_ = true;
  workers_.reserve(workerCount_);
  try {
    while (workers_.size() < workerCount_) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
  }
}

// The prepared copies still held are dropped with the slots.
CopyPipeline::~CopyPipeline() { StopWorkers(); }

void CopyPipeline::StopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void CopyPipeline::Release(Slot& slot, std::unique_ptr<platform::PreparedCopy>& drop) {
  drop = std::move(slot.prepared);
  bytesAhead_ -= slot.size;
  slot.state = State::Free;
  slot.abandoned = false;
}

void CopyPipeline::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    --idle_;
    if (stop_) return;
    const std::size_t k = queue_.front();
    queue_.pop_front();
    Slot& slot = slots_[k % slots_.size()];
    if (slot.state != State::Queued || slot.index != k) continue;  // taken or dropped meanwhile
    slot.state = State::Running;
    lock.unlock();
    platform::PrepareResult result = ctx_.fs.PrepareCopy(slot.src, slot.dst);
    std::unique_ptr<platform::PreparedCopy> drop = std::move(result.prepared);
    lock.lock();
    if (slot.abandoned) {
      std::unique_ptr<platform::PreparedCopy> none;
      Release(slot, none);
    } else {
      // A failed preparation leaves nothing: the entry then copies as usual.
      if (!result.error) slot.prepared = std::move(drop);
      slot.state = State::Done;
    }
    done_.notify_all();
    if (drop) {
      lock.unlock();
      drop.reset();
      lock.lock();
    }
  }
}

void CopyPipeline::Advance(std::size_t j) {
  const FileTable& table = ctx_.state.SourceFiles;
  std::vector<std::unique_ptr<platform::PreparedCopy>> dropped;
  std::size_t queued = 0;
  std::size_t wake = 0;
  {
    const std::lock_guard lock(mutex_);
    for (; retired_ < j; ++retired_) {
      Slot& slot = slots_[retired_ % slots_.size()];
      if (slot.index != retired_ || slot.state == State::Free) continue;
      if (slot.state == State::Running) {
        slot.abandoned = true;  // the worker frees it when done
      } else {
        dropped.emplace_back();
        Release(slot, dropped.back());
      }
    }
    queuedUpTo_ = std::max(queuedUpTo_, j);
    const std::size_t end = disabled_ ? 0 : std::min(table.Count(), j + slots_.size());
    for (; queuedUpTo_ < end; ++queuedUpTo_) {
      const std::size_t k = queuedUpTo_;
      Slot& slot = slots_[k % slots_.size()];
      if (slot.state != State::Free) break;  // still held by an abandoned preparation
      if (!WouldTransfer(ctx_, k)) continue;
      if (bytesAhead_ > 0 && bytesAhead_ + table.Size(k) > kBytesAhead) break;
      // A path that must not reach a file operation is left to the entry itself.
      if (!JoinEntryPath(src_, ctx_.state.SourceRoot, table.Path(k)) ||
          !JoinEntryPath(dst_, ctx_.state.DestRoot, table.Path(k)))
        continue;
      slot.index = k;
      slot.size = table.Size(k);
      slot.src = src_;
      slot.dst = dst_;
      slot.state = State::Queued;
      bytesAhead_ += slot.size;
      queue_.push_back(k);
      ++queued;
    }
    if (queued > 0) wake = std::min<std::size_t>(idle_, queue_.size() / kEntriesPerWake);
  }
  // Workers not started yet find the queue filled when they begin.
  if (queued > 0 && !started_) StartWorkers();
  for (; wake > 0; --wake) work_.notify_one();
}

std::error_code CopyPipeline::Copy(std::size_t j, const std::string& src, const std::string& dst) {
  std::unique_ptr<platform::PreparedCopy> prepared, drop;
  {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[j % slots_.size()];
    if (slot.index == j && slot.state != State::Free && !slot.abandoned) {
      done_.wait(lock, [&] { return slot.state != State::Running; });
      if (slot.state == State::Done && slot.src == src && slot.dst == dst)
        prepared = std::move(slot.prepared);
      Release(slot, drop);
    }
  }
  drop.reset();
  std::error_code ec =
      prepared ? ctx_.fs.CommitCopy(std::move(prepared), src, dst) : ctx_.fs.CopyFile(src, dst);
  // The space that copies written ahead hold must not fail a copy that a run copying
  // one file after another would make: they are dropped, the pass goes on without
  // copying ahead, and the copy is tried once more (a failed copy leaves no trace).
  if (OutOfSpace(ec) && DropAll()) ec = ctx_.fs.CopyFile(src, dst);
  return ec;
}

bool CopyPipeline::DropAll() {
  std::vector<std::unique_ptr<platform::PreparedCopy>> dropped;
  bool held = false;
  {
    std::unique_lock lock(mutex_);
    disabled_ = true;
    queue_.clear();
    held = std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& slot) { return slot.state != State::Free; });
    done_.wait(lock, [this] {
      return std::none_of(slots_.begin(), slots_.end(),
                          [](const Slot& slot) { return slot.state == State::Running; });
    });
    for (Slot& slot : slots_) {
      if (slot.state == State::Free) continue;
      dropped.emplace_back();
      Release(slot, dropped.back());
    }
  }
  return held;
}

}  // namespace zw
