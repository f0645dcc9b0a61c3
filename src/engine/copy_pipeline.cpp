#include "engine/copy_pipeline.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "common/platform/processors.h"
#include "engine/run_context.h"
#include "engine/selection_rules.h"
#include "engine/transfer.h"

namespace zw {

namespace {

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
  return realRun && !ctx.options.moveFiles && ctx.fs.SupportsConcurrentCalls() &&
         ctx.fs.Preparation() != nullptr && !Inside(s.SourceRoot, s.DestRoot) &&
         !Inside(s.DestRoot, s.SourceRoot) && WorkerCount(ctx) > 0;
}

CopyPipeline::CopyPipeline(RunContext& ctx, unsigned workers)
    : ctx_(ctx),
      preparation_(*ctx.fs.Preparation()),
      publisher_(ctx.fs, preparation_),
      prefetcher_(publisher_, workers) {}

CopyPipeline::~CopyPipeline() { LetGoHeld(); }

void CopyPipeline::LetGoHeld() {
  if (!held_) return;
  publisher_.LetGo(std::move(*held_));
  held_.reset();
}

bool CopyPipeline::Offer(std::size_t k, AheadCopy& copy) const {
  const FileTable& table = ctx_.state.SourceFiles;
  // A case twin's entry fails without a copy; a file with several names may become
  // a link to an earlier copy of it.
  if (!WouldTransfer(ctx_, k) || CaseTwinOf(ctx_, k) >= 0 ||
      (table.Attributes(k) & platform::kSeveralLinks))
    return false;
  AheadCopy::Asked& asked = copy.asked;
  // A path that must not reach a file operation is left to the entry itself.
  if (!JoinEntryPath(asked.src, ctx_.state.SourceRoot, table.Path(k)) ||
      !JoinEntryPath(asked.dst, ctx_.state.DestRoot, CopyOntoPath(ctx_, k)))
    return false;
  asked.size = table.Size(k);
  asked.publishAhead = !table.HasNamesake(k);
  // The reset as the entry would make it after its copy, from the attributes of the
  // scan (the entry reads them afresh where the scan left them out).
  asked.scannedAttributes = table.Attributes(k);
  asked.resetAhead =
      asked.publishAhead && ResetsArchiveBit(ctx_, asked.scannedAttributes) && table.HoldsDosBits();
  return true;
}

void CopyPipeline::Advance(std::size_t j) {
  if (held_ && heldIndex_ < j) LetGoHeld();
  prefetcher_.Advance(j, ctx_.state.SourceFiles.Count(),
                      [this](std::size_t k, AheadCopy& copy) { return Offer(k, copy); });
}

bool CopyPipeline::Take(std::size_t j, AheadCopy& copy) {
  if (held_ && heldIndex_ == j) {
    copy = std::move(*held_);
    held_.reset();
    return true;
  }
  return prefetcher_.Take(j, copy);
}

CopyPipeline::Published CopyPipeline::TakePublished(std::size_t j, const std::string& src,
                                                    const std::string& dst) {
  AheadCopy copy;
  if (!Take(j, copy)) return {};
  // Only prepared, for other paths, or what making it threw: kept for the entry's copy.
  if (copy.made.failure || !copy.made.published || copy.asked.src != src || copy.asked.dst != dst) {
    held_ = std::move(copy);
    heldIndex_ = j;
    return {};
  }
  // A source changed since it was copied ahead is copied as it is now: the copy
  // published ahead is taken back, and the entry copies in turn.
  if (!publisher_.StillCurrent(copy)) return {};
  // The entry's own copy and reset now: never taken back.
  return {true, copy.made.resetTried, copy.made.resetResult};
}

std::error_code CopyPipeline::Copy(std::size_t j, const std::string& src, const std::string& dst,
                                   platform::IfReadOnly ifReadOnly,
                                   platform::CopiedVersion& copied) {
  std::unique_ptr<platform::PreparedCopy> prepared;
  if (AheadCopy copy; Take(j, copy)) {
    const std::exception_ptr failure = copy.made.failure;
    if (!failure && !copy.made.published && copy.asked.src == src && copy.asked.dst == dst)
      prepared = std::move(copy.made.prepared);
    publisher_.LetGo(std::move(copy));
    // Thrown where a copy made in turn would have thrown it.
    if (failure) std::rethrow_exception(failure);
  }
  std::error_code ec =
      prepared ? preparation_.CommitWithVersion(std::move(prepared), src, dst, ifReadOnly, copied)
               : ctx_.fs.CopyFileWithVersion(src, dst, ifReadOnly, copied);
  // The space that copies written ahead hold must not fail a copy that a run copying
  // one file after another would make: they are dropped, the pass goes on without
  // copying ahead, and the copy is tried once more (a failed copy leaves no trace).
  if (OutOfSpace(ec) && prefetcher_.DropAll())
    ec = ctx_.fs.CopyFileWithVersion(src, dst, ifReadOnly, copied);
  return ec;
}

void CopyPipeline::ClaimFolder(const std::string& folder) { publisher_.ClaimFolder(folder); }

}  // namespace zw
