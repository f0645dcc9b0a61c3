#include "engine/outcome_report.h"

#include <string>

#include "engine/result_rows.h"
#include "engine/run_context.h"
#include "engine/selection_rules.h"
#include "engine/transfer.h"

namespace zw {

namespace {

void LogCriteria(RunContext& ctx, const char* side, std::string_view name, bool met) {
  if (!ctx.Verbose()) return;
  std::string line = side;
  line += LogName(name);
  line += met ? " erfüllt die Kriterien für das Kopieren"
              : " erfüllt nicht die Kriterien für das Kopieren";
  ctx.log.Add(line);
}

// The name a source entry's row and criteria line give its counterpart. Fetched
// afresh at each use: an append to the destination table may move the text.
std::string_view CounterpartName(const RunContext& ctx, std::int64_t counterpart) {
  return counterpart >= 0 ? ctx.state.DestFiles.Path(static_cast<std::size_t>(counterpart))
                          : kNichtExistent;
}

void LogVersion(RunContext& ctx, const SettledVersion& version) {
  switch (version.state) {
    case SettledVersion::State::None:
      return;
    case SettledVersion::State::NotKept:
      ctx.Log("Alte Fassung nicht aufbewahrt, daher nicht geändert: " + LogName(version.version));
      ctx.LogError(version.error);
      return;
    case SettledVersion::State::Kept:
      ctx.Log("Alte Fassung aufbewahrt: " + LogName(version.version));
      return;
  }
}

void LogFollowingError(RunContext& ctx, const std::error_code& error) {
  if (!ctx.LogOn()) return;
  ctx.log.Add("Dabei trat ein Fehler auf");
  ctx.LogError(error);
}

// The lines that name a transfer: what a test run would copy, or what a real run
// tried and whether it went. The log is on.
void LogTransferTried(RunContext& ctx, const TransferOutcome& outcome) {
  if (outcome.action == TransferAction::WouldCopy) {
    ctx.log.Add("Kopiert würde " + LogName(outcome.source) + " auf " + LogName(outcome.target));
    return;
  }
  ctx.log.Add((outcome.action == TransferAction::Move ? "Bewegt wird " : "Kopiert wird ") +
              LogName(outcome.source) + " auf " + LogName(outcome.target));
  ctx.log.Add(std::string("Gelungen? ") + YesNoText(outcome.done));
}

void LogCaseTwin(RunContext& ctx, const TransferOutcome& outcome) {
  if (!ctx.LogOn()) return;
  const RunState& state = ctx.state;
  LogTransferTried(ctx, outcome);  // not done
  const auto twin = static_cast<std::size_t>(outcome.caseTwin);
  ctx.log.Add("Name unterscheidet sich nur in der Groß-/Kleinschreibung von " +
              LogName(state.SourceRoot + std::string(state.SourceFiles.RecordedPath(twin))));
}

void LogArchiveReset(RunContext& ctx, const TransferOutcome& outcome) {
  switch (outcome.archive) {
    case ArchiveReset::NotReset:
      return;
    case ArchiveReset::Failed:
      LogFollowingError(ctx, outcome.archiveError);
      return;
    case ArchiveReset::SourceChanged:
    case ArchiveReset::Written:
    case ArchiveReset::KeptInStore:
      break;
  }
  if (!ctx.Verbose()) return;
  // A source changed since its copy keeps the bit: that version was never copied.
  if (outcome.archive == ArchiveReset::SourceChanged)
    ctx.log.Add("Archivattribut bleibt gesetzt bei " + LogName(outcome.source) +
                ": seit dem Kopieren geändert");
  else
    ctx.log.Add("Archivattribut wird zurückgesetzt bei " + LogName(outcome.source) + " auf " +
                AttributeLetters(outcome.resetAttributes));
  ctx.log.Add("Attribute werden gesetzt bei " + LogName(outcome.target) + " auf " +
              AttributeLetters(outcome.targetAttributes));
}

}  // namespace

void ReportSourceDecision(RunContext& ctx, std::size_t j, const SourceEntryPlan& plan) {
  ++ctx.Total;
  const bool sourceMet = plan.decision != CopyDecision::SkipSourceRule;
  LogCriteria(ctx, "Quelle: ", ctx.state.SourceFiles.Path(j), sourceMet);
  if (sourceMet)
    LogCriteria(ctx, "Ziel: ", CounterpartName(ctx, plan.counterpart),
                plan.decision != CopyDecision::SkipDestRule);
}

void ReportSourceRow(RunContext& ctx, std::size_t j, std::int64_t counterpart, RowColor color) {
  if (ctx.options.live.noResultWindow) return;
  // The short format leaves out the entries nothing was done with.
  if (ctx.options.live.rowsOnlyCopied && color == RowColor::RowUntouched) return;
  Eintrag(ctx, ctx.state.SourceFiles.Path(j), CounterpartName(ctx, counterpart), color);
}

void ReportTransferBegun(RunContext& ctx) { ++ctx.Copied; }

RowColor ReportTransfer(RunContext& ctx, const TransferOutcome& outcome) {
  if (outcome.caseTwin >= 0) {
    LogCaseTwin(ctx, outcome);
    ++ctx.Fehler;
    return RowColor::RowFailed;
  }
  if (ctx.LogOn()) LogTransferTried(ctx, outcome);
  if (outcome.action == TransferAction::WouldCopy) return RowColor::RowWouldCopy;
  if (ctx.LogOn()) {
    // A version that could not be kept tells why with its own line.
    if (!outcome.done && !outcome.version.error)
      ctx.LogError(outcome.folderError ? outcome.folderError : outcome.copyError);
  }
  LogVersion(ctx, outcome.version);
  if (outcome.respellingError) LogFollowingError(ctx, outcome.respellingError);
  LogArchiveReset(ctx, outcome);
  // One failure however many of the steps failed.
  const bool failed =
      !outcome.done || outcome.respellingError || outcome.archive == ArchiveReset::Failed;
  if (failed) ++ctx.Fehler;
  return failed ? RowColor::RowFailed : RowColor::RowCopied;
}

RowColor ReportDeletion(RunContext& ctx, const DeletionOutcome& outcome) {
  switch (outcome.result) {
    case DeletionResult::KeptNeverHeld:
      if (ctx.Verbose()) {
        const PassTables t = TablesOf(ctx, outcome.side);
        std::string path;
        (void)JoinEntryPath(path, t.root, t.own.RecordedPath(outcome.entry));
        ctx.log.Add("Nicht gelöscht, da nie im Zielverzeichnis: " + LogName(path));
      }
      return RowColor::RowUntouched;
    case DeletionResult::WouldDelete:
      ++ctx.Deleted;
      if (ctx.LogOn()) ctx.log.Add("Gelöscht würde " + LogName(outcome.path));
      return RowColor::RowWouldDelete;
    case DeletionResult::Deleted:
    case DeletionResult::Failed:
      break;
  }
  ++ctx.Deleted;
  const bool ok = outcome.result == DeletionResult::Deleted;
  if (ctx.LogOn()) {
    ctx.log.Add(ok ? "Gelöscht wurde " + LogName(outcome.path)
                   : "Löschen von " + LogName(outcome.path) + " scheiterte");
    if (!ok && !outcome.version.error) ctx.LogError(outcome.error);
  }
  LogVersion(ctx, outcome.version);
  if (!ok) ++ctx.Fehler;
  return ok ? RowColor::RowDeleted : RowColor::RowFailed;
}

void ReportDeletionRow(RunContext& ctx, Side side, std::size_t i, RowColor color) {
  if (ctx.options.live.noResultWindow) return;
  const std::string_view name = TablesOf(ctx, side).own.Path(i);
  if (side == Side::Source)
    Eintrag(ctx, name, {}, color);
  else
    Eintrag(ctx, {}, name, color);
}

void ReportDestinationNotDurable(RunContext& ctx, std::string_view notice,
                                 const std::error_code& error) {
  ctx.Log(notice);
  ctx.LogError(error);
  ctx.host.SetStatusText(0, std::string(notice));
  ++ctx.Fehler;
}

void ReportMovedCopiesNotDurable(RunContext& ctx, const std::error_code& error) {
  ctx.Log("Die Kopien in " + LogName(ctx.state.DestRoot) +
          " konnten nicht auf den Datenträger geschrieben werden");
  ctx.LogError(error);
}

// The move's own lines stand: its copy is in the destination. The source's removal
// is a deletion of its own that failed.
void ReportMovedSourceKept(RunContext& ctx, std::string_view source, std::size_t j,
                           const std::error_code& removal) {
  ctx.Log("Löschen von " + LogName(source) + " scheiterte");
  ++ctx.Fehler;
  if (!ctx.options.live.noResultWindow)
    Eintrag(ctx, ctx.state.SourceFiles.RecordedPath(j), {}, RowColor::RowFailed);
  if (removal) ctx.LogError(removal);
}

}  // namespace zw
