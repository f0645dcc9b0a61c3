#include "engine/run_driver.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/strings.h"
#include "engine/copy_pass.h"
#include "engine/copy_pipeline.h"
#include "engine/deletion.h"
#include "engine/file_table.h"
#include "engine/folder_attributes.h"
#include "engine/kept_times.h"
#include "engine/move_batch.h"
#include "engine/plan.h"
#include "engine/result_rows.h"
#include "engine/run_memory.h"
#include "engine/scan.h"
#include "engine/selection_rules.h"
#include "engine/table_dump.h"
#include "engine/transfer.h"
#include "engine/versions.h"

namespace zw {

namespace {

// Blanks and control characters, as the filter field's emptiness test strips them.
bool IsBlankText(const std::string& text) {
  for (unsigned char c : text)
    if (c > ' ') return false;
  return true;
}

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

// A radio group holds an index of one of its items; none (or one it does not have,
// as a damaged script file could give) selects the first.
int SelectedItem(int& index, int items) {
  if (index < 0 || index >= items) index = 0;
  return index;
}

void WriteSettingsBlock(RunContext& ctx) {
  const RunOptions& o = ctx.options;
  Logfile& log = ctx.log;
  log.Add("\r\nEinstellungen\r\n");
  log.Add(std::string("Archivbit zurücksetzen: ") + YesNoText(o.live.resetArchiveBit));
  log.Add(std::string("Nicht bearbeitete Dateien überspringen: ") +
          YesNoText(o.live.rowsOnlyCopied));
  log.Add(std::string("Dateien im Quellverzeichnis löschen: ") +
          YesNoText(o.live.deleteSourceOrphans));
  log.Add(std::string("Dateien im Zielverzeichnis löschen: ") +
          YesNoText(o.live.deleteDestOrphans));
  log.Add(std::string("Dateien nach Kopieren löschen: ") + YesNoText(o.moveFiles));
  log.Add(std::string("Bei gesetztem Archivbit nicht kopieren: ") + YesNoText(o.onlyArchiveBitSet));
  log.Add(std::string("Filter negieren: ") + YesNoText(o.negateFilter));
  log.Add("Quelldateien Optionen: " + std::to_string(o.sourceRule));
  log.Add("Zieldateien  Optionen: " + std::to_string(o.destRule));
  log.Add("Sourcepfad: " + LogName(ctx.state.SourcePath));
  log.Add("Zielpfad: " + LogName(ctx.host.SelectedPath(Side::Dest)));
  log.Add("Filterliste: " + LogName(o.filter));
  // Only a file system that keeps less than a native one is named.
  if (!platform::IsNative(ctx.state.SourceFs))
    log.Add(FileSystemLine("Quelle", ctx.state.SourceFs));
  if (!platform::IsNative(ctx.state.DestFs)) log.Add(FileSystemLine("Ziel", ctx.state.DestFs));
  // Only when off, so that the logs of the default settings stay as they were.
  if (!o.live.confirmLargeDeletions) log.Add("Große Löschvorgänge bestätigen: Nein");
  if (const auto versions = VersionsSettingsLine(ctx)) log.Add(*versions);
}

// A scan leaves out the DOS bits no option needs at that moment. Should the long log
// have been ticked during the scan, the dump must still show every letter, so the
// attributes are read now, as the scan would have read them.
void CompleteDosBitsForDump(RunContext& ctx) {
  if (!ctx.Verbose()) return;
  RunState& state = ctx.state;
  const auto complete = [&](FileTable& table, const std::string& root) {
    if (table.HoldsDosBits()) return;
    table.SetHoldsDosBits(true);
    std::string path;
    for (std::size_t i = 0; i < table.Count(); ++i) {
      std::uint32_t attributes = 0;
      if (table.IsMarked(i) || !JoinEntryPath(path, root, table.Path(i)) ||
          ctx.fs.ReadAttributes(path, attributes))
        continue;
      table.SetAttributes(i, attributes);
    }
  };
  complete(state.SourceFiles, state.SourceRoot);
  complete(state.DestFiles, state.DestRoot);
}

// The copy pass, deciding on each entry as it reaches it; false when it ended by
// abort.
bool CopyPass(RunContext& ctx, bool realRun, CopyPlan& plan, WrittenFolders& written) {
  RunState& state = ctx.state;
  const std::size_t m = state.SourceFiles.Count();
  // Copies written ahead become visible only at their own entries; on abort or error
  // the pipeline drops what was not taken.
  std::optional<CopyPipeline> pipeline;
  if (CopyPipeline::Applies(ctx, realRun)) pipeline.emplace(ctx, CopyPipeline::WorkerCount(ctx));
  // The sources of moves across file systems go after their copies, batch by batch,
  // and those moved so far also when the pass ends by abort.
  MoveBatch moves(ctx);
  CopyPassState pass;
  pass.moveBatch = &moves;
  pass.pipeline = pipeline ? &*pipeline : nullptr;
  pass.writtenFolders = &written;
  for (std::size_t j = 0; j < m; ++j) {
    if (pipeline) pipeline->Advance(j);
    if (state.AbortRequested) {
      moves.CarryOut();
      ctx.host.ResetStatusPanels();
      ctx.host.SetStatusText(0, "Kopieren abgebrochen");
      return false;
    }
    if (j % 10 == 0) {
      ctx.host.SetStatusText(0, Format("Bearbeite Datei %zu ...", j));
      ctx.host.SetProgress(j, m);
      ctx.ProcessEvents();
    }
    if (state.SourceFiles.IsMarked(j)) {
      plan.Record(j, CopyDecision::NotVisited);
      continue;
    }
    plan.Record(j, HandleSourceEntry(ctx, j, realRun, pass));
    moves.CarryOutIfFull();
  }
  moves.CarryOut();
  return true;
}

constexpr const char* kBackupSkipped = "Sicherung übersprungen, weil das Quellverzeichnis leer ist";
constexpr const char* kCopyLeftOut =
    "Kopieren übersprungen, weil das Zielverzeichnis fehlt oder leer ist und Quelldateien gelöscht "
    "werden sollen";

// Whether the copy pass is left out: the source deletion pass is on, the destination
// showed no file, it is a folder that the runs keep (no date or backup folder), and
// the rules would not copy every source file into it. Such a folder is most likely an
// unmounted disk or an empty mount point. Its deletion pass is skipped, but the few
// files copied into it now would be all that the next run finds there, and that
// run's source deletion pass would delete every other source file. Left empty, the
// next run skips again. A first backup that copies everything goes ahead, and so does
// every run into a date or backup folder, which is new or cleared each time.
bool CopyWouldMisleadSourceDeletion(const RunContext& ctx, bool destFound) {
  const RunState& state = ctx.state;
  const bool derivedFolder = state.CreateDateFolder || state.BackupCount > 0;
  if (!ctx.options.live.deleteSourceOrphans || destFound || derivedFolder) return false;
  const FileTable& source = state.SourceFiles;
  for (std::size_t j = 0; j < source.Count(); ++j)
    if (!source.IsMarked(j) && !WouldTransfer(ctx, j)) return true;
  return false;
}

// Copy pass, deletion passes and summary; stops early when a pass ends by abort.
// What the passes decide goes into plan, skipped deletion passes into outcome.
void RunPasses(RunContext& ctx, bool realRun, RunPlan& plan, RunOutcome& outcome) {
  RunState& state = ctx.state;
  BeginVersions(ctx, realRun);
  // However the passes end, the folders written into take their sources' attributes;
  // a run that ends as planned does so before its summary line.
  WrittenFolders written;
  struct FolderAttributesAtEnd {
    RunContext& ctx;
    WrittenFolders& written;
    ~FolderAttributesAtEnd() {
      try {
        written.CarryAttributes(ctx);
      } catch (...) {  // leaving the passes by an error already: that one is passed on
      }
    }
  } folderAttributesAtEnd{ctx, written};
  ctx.ProcessEvents();
  Resetform(ctx);
  if (ctx.LogOn()) {
    ctx.log.Add("\r\nKopierprotokoll\r\n");
    for (const std::string& path : state.SpecialFiles)
      ctx.log.Add("Nicht kopiert, da FIFO, Socket oder Gerät: " + LogName(path));
  }

  // What the scans found, before the copy pass appends to the destination table.
  const bool sourceFound = state.SourceFiles.HasUnmarkedEntry();
  const bool destFound = state.DestFiles.HasUnmarkedEntry();
  outcome.end = RunEnd::Aborted;
  // A backup run whose source held nothing left its backup folder alone: nothing is
  // copied into it, and neither side is pruned.
  const bool backupSkipped = state.BackupSkipped;
  const bool copyLeftOut = backupSkipped || CopyWouldMisleadSourceDeletion(ctx, destFound);
  if (copyLeftOut) {
    const char* notice = backupSkipped ? kBackupSkipped : kCopyLeftOut;
    if (ctx.LogOn()) ctx.log.Add(notice);
    (backupSkipped ? outcome.skippedBackup : outcome.skippedCopy) = notice;
    outcome.statusNotice = notice;
    ctx.host.SetStatusText(0, notice);
  } else {
    if (!CopyPass(ctx, realRun, plan.copy, written)) return;
    ctx.host.ResetStatusPanels();
    ctx.host.SetStatusText(0, "Kopieren abgeschlossen");
  }

  // The two boxes are read live, at the moment each pass would start; a pass is
  // planned then, from the tables the passes before it left.
  for (const Side side : {Side::Source, Side::Dest}) {
    const bool on = side == Side::Source ? ctx.options.live.deleteSourceOrphans
                                         : ctx.options.live.deleteDestOrphans;
    if (!on || backupSkipped) continue;
    const DeletionPlan& deletions = plan.deletions.emplace_back(
        PlanDeletionPass(ctx, side, side == Side::Source ? destFound : sourceFound));
    const PassResult pass = CarryOutDeletionPlan(ctx, deletions, realRun);
    if (pass.end == PassEnd::Aborted) return;
    if (pass.end == PassEnd::Skipped) {
      outcome.skippedDeletions.push_back((side == Side::Source ? "Löschen im Quellverzeichnis: "
                                                               : "Löschen im Zielverzeichnis: ") +
                                         pass.notice);
      if (!copyLeftOut) outcome.statusNotice = pass.notice;
    }
  }
  outcome.end = RunEnd::Completed;
  PruneVersions(ctx);
  written.CarryAttributes(ctx);

  const unsigned skipped = ctx.Total - ctx.Copied;
  ctx.host.SetResultCaption(Format("Zwilling : %u kopiert, %u übersprungen, %u gelöscht %u Fehler",
                                   ctx.Copied, skipped, ctx.Deleted, ctx.Fehler));
  if (ctx.LogOn())
    ctx.log.Add(Format("%u Dateien kopiert, %u übersprungen, %u gelöscht %u Fehler", ctx.Copied,
                       skipped, ctx.Deleted, ctx.Fehler));
}

void ClosingSteps(RunContext& ctx, bool realRun, RunOutcome& outcome) {
  RunHost& host = ctx.host;
  host.ResetStatusPanels();
  host.SetProgress(0, 0);
  // A skipped deletion pass keeps its notice in panel 0, where the summary would
  // otherwise hide it at once; the copied count moves beside the skipped one.
  if (outcome.statusNotice.empty()) {
    host.SetStatusText(0, Format("%u Dateien kopiert", ctx.Copied));
    host.SetStatusText(1, Format("%u Dateien übersprungen", ctx.Total - ctx.Copied));
  } else {
    host.SetStatusText(0, outcome.statusNotice);
    host.SetStatusText(
        1, Format("%u Dateien kopiert, %u übersprungen", ctx.Copied, ctx.Total - ctx.Copied));
  }
  host.SetStatusText(2, Format("%u Dateien gelöscht %u Fehler", ctx.Deleted, ctx.Fehler));
  if (!ctx.options.live.noResultWindow) host.ShowResults();
  host.SetCursor(CursorShape::Default);
  for (Side side : {Side::Source, Side::Dest}) {
    host.ReloadTree(side);
    host.OpenPath(side, host.SelectedPath(side));
  }
  host.SetCaption("Zwilling : Aktion beendet.");
  FinishRunState(ctx.state, ctx.optionsSource, ctx.log);
  // The advanced number is stored at once, so the backup ring keeps turning even if
  // the settings dialog is never saved; a test run leaves the stored ring alone.
  if (realRun && ctx.state.BackupNumber != ctx.options.backupNumber && ctx.backupNumberAdvanced)
    outcome.backupNumberNotStored = ctx.backupNumberAdvanced(ctx.state.BackupNumber);
}

// The counters and the failures the run state collected.
void CompleteOutcome(const RunContext& ctx, RunOutcome& outcome) {
  outcome.copied = ctx.Copied;
  outcome.total = ctx.Total;
  outcome.fehler = ctx.Fehler;
  outcome.deleted = ctx.Deleted;
  outcome.failedClearings = ctx.state.FailedClearings;
  outcome.unreadableFolders = ctx.state.UnreadableFolders;
  outcome.keptVersions = ctx.versions.kept;
}

// Opens the chosen folders once, so that the whole run acts beneath them and nothing
// swapped in during the run can lead it out of the trees, and takes the destination's
// lock: one run per destination at a time. A failure refuses the run.
platform::AnchorResult AnchorRunRoots(RunContext& ctx) {
  platform::AnchorResult anchored = ctx.fs.AnchorRoots(ctx.state.SourcePath, ctx.state.DestPath);
  if (!anchored.error) return anchored;
  ctx.host.SetCursor(CursorShape::Default);
  if (anchored.error == std::errc::resource_unavailable_try_again)
    ctx.Refuse("Zielverzeichnis wird von einem anderen Lauf benutzt !");
  else
    ctx.Refuse(anchored.sourceFailed ? "Quellverzeichnis ungültig !"
                                     : "Zielverzeichnis ungültig !");
  return anchored;
}

// Whether the copy pass will run and has something to copy, so that a missing
// destination is about to be made.
bool WillCopy(const RunContext& ctx) {
  const RunState& state = ctx.state;
  return !state.BackupSkipped && state.SourceFiles.HasUnmarkedEntry() &&
         !CopyWouldMisleadSourceDeletion(ctx, state.DestFiles.HasUnmarkedEntry());
}

// A destination that did not exist when the run began is made now and locked, before
// the first copy: until then the run held the lock of its nearest existing ancestor,
// which a second run that found the folder made would not have asked for.
bool HoldDestination(RunContext& ctx, platform::RunRoots& roots) {
  const std::error_code error = roots.HoldDestination();
  if (error != std::errc::resource_unavailable_try_again) return true;  // else the copies fail
  ctx.host.SetCursor(CursorShape::Default);
  return ctx.Refuse("Zielverzeichnis wird von einem anderen Lauf benutzt !");
}

// Clears the run-in-progress flag however the run ends.
class RunningScope {
 public:
  explicit RunningScope(RunState& state) : state_(state) { state_.Running = true; }
  ~RunningScope() { state_.Running = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  RunState& state_;
};

RunOutcome StartRun(RunContext& ctx, bool realRun) {
  RunOutcome outcome;
  // A command that arrives while a run processes events would refill the tables
  // under it.
  if (ctx.state.Running) return outcome;
  RunningScope running(ctx.state);
  ctx.state.Refusal.clear();
  if (ctx.optionsSource) ctx.options = ctx.optionsSource->Options();
  const auto refused = [&] {
    outcome.end = RunEnd::Refused;
    outcome.refusal = ctx.state.Refusal;
    return outcome;
  };
  if (!ValidateRunInput(ctx)) return refused();
  const platform::AnchorResult anchored = AnchorRunRoots(ctx);
  if (anchored.error) return refused();
  // From here on the run's calls resolve every path under its folders beneath them.
  const auto rooted = ctx.fs.Hold(anchored.roots.get());
  const RunOptions& options = ctx.options;
  if (!ScanTrees(ctx, ctx.state.SourcePath, ctx.state.DestPath, options.filter,
                 options.negateFilter, realRun)) {
    ctx.host.SetCursor(CursorShape::Default);
    return refused();
  }
  const auto aborted = [&] {
    ctx.host.SetCursor(CursorShape::Default);
    outcome.end = RunEnd::Aborted;
    CompleteOutcome(ctx, outcome);
    return outcome;
  };
  if (ctx.state.AbortRequested) return aborted();
  if (realRun && anchored.roots && WillCopy(ctx) && !HoldDestination(ctx, *anchored.roots))
    return refused();
  CompleteDosBitsForDump(ctx);
  // Before the dump, so that it shows the archive bits the run goes by.
  OpenRunMemory(ctx);
  DumpFileTables(ctx);
  ctx.host.SetStatusColor(realRun ? kDarkRed : kNavy);
  if (ctx.state.AbortRequested) return aborted();
  return ExecuteRun(ctx, realRun);
}

}  // namespace

bool ValidateRunInput(RunContext& ctx) {
  RunHost& host = ctx.host;
  RunOptions& options = ctx.options;
  if (host.SelectedPath(Side::Source).empty())
    return ctx.Refuse("Quellverzeichnis nicht angegeben !");
  if (host.SelectedPath(Side::Dest).empty()) return ctx.Refuse("Zielverzeichnis nicht angegeben !");
  if (HasControlCharacter(host.SelectedPath(Side::Source)))
    return ctx.Refuse("Quellverzeichnis ungültig !");
  if (HasControlCharacter(host.SelectedPath(Side::Dest)))
    return ctx.Refuse("Zielverzeichnis ungültig !");
  // An unmounted or vanished source would look empty and make the destination
  // deletion pass wipe the backup.
  if (!ctx.fs.FolderExists(host.SelectedPath(Side::Source)))
    return ctx.Refuse("Quellverzeichnis nicht gefunden !");
  // The next run would delete from the destination everything this one moved there:
  // gone from both sides.
  if (options.moveFiles && options.live.deleteDestOrphans)
    return ctx.Refuse("Verschieben und Löschen im Zielverzeichnis schließen sich aus !");

  ApplyRunOptions(ctx.state, options);
  ctx.state.AbortRequested = false;
  if (IsBlankText(options.filter)) options.filter = "*.*";
  ctx.state.DestRule = static_cast<std::uint8_t>(SelectedItem(options.destRule, 3));
  ctx.state.SourceRule =
      static_cast<SourceRule>(SelectedItem(options.sourceRule, kSourceRuleCount));
  if (ctx.optionsSource) ctx.optionsSource->Settled(options);
  ctx.state.SourcePath = host.SelectedPath(Side::Source);
  ctx.state.DestPath = host.SelectedPath(Side::Dest);
  host.SetCursor(CursorShape::Hourglass);
  ctx.Copied = ctx.Total = ctx.Fehler = ctx.Deleted = 0;
  host.SetCaption("Zwilling : Suche nach Dateien im Quellpfad");
  ProbeRootFileSystems(ctx);
  if (ctx.LogOn()) WriteSettingsBlock(ctx);
  return true;
}

RunOutcome ExecuteRun(RunContext& ctx, bool realRun) {
  RunOutcome outcome;
  auto plan = std::make_shared<RunPlan>();
  ctx.host.SetCaption("Zwilling : Kopieren....");
  // The closing steps run whatever ends the run; an error escaping a pass is passed
  // on once they are done.
  try {
    RunPasses(ctx, realRun, *plan, outcome);
  } catch (...) {
    ctx.memory = {};
    ClosingSteps(ctx, realRun, outcome);
    throw;
  }
  // After the copies and deletions it records, before the closing steps.
  outcome.stateNotWritten = RecordRun(ctx, realRun);
  ClosingSteps(ctx, realRun, outcome);
  CompleteOutcome(ctx, outcome);
  outcome.plan = std::move(plan);
  return outcome;
}

RunOutcome Kopierenbutclick(RunContext& ctx) { return StartRun(ctx, true); }

RunOutcome Testbutclick(RunContext& ctx) { return StartRun(ctx, false); }

void Abbrechenbutclick(RunContext& ctx) { ctx.state.AbortRequested = true; }

void Rescambutclick(RunContext& ctx) {
  ctx.host.ReloadTree(Side::Source);
  ctx.host.ReloadTree(Side::Dest);
}

}  // namespace zw
