#include "engine/copy_pipeline.h"

#include <algorithm>
#include <cerrno>

#include "common/platform/processors.h"
#include "common/strings.h"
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
// The largest copy the pass prepares itself while it waits for an earlier one.
constexpr std::int64_t kHelpBytes = 1 << 20;

// Compared as conditions: the file routines report errno in the generic category.
bool OutOfSpace(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device ||
         ec == std::error_condition(EDQUOT, std::generic_category());
}

bool Inside(const std::string& inner, const std::string& outer) {
  return inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

}  // namespace

unsigned CopyPipeline::WorkerCount(const RunContext& ctx) {
  if (ctx.copyWorkers >= 0) return static_cast<unsigned>(ctx.copyWorkers);
  // Measured on ext4 with 100,000 small files, since the workers publish new files
  // themselves: one per processor pays up to eight (15 processors: 2 workers 4.7 s,
  // 4: 2.8 s, 6: 2.1 s, 8: 1.9 s, 10 to 16: no better); on two processors, with
  // the pass preparing copies while it waits, one to three workers came out alike.
  const unsigned processors = platform::UsableProcessors();
  return processors < 2 ? 0u : std::min(processors, 8u);
}

bool CopyPipeline::Applies(const RunContext& ctx, bool realRun) {
  const RunState& s = ctx.state;
  return realRun && !ctx.Deleteaftercopy && ctx.fs.SupportsConcurrentCalls() &&
         ctx.fs.Preparation() != nullptr && !Inside(s.SourceRoot, s.DestRoot) &&
         !Inside(s.DestRoot, s.SourceRoot) && WorkerCount(ctx) > 0;
}

CopyPipeline::CopyPipeline(RunContext& ctx, unsigned workers)
    : ctx_(ctx), prep_(*ctx.fs.Preparation()), slots_(kEntriesAhead), workerCount_(workers) {}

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

// Whatever is still held was not taken by its entry: dropped, and taken back where
// it was published.
CopyPipeline::~CopyPipeline() {
  StopWorkers();
  std::vector<Dropped> dropped;
  for (Slot& slot : slots_)
    if (slot.state != State::Free) Release(slot, dropped);
  LetGo(dropped);
}

void CopyPipeline::StopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void CopyPipeline::Release(Slot& slot, std::vector<Dropped>& dropped) {
  if (slot.prepared)
    dropped.push_back({std::move(slot.prepared), slot.src, slot.dst, slot.published,
                       slot.published && slot.resetTried && !slot.resetResult,
                       slot.scannedAttributes});
  bytesAhead_ -= slot.size;
  slot.state = State::Free;
  slot.abandoned = false;
  slot.published = false;
  slot.resetAhead = slot.resetTried = false;
}

void CopyPipeline::LetGo(std::vector<Dropped>& dropped) {
  bool withdrawn = false;
  // Latest first, so that a folder emptied by the last copies in it can go.
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
    if (it->published) {
      (void)prep_.Withdraw(*it->copy, it->target);
      withdrawn = true;
    }
    if (it->restoreAttributes) (void)ctx_.fs.WriteAttributes(it->source, it->attributes);
    it->copy.reset();
  }
  dropped.clear();
  if (withdrawn) RemoveFoldersMadeAhead();
}

