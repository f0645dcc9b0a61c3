#include "engine/deletion.h"

#include <optional>
#include <string>

#include "common/platform/file_system.h"
#include "engine/large_deletion.h"
#include "engine/outcome_report.h"
#include "engine/plan.h"
#include "engine/run_context.h"
#include "engine/run_memory.h"
#include "engine/target_folders.h"
#include "engine/transfer.h"
#include "engine/versions.h"

namespace zw {

namespace {

constexpr const char* kDestNotDurable =
    "Löschen übersprungen, weil das Zielverzeichnis nicht auf den Datenträger geschrieben werden "
    "konnte";

// The files the side holds as the run sees them: neither those the negated filter
// left out nor, on the source side, those a moving run's copy pass moved away.
std::size_t FilesHeld(Side side, const PassTables& t) {
  std::size_t held = 0;
  for (std::size_t i = 0; i < t.own.Count(); ++i) {
    const FileTable::Mark mark = t.own.MarkOf(i);
    if (mark == FileTable::Mark::Scan || (side == Side::Source && mark == FileTable::Mark::Move))
      continue;
    if (FirstEntryOfItsFile(t.own, i)) ++held;
  }
  return held;
}

// What the plan deletes, when that is a large deletion.
std::optional<LargeDeletion> LargeDeletionOf(const RunContext& ctx, const DeletionPlan& plan) {
  const std::size_t deleting = plan.FilesDeleted();
  if (deleting < kLargeDeletionFiles) return std::nullopt;  // no need to count the side
  const PassTables t = TablesOf(ctx, plan.side());
  LargeDeletion large{plan.side(), FilesHeld(plan.side(), t), {}};
  if (!IsLargeDeletion(deleting, large.held)) return std::nullopt;
  large.files.reserve(deleting);
  for (std::size_t i = 0; i < t.own.Count(); ++i)
    if (plan.At(i) == DeletionStep::Delete && plan.FirstOfItsFile(i))
      large.files.push_back({t.root + std::string(t.own.RecordedPath(i)), t.own.Size(i)});
  SortByFolder(large.files);
  return large;
}

PassResult Skip(RunContext& ctx, Side side, const std::string& notice) {
  if (ctx.LogOn()) {
    ctx.log.Add(DeletionTitle(side));
    ctx.log.Add(notice);
  }
  ctx.host.SetStatusText(0, notice);
  return {PassEnd::Skipped, notice};
}

// The source deletion pass deletes what the destination holds, the run's copies
// among them: one sync of the destination's file system puts them on disk before the
// first deletion. A failed sync is reported and counted, and the pass deletes nothing.
bool DestinationDurable(RunContext& ctx) {
  const std::error_code ec = ctx.fs.SyncFileSystemOf(ctx.state.DestRoot);
  if (ec) ReportDestinationNotDurable(ctx, kDestNotDurable, ec);
  return !ec;
}

}  // namespace

const char* DeletionTitle(Side side) {
  return side == Side::Source ? "\r\nLöschprotokoll Quellverzeichnis\r\n"
                              : "\r\nLöschprotokoll Zielverzeichnis\r\n";
}

DeletionOutcome CarryOutDeletion(RunContext& ctx, Side side, std::size_t i, bool realRun) {
  const PassTables t = TablesOf(ctx, side);
  DeletionOutcome outcome;
  outcome.side = side;
  outcome.entry = i;
  const bool plain = JoinEntryPath(outcome.path, t.root, t.own.RecordedPath(i));
  if (!realRun) return outcome;  // WouldDelete
  PendingVersion version;
  std::error_code ec = plain ? KeepVersion(ctx, side, outcome.path, true, version)
                             : std::make_error_code(std::errc::invalid_argument);
  if (!ec) ec = ctx.fs.DeleteFile(outcome.path, ReadOnlyFiles(ctx));
  outcome.result = ec ? DeletionResult::Failed : DeletionResult::Deleted;
  outcome.error = ec;
  outcome.version = SettleVersion(ctx, version, !ec, outcome.path);
  return outcome;
}

RowColor DeleteEntry(RunContext& ctx, Side side, std::size_t i, bool realRun) {
  return ReportDeletion(ctx, CarryOutDeletion(ctx, side, i, realRun));
}

PassResult CarryOutDeletionPlan(RunContext& ctx, const DeletionPlan& plan, bool realRun) {
  const Side side = plan.side();
  if (!plan.skipped().empty()) return Skip(ctx, side, plan.skipped());
  // A real run that would delete most of a side asks first: a source or destination
  // emptied by mistake (or encrypted files under new names) should not be mirrored.
  if (realRun && ctx.options.live.confirmLargeDeletions) {
    if (const auto large = LargeDeletionOf(ctx, plan);
        large && !ctx.host.ConfirmLargeDeletion(*large))
      return Skip(ctx, side, LargeDeletionSkipped(*large));
  }

  const PassTables t = TablesOf(ctx, side);
  if (ctx.LogOn()) ctx.log.Add(DeletionTitle(side));
  const std::size_t m = t.own.Count();
  bool durable = side == Side::Dest || !realRun;
  for (std::size_t i = 0; i < m; ++i) {
    if (ctx.state.AbortRequested) {
      ctx.host.ResetStatusPanels();
      ctx.host.SetStatusText(0, side == Side::Source ? "Löschen in der Quelle abgebrochen"
                                                     : "Löschen im Ziel abgebrochen");
      return {PassEnd::Aborted, {}};
    }
    const DeletionStep step = plan.At(i);
    if (step == DeletionStep::Keep) continue;
    if (step == DeletionStep::KeepNeverHeld) {
      DeletionOutcome kept;
      kept.side = side;
      kept.entry = i;
      kept.result = DeletionResult::KeptNeverHeld;
      (void)ReportDeletion(ctx, kept);
      continue;
    }
    if (!durable) {
      if (!DestinationDurable(ctx)) return {PassEnd::Skipped, kDestNotDurable};
      durable = true;
    }
    const RowColor color = DeleteEntry(ctx, side, i, realRun);
    if (color == RowColor::RowDeleted) NoteDeletion(ctx, side, i);
    ReportDeletionRow(ctx, side, i, color);
  }
  return {};
}

PassResult DeletionPass(RunContext& ctx, Side side, bool realRun, bool otherSideFoundFiles) {
  return CarryOutDeletionPlan(ctx, PlanDeletionPass(ctx, side, otherSideFoundFiles), realRun);
}

}  // namespace zw
