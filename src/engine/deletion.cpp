#include "engine/deletion.h"

#include <optional>
#include <string>

#include "common/platform/file_system.h"
#include "engine/large_deletion.h"
#include "engine/result_rows.h"
#include "engine/run_context.h"
#include "engine/run_memory.h"
#include "engine/target_folders.h"
#include "engine/transfer.h"

namespace zw {

namespace {

constexpr const char* kIncompleteScan =
    "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten";
constexpr const char* kDestMissingOrEmpty =
    "Löschen übersprungen, weil das Zielverzeichnis fehlt oder leer ist";
constexpr const char* kNeverHeld = "Nicht gelöscht, da nie im Zielverzeichnis: ";
constexpr const char* kSourceEmpty = "Löschen übersprungen, weil das Quellverzeichnis leer ist";
constexpr const char* kDestNotDurable =
    "Löschen übersprungen, weil das Zielverzeichnis nicht auf den Datenträger geschrieben werden "
    "konnte";

// The tables of one pass: the side it deletes on and the side whose scan decides.
struct PassTables {
  FileTable& own;
  const FileTable& other;
  const std::string& root;
  bool otherScanComplete;
};

PassTables TablesOf(RunContext& ctx, Side side) {
  RunState& s = ctx.state;
  if (side == Side::Source) return {s.SourceFiles, s.DestFiles, s.SourceRoot, s.DestScanComplete};
  return {s.DestFiles, s.SourceFiles, s.DestRoot, s.SourceScanComplete};
}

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

bool HasOrphan(Side side, const PassTables& t) {
  for (std::size_t i = 0; i < t.own.Count(); ++i)
    if (IsOrphan(side, t, i)) return true;
  return false;
}

// Under the archive option a clear bit says only that the file was backed up
// somewhere; the pass deletes a source orphan only when its bit is clear and this
// destination once held it, so that its absence is a deletion made there.
bool BackedUpAndHeldHere(RunContext& ctx, const PassTables& t, std::size_t i) {
  return (t.own.Attributes(i) & platform::kArchive) == 0 && DestinationOnceHeld(ctx, i);
}

// As BackedUpAndHeldHere; an orphan that stays gets a line in the detailed log.
bool HeldHereBefore(RunContext& ctx, const PassTables& t, std::size_t i) {
  if (BackedUpAndHeldHere(ctx, t, i)) return true;
  if (ctx.Verbose()) {
    std::string path;
    (void)JoinEntryPath(path, t.root, t.own.RecordedPath(i));
    ctx.log.Add(kNeverHeld + LogName(path));
  }
  return false;
}

// Whether entry i is the first of the entries that name its file: a file a second
// filter pattern matched again, or one the copy pass overwrote, counts once.
bool FirstOfItsFile(const FileTable& table, std::size_t i) {
  return table.FindScanned(table.RecordedPath(i)) == static_cast<std::int64_t>(i);
}

// The files the side holds as the run sees them: neither those the negated filter
// left out nor, on the source side, those a moving run's copy pass moved away.
std::size_t FilesHeld(Side side, const PassTables& t) {
  std::size_t held = 0;
  for (std::size_t i = 0; i < t.own.Count(); ++i) {
    const FileTable::Mark mark = t.own.MarkOf(i);
    if (mark == FileTable::Mark::Scan || (side == Side::Source && mark == FileTable::Mark::Move))
      continue;
    if (FirstOfItsFile(t.own, i)) ++held;
  }
  return held;
}

// Whether the pass deletes entry i (once for a file with several entries).
bool Deletes(RunContext& ctx, Side side, const PassTables& t, std::size_t i) {
  if (!IsOrphan(side, t, i) || !FirstOfItsFile(t.own, i)) return false;
  return side == Side::Dest || !ctx.archivbitset || BackedUpAndHeldHere(ctx, t, i);
}

// What the pass would delete, when that is a large deletion.
std::optional<LargeDeletion> LargeDeletionOf(RunContext& ctx, Side side, const PassTables& t) {
  std::size_t deleting = 0;
  for (std::size_t i = 0; i < t.own.Count(); ++i)
    if (Deletes(ctx, side, t, i)) ++deleting;
  if (deleting < kLargeDeletionFiles) return std::nullopt;  // no need to count the side
  LargeDeletion plan{side, FilesHeld(side, t), {}};
  if (!IsLargeDeletion(deleting, plan.held)) return std::nullopt;
  plan.files.reserve(deleting);
  for (std::size_t i = 0; i < t.own.Count(); ++i)
    if (Deletes(ctx, side, t, i))
      plan.files.push_back({t.root + std::string(t.own.RecordedPath(i)), t.own.Size(i)});
  SortByFolder(plan.files);
  return plan;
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
  if (!ec) return true;
  ctx.Log(kDestNotDurable);
  ctx.LogError(ec);
  ctx.host.SetStatusText(0, kDestNotDurable);
  ++ctx.Fehler;
  return false;
}

}  // namespace

const char* DeletionTitle(Side side) {
  return side == Side::Source ? "\r\nLöschprotokoll Quellverzeichnis\r\n"
                              : "\r\nLöschprotokoll Zielverzeichnis\r\n";
}

RowColor DeleteEntry(RunContext& ctx, Side side, std::size_t i, bool realRun) {
  const PassTables t = TablesOf(ctx, side);
  std::string path;
  const bool plain = JoinEntryPath(path, t.root, t.own.RecordedPath(i));
  ++ctx.Deleted;
  if (!realRun) {
    if (ctx.LogOn()) ctx.log.Add("Gelöscht würde " + LogName(path));
    return RowColor::RowWouldDelete;
  }
  const std::error_code ec = plain ? ctx.fs.DeleteFile(path, ReadOnlyFiles(ctx))
                                   : std::make_error_code(std::errc::invalid_argument);
  const bool ok = !ec;
  if (ctx.LogOn()) {
    ctx.log.Add(ok ? "Gelöscht wurde " + LogName(path)
                   : "Löschen von " + LogName(path) + " scheiterte");
    if (!ok) ctx.LogError(ec);
  }
  if (!ok) ++ctx.Fehler;
  return ok ? RowColor::RowDeleted : RowColor::RowFailed;
}

PassResult DeletionPass(RunContext& ctx, Side side, bool realRun, bool otherSideFoundFiles) {
  RunState& state = ctx.state;
  const PassTables t = TablesOf(ctx, side);
  // A pass deletes on one side what the other side's scan did not show, so it needs
  // that scan to have read every folder; and a side that showed no file at all is
  // most likely not there (an unmounted disk, an empty mount point, a new date
  // folder), so its absence is no reason to delete.
  if (!t.otherScanComplete) return Skip(ctx, side, kIncompleteScan);
  if (!otherSideFoundFiles && HasOrphan(side, t))
    return Skip(ctx, side, side == Side::Source ? kDestMissingOrEmpty : kSourceEmpty);
  // A real run that would delete most of a side asks first: a source or destination
  // emptied by mistake (or encrypted files under new names) should not be mirrored.
  if (realRun && ctx.settings.Bigdelete) {
    if (const auto plan = LargeDeletionOf(ctx, side, t);
        plan && !ctx.host.ConfirmLargeDeletion(*plan))
      return Skip(ctx, side, LargeDeletionSkipped(*plan));
  }

  if (ctx.LogOn()) ctx.log.Add(DeletionTitle(side));
  const std::size_t m = t.own.Count();
  bool durable = side == Side::Dest || !realRun;
  for (std::size_t i = 0; i < m; ++i) {
    if (state.AbortRequested) {
      ctx.host.ResetStatusPanels();
      ctx.host.SetStatusText(0, side == Side::Source ? "Löschen in der Quelle abgebrochen"
                                                     : "Löschen im Ziel abgebrochen");
      return {PassEnd::Aborted, {}};
    }
    if (!IsOrphan(side, t, i)) continue;
    if (side == Side::Source && ctx.archivbitset && !HeldHereBefore(ctx, t, i)) continue;
    if (!durable) {
      if (!DestinationDurable(ctx)) return {PassEnd::Skipped, kDestNotDurable};
      durable = true;
    }
    const RowColor color = DeleteEntry(ctx, side, i, realRun);
    if (color == RowColor::RowDeleted) NoteDeletion(ctx, side, i);
    if (!ctx.main.Keinergebnisfenster1) {
      if (side == Side::Source)
        Eintrag(ctx, t.own.Path(i), {}, color);
      else
        Eintrag(ctx, {}, t.own.Path(i), color);
    }
  }
  return {};
}

}  // namespace zw