namespace {

// folder ("/" at the end) without its last component, or empty at the top.
std::string ParentFolder(const std::string& folder) {
  const std::size_t slash = folder.rfind('/', folder.size() >= 2 ? folder.size() - 2 : 0);
  return slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

bool CopyPipeline::MakeFoldersAhead(const std::string& folder) {
  const std::lock_guard lock(foldersMutex_);
  std::vector<std::string> missing;  // deepest first
  for (std::string probe = folder; !probe.empty(); probe = ParentFolder(probe)) {
    if (ctx_.fs.FolderExists(probe)) break;
    // The pass makes this one at its own entry; the copy waits for it there.
    if (foldersClaimed_.count(probe) != 0) return false;
    missing.push_back(probe);
  }
  if (missing.empty()) return true;
  const std::error_code ec = ctx_.fs.CreateFolders(folder);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (ctx_.fs.FolderExists(*it)) foldersMadeAhead_.push_back(std::move(*it));
  return !ec;
}

void CopyPipeline::RemoveFoldersMadeAhead() {
  const std::lock_guard lock(foldersMutex_);
  // Deepest first; one with something in it stays, and stays remembered, since a
  // copy published into it may still be taken back.
  std::vector<std::string> kept;
  for (auto it = foldersMadeAhead_.rbegin(); it != foldersMadeAhead_.rend(); ++it)
    if (ctx_.fs.RemoveFolder(*it) && ctx_.fs.FolderExists(*it)) kept.push_back(std::move(*it));
  foldersMadeAhead_.assign(std::make_move_iterator(kept.rbegin()),
                           std::make_move_iterator(kept.rend()));
}

void CopyPipeline::ClaimFolder(const std::string& folder) {
  const std::lock_guard lock(foldersMutex_);
  for (std::string f = folder; !f.empty() && foldersClaimed_.insert(f).second;
       f = ParentFolder(f)) {
    const auto made = std::find(foldersMadeAhead_.begin(), foldersMadeAhead_.end(), f);
    if (made != foldersMadeAhead_.end()) foldersMadeAhead_.erase(made);
  }
}

bool CopyPipeline::PublishAhead(const Slot& slot,
                                std::unique_ptr<platform::PreparedCopy>& prepared) {
  bool published = false;
  std::error_code ec = prep_.Publish(*prepared, slot.src, slot.dst, published);
  if (ec == std::errc::no_such_file_or_directory) {
    if (!MakeFoldersAhead(FolderOf(slot.dst))) return false;
    ec = prep_.Publish(*prepared, slot.src, slot.dst, published);
    if (ec == std::errc::no_such_file_or_directory) return false;
  }
  if (ec) prepared.reset();
  return published;
}

void CopyPipeline::Work() {
  const std::unique_ptr<platform::PreparationScope> scope = prep_.NewScope();
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    --idle_;
    if (stop_) return;
    PrepareNext(lock, scope.get());
  }
}

void CopyPipeline::PrepareNext(std::unique_lock<std::mutex>& lock,
                               platform::PreparationScope* scope) {
  const std::size_t k = queue_.front();
  queue_.pop_front();
  Slot& slot = slots_[k % slots_.size()];
  if (slot.state != State::Queued || slot.index != k) return;  // taken or dropped meanwhile
  slot.state = State::Running;
  lock.unlock();
  platform::PrepareResult result = prep_.Prepare(slot.src, slot.dst, scope);
  // A failed preparation leaves nothing: the entry then copies as usual.
  if (result.error) result.prepared.reset();
  // Published even if the entry was retired meanwhile: it is then taken back below.
  const bool published =
      result.prepared && slot.publishAhead && PublishAhead(slot, result.prepared);
  std::error_code reset;
  if (published && slot.resetAhead)
    reset = prep_.WriteSourceAttributes(*result.prepared, slot.src,
                                        WithArchiveReset(slot.scannedAttributes));
  std::vector<Dropped> dropped;
  lock.lock();
  slot.prepared = std::move(result.prepared);
  slot.published = published;
  slot.resetTried = published && slot.resetAhead;
  slot.resetResult = reset;
  if (slot.abandoned) {
    Release(slot, dropped);
  } else {
    slot.state = State::Done;
  }
  // Only the pass thread waits, and only for one entry or for all: a wake-up for
  // anything else would cost it a scheduler round for nothing.
  if (waitingForAll_ || (waitingFor_ != kNoEntry && WaitOver())) done_.notify_all();
  if (!dropped.empty()) {
    lock.unlock();
    LetGo(dropped);
    lock.lock();
  }
}

void CopyPipeline::Advance(std::size_t j) {
  const FileTable& table = ctx_.state.SourceFiles;
  std::vector<Dropped> dropped;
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
        Release(slot, dropped);
      }
    }
    queuedUpTo_ = std::max(queuedUpTo_, j);
    const std::size_t end = disabled_ ? 0 : std::min(table.Count(), j + slots_.size());
    for (; queuedUpTo_ < end; ++queuedUpTo_) {
      const std::size_t k = queuedUpTo_;
      Slot& slot = slots_[k % slots_.size()];
      if (slot.state != State::Free) break;  // still held by an abandoned preparation
      // A case twin's entry fails without a copy; a file with several names may
      // become a link to an earlier copy of it.
      if (!WouldTransfer(ctx_, k) || CaseTwinOf(ctx_, k) >= 0 ||
          (table.Attributes(k) & platform::kSeveralLinks))
        continue;
      if (bytesAhead_ > 0 && bytesAhead_ + table.Size(k) > kBytesAhead) break;
      // A path that must not reach a file operation is left to the entry itself.
      if (!JoinEntryPath(src_, ctx_.state.SourceRoot, table.Path(k)) ||
          !JoinEntryPath(dst_, ctx_.state.DestRoot, CopyOntoPath(ctx_, k)))
        continue;
      slot.index = k;
      slot.publishAhead = !table.HasNamesake(k);
      // The reset as the entry would make it after its copy, from the attributes of
      // the scan (the entry reads them afresh where the scan left them out).
      slot.scannedAttributes = table.Attributes(k);
      slot.resetAhead = slot.publishAhead && ResetsArchiveBit(ctx_, slot.scannedAttributes) &&
                        ctx_.sourceDosBits == platform::DosBits::Read;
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
  LetGo(dropped);
  // Workers not started yet find the queue filled when they begin.
  if (queued > 0 && !started_) StartWorkers();
  for (; wake > 0; --wake) work_.notify_one();
}

