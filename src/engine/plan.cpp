#include "engine/plan.h"

#include <utility>

#include "common/platform/file_system.h"
#include "engine/file_table.h"
#include "engine/run_context.h"
#include "engine/run_memory.h"

namespace zw {

namespace {

// Whether entry i of side has no counterpart on the other side. The destination
// table includes the entries the copy pass appended; the source table is taken as
// the scan left it: the move marks of the copy pass and the marks of files the
// attribute options left out do not make a file an orphan, the marks of a negated
// filter do.
bool IsOrphan(Side side, const PassTables& t, std::size_t i) {
  if (t.own.IsMarked(i)) return false;
  return side == Side::Source ? t.other.Find(t.own.Path(i)) < 0
                              : t.other.FindScanned(t.own.Path(i)) < 0;
}

// Under the archive option a clear bit says only that the file was backed up
// somewhere; the pass deletes a source orphan only when its bit is clear and this
// destination once held it, so that its absence is a deletion made there.
bool BackedUpAndHeldHere(const RunContext& ctx, const PassTables& t, std::size_t i) {
  return (t.own.Attributes(i) & platform::kArchive) == 0 && DestinationOnceHeld(ctx, i);
}

constexpr const char* kIncompleteScan =
    "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten";
constexpr const char* kDestMissingOrEmpty =
    "Löschen übersprungen, weil das Zielverzeichnis fehlt oder leer ist";
constexpr const char* kSourceEmpty = "Löschen übersprungen, weil das Quellverzeichnis leer ist";

}  // namespace

void DeletionPlan::Set(std::size_t i, DeletionStep step, bool firstOfItsFile) {
  column_.Set(i, static_cast<std::uint8_t>(std::uint8_t(step) | (firstOfItsFile ? 0 : kRepeat)), 0);
  if (step != DeletionStep::Delete) return;
  ++deletions_;
  if (firstOfItsFile) ++files_;
}

void DeletionPlan::Skip(std::string notice) {
  skipped_ = std::move(notice);
  column_.Clear();
  deletions_ = files_ = 0;
}

PassTables TablesOf(const RunContext& ctx, Side side) {
  const RunState& s = ctx.state;
  if (side == Side::Source) return {s.SourceFiles, s.DestFiles, s.SourceRoot, s.DestScanComplete};
  return {s.DestFiles, s.SourceFiles, s.DestRoot, s.SourceScanComplete};
}

bool FirstEntryOfItsFile(const FileTable& table, std::size_t i) {
  return table.FindScanned(table.RecordedPath(i)) == static_cast<std::int64_t>(i);
}

DeletionPlan PlanDeletionPass(const RunContext& ctx, Side side, bool otherSideFoundFiles) {
  DeletionPlan plan(side);
  const PassTables t = TablesOf(ctx, side);
  // A pass deletes on one side what the other side's scan did not show, so it needs
  // that scan to have read every folder; and a side that showed no file at all is
  // most likely not there (an unmounted disk, an empty mount point, a new date
  // folder), so its absence is no reason to delete.
  if (!t.otherScanComplete) {
    plan.Skip(kIncompleteScan);
    return plan;
  }
  const bool underArchiveOption = side == Side::Source && ctx.options.onlyArchiveBitSet;
  bool orphans = false;
  for (std::size_t i = 0; i < t.own.Count(); ++i) {
    if (!IsOrphan(side, t, i)) continue;
    orphans = true;
    const bool kept = underArchiveOption && !BackedUpAndHeldHere(ctx, t, i);
    plan.Set(i, kept ? DeletionStep::KeepNeverHeld : DeletionStep::Delete,
             FirstEntryOfItsFile(t.own, i));
  }
  if (!otherSideFoundFiles && orphans)
    plan.Skip(side == Side::Source ? kDestMissingOrEmpty : kSourceEmpty);
  return plan;
}

}  // namespace zw
