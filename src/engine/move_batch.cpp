#include "engine/move_batch.h"

#include <string>
#include <utility>

#include "engine/outcome_report.h"
#include "engine/run_context.h"

namespace zw {

void MoveBatch::Add(platform::MovedSource moved, std::size_t j, std::int64_t size) {
  entries_.push_back({std::move(moved), j});
  bytes_ += size;
}

void MoveBatch::CarryOutIfFull() {
  if (entries_.size() >= ctx_.moveBatchFiles || bytes_ >= ctx_.moveBatchBytes) CarryOut();
}

void MoveBatch::CarryOut() {
  if (entries_.empty()) return;
  std::vector<Entry> entries = std::exchange(entries_, {});
  bytes_ = 0;
  if (const std::error_code ec = ctx_.fs.SyncFileSystemOf(ctx_.state.DestRoot)) {
    ReportMovedCopiesNotDurable(ctx_, ec);
    for (const Entry& entry : entries) ReportMovedSourceKept(ctx_, entry.moved.source, entry.j, {});
    return;
  }
  for (const Entry& entry : entries)
    if (const std::error_code ec = ctx_.fs.RemoveMovedSource(entry.moved))
      ReportMovedSourceKept(ctx_, entry.moved.source, entry.j, ec);
}

}  // namespace zw
