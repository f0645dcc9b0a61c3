#include "engine/move_batch.h"

#include <string>
#include <utility>

#include "engine/result_rows.h"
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
  const std::string& destRoot = ctx_.state.DestRoot;
  if (const std::error_code ec = ctx_.fs.SyncFileSystemOf(destRoot)) {
    ctx_.Log("Die Kopien in " + LogName(destRoot) +
             " konnten nicht auf den Datenträger geschrieben werden");
    ctx_.LogError(ec);
    for (const Entry& entry : entries) ReportKept(entry);
    return;
  }
  for (const Entry& entry : entries) {
    const std::error_code ec = ctx_.fs.RemoveMovedSource(entry.moved);
    if (!ec) continue;
    ReportKept(entry);
    ctx_.LogError(ec);
  }
}

// The move's own lines stand: its copy is in the destination. The source's removal
// is a deletion of its own that failed.
void MoveBatch::ReportKept(const Entry& entry) {
  ctx_.Log("Löschen von " + LogName(entry.moved.source) + " scheiterte");
  ++ctx_.Fehler;
  if (!ctx_.main.Keinergebnisfenster1)
    Eintrag(ctx_, ctx_.state.SourceFiles.RecordedPath(entry.j), {}, RowColor::RowFailed);
}

}  // namespace zw