CopyPipeline::Published CopyPipeline::TakePublished(std::size_t j, const std::string& src,
                                                    const std::string& dst) {
  std::vector<Dropped> taken;
  Published result;
  {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[j % slots_.size()];
    if (slot.index != j || slot.state == State::Free || slot.abandoned) return result;
    // Not begun yet: the entry copies itself, and no worker starts on it any more.
    if (slot.state == State::Queued) {
      Release(slot, taken);
      return result;
    }
    WaitUntilDone(lock, slot);
    if (!slot.published || slot.src != src || slot.dst != dst) return result;
    result = {true, slot.resetTried, slot.resetResult};
    Release(slot, taken);
  }
  // A source changed since it was copied ahead is copied as it is now: the copy
  // published ahead is taken back, and the entry copies in turn.
  if (!prep_.IsCurrent(*taken.front().copy)) {
    LetGo(taken);
    return {};
  }
  taken.front().copy.reset();  // the entry's own copy and reset now: never taken back
  return result;
}

std::error_code CopyPipeline::Copy(std::size_t j, const std::string& src, const std::string& dst,
                                   platform::IfReadOnly ifReadOnly,
                                   platform::CopiedVersion& copied) {
  std::unique_ptr<platform::PreparedCopy> prepared;
  std::vector<Dropped> dropped;
  {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[j % slots_.size()];
    if (slot.index == j && slot.state != State::Free && !slot.abandoned) {
      WaitUntilDone(lock, slot);
      if (slot.state == State::Done && !slot.published && slot.src == src && slot.dst == dst)
        prepared = std::move(slot.prepared);
      Release(slot, dropped);
    }
  }
  LetGo(dropped);
  std::error_code ec =
      prepared ? prep_.CommitWithVersion(std::move(prepared), src, dst, ifReadOnly, copied)
               : ctx_.fs.CopyFileWithVersion(src, dst, ifReadOnly, copied);
  // The space that copies written ahead hold must not fail a copy that a run copying
  // one file after another would make: they are dropped, the pass goes on without
  // copying ahead, and the copy is tried once more (a failed copy leaves no trace).
  if (OutOfSpace(ec) && DropAll()) ec = ctx_.fs.CopyFileWithVersion(src, dst, ifReadOnly, copied);
  return ec;
}

bool CopyPipeline::Busy(std::size_t k) const {
  const Slot& slot = slots_[k % slots_.size()];
  return slot.index == k && (slot.state == State::Running || slot.state == State::Queued);
}

bool CopyPipeline::WaitOver() const {
  return slots_[waitingFor_ % slots_.size()].state != State::Running && !Busy(waitingUntil_);
}

void CopyPipeline::WaitUntilDone(std::unique_lock<std::mutex>& lock, const Slot& slot) {
  // Rather than sleep, the pass prepares small copies queued behind the one it waits
  // for: a sleep and its wake-up cost about as much as such a copy, and with few
  // processors a waking pass would take one from a worker anyway. A large copy is
  // left to the workers, so that the pass, and with it the log, never lags long.
  while (slot.state == State::Running && !queue_.empty() &&
         slots_[queue_.front() % slots_.size()].size <= kHelpBytes) {
    if (!passScope_) passScope_ = prep_.NewScope();
    PrepareNext(lock, passScope_.get());
  }
  if (slot.state != State::Running) return;
  // Each wake-up costs the pass a scheduler round, and where it waits the workers are
  // behind: it sleeps until the following entries under way are done too (up to
  // kEntriesPerWake), so that it then takes several at once.
  waitingFor_ = waitingUntil_ = slot.index;
  while (waitingUntil_ + 1 < slot.index + kEntriesPerWake && Busy(waitingUntil_ + 1))
    ++waitingUntil_;
  // Queued entries among them need a worker awake.
  if (idle_ > 0 && !queue_.empty()) work_.notify_all();
  done_.wait(lock, [this] { return WaitOver(); });
  waitingFor_ = kNoEntry;
}

bool CopyPipeline::DropAll() {
  std::vector<Dropped> dropped;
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
    for (Slot& slot : slots_)
      if (slot.state != State::Free) Release(slot, dropped);
  }
  LetGo(dropped);
  return held;
}

}  // namespace zw
