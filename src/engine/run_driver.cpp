#include "engine/run_driver.h"

#include <cstdio>
#include <optional>
#include <string>

#include "engine/copy_pipeline.h"
#include "engine/deletion.h"
#include "engine/result_rows.h"
#include "engine/scan.h"
#include "engine/selection_rules.h"
#include "engine/table_dump.h"
#include "engine/transfer.h"

namespace zw {

namespace {

constexpr const char* kSkippedDeletion =
    "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten";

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
  const SettingsOptions& s = ctx.settings;
  const MainWindowOptions& m = ctx.main;
  Logfile& log = ctx.log;
  log.Add("\r\nEinstellungen\r\n");
  log.Add(std::string("Archivbit zurücksetzen: ") + YesNoText(s.Archvbit));
  log.Add(std::string("Nicht bearbeitete Dateien überspringen: ") + YesNoText(s.Shortformat));
  log.Add(std::string("Dateien im Quellverzeichnis löschen: ") + YesNoText(s.Delquelle));
  log.Add(std::string("Dateien im Zielverzeichnis löschen: ") + YesNoText(s.Delziel));
  log.Add(std::string("Dateien nach Kopieren löschen: ") + YesNoText(ctx.Deleteaftercopy));
  log.Add(std::string("Bei gesetztem Archivbit nicht kopieren: ") + YesNoText(m.Archivbit));
  log.Add(std::string("Filter negieren: ") + YesNoText(ctx.negatefilter));
  log.Add("Quelldateien Optionen: " + std::to_string(m.Optionen));
  log.Add("Zieldateien  Optionen: " + std::to_string(m.Auswahl));
  log.Add("Sourcepfad: " + ctx.sourcepfad);
  log.Add("Zielpfad: " + ctx.host.SelectedPath(Side::Dest));
  log.Add("Filterliste: " + ctx.filterstring);
}

// A scan leaves out the DOS bits no option needs at that moment. Should the long log
// have been ticked during the scan, the dump must still show every letter, so the
// attributes are read now, as the scan would have read them.
void CompleteDosBitsForDump(RunContext& ctx) {
  if (!ctx.Verbose()) return;
  RunState& state = ctx.state;
  const auto complete = [&](FileTable& table, const std::string& root, platform::DosBits& read) {
    if (read == platform::DosBits::Read) return;
    read = platform::DosBits::Read;
    std::string& path = ctx.sourcePathBuffer;
    for (std::size_t i = 0; i < table.Count(); ++i) {
      std::uint32_t attributes = 0;
      if (table.IsMarked(i) || !JoinEntryPath(path, root, table.Path(i)) ||
          ctx.fs.ReadAttributes(path, attributes))
        continue;
      table.SetAttributes(i, attributes);
    }
  };
  complete(state.SourceFiles, state.SourceRoot, ctx.sourceDosBits);
  complete(state.DestFiles, state.DestRoot, ctx.destDosBits);
}

// The copy pass; false when it ended by abort.
bool CopyPass(RunContext& ctx, bool realRun) {
  RunState& state = ctx.state;
  const std::size_t m = state.SourceFiles.Count();
  // Copies written ahead become visible only at their own entries; on abort or error
  // the pipeline drops what was not taken.
  std::optional<CopyPipeline> pipeline;
  if (CopyPipeline::Applies(ctx, realRun)) pipeline.emplace(ctx, CopyPipeline::WorkerCount(ctx));
  struct Attach {
    RunContext& ctx;
    ~Attach() { ctx.copyPipeline = nullptr; }
  } attach{ctx};
  ctx.copyPipeline = pipeline ? &*pipeline : nullptr;
  for (std::size_t j = 0; j < m; ++j) {
    if (pipeline) pipeline->Advance(j);
    if (state.AbortRequested) {
      ctx.host.ResetStatusPanels();
      ctx.host.SetStatusText(0, "Kopieren abgebrochen");
      return false;
    }
    if (j % 10 == 0) {
      ctx.host.SetStatusText(0, Format("Bearbeite Datei %zu ...", j));
      ctx.host.SetProgress(j, m);
      ctx.host.ProcessEvents();
    }
    if (state.SourceFiles.IsMarked(j)) continue;
    ++ctx.Total;
    HandleSourceEntry(ctx, j, realRun);
  }
  return true;
}

// A deletion pass deletes on one side what the other side's scan did not show, so
// it needs that scan to have read every folder.
bool DeletionMayRun(RunContext& ctx, bool otherSideComplete, const char* title) {
  if (otherSideComplete) return true;
  if (ctx.LogOn()) {
    ctx.log.Add(title);
    ctx.log.Add(kSkippedDeletion);
  }
  ctx.host.SetStatusText(0, kSkippedDeletion);
  return false;
}

// Copy pass, deletion passes and summary; stops early when a pass ends by abort.
void RunPasses(RunContext& ctx, bool realRun) {
  RunState& state = ctx.state;
  ctx.knownTargetFolder.clear();
  ctx.host.ProcessEvents();
  Resetform(ctx);
  if (ctx.LogOn()) ctx.log.Add("\r\nKopierprotokoll\r\n");

  if (!CopyPass(ctx, realRun)) return;
  ctx.host.ResetStatusPanels();
  ctx.host.SetStatusText(0, "Kopieren abgeschlossen");

  // The two boxes are read live, at the moment each pass would start.
  if (ctx.settings.Delquelle &&
      DeletionMayRun(ctx, state.DestScanComplete, "\r\nLöschprotokoll Quellverzeichnis\r\n") &&
      SourceDeletionPass(ctx, realRun))
    return;
  if (ctx.settings.Delziel &&
      DeletionMayRun(ctx, state.SourceScanComplete, "\r\nLöschprotokoll Zielverzeichnis\r\n") &&
      DestDeletionPass(ctx, realRun))
    return;

  const unsigned skipped = ctx.Total - ctx.Copied;
  ctx.host.SetResultCaption(Format("Zwilling : %u kopiert, %u übersprungen, %u gelöscht %u Fehler",
                                   ctx.Copied, skipped, ctx.Deleted, ctx.Fehler));
  if (ctx.LogOn())
    ctx.log.Add(Format("%u Dateien kopiert, %u übersprungen, %u gelöscht %u Fehler", ctx.Copied,
                       skipped, ctx.Deleted, ctx.Fehler));
}

void ClosingSteps(RunContext& ctx) {
  RunHost& host = ctx.host;
  host.ResetStatusPanels();
  host.SetProgress(0, 0);
  host.SetStatusText(0, Format("%u Dateien kopiert", ctx.Copied));
  host.SetStatusText(1, Format("%u Dateien übersprungen", ctx.Total - ctx.Copied));
  host.SetStatusText(2, Format("%u Dateien gelöscht %u Fehler", ctx.Deleted, ctx.Fehler));
  if (!ctx.main.Keinergebnisfenster1) host.ShowResults();
  host.SetCursor(CursorShape::Default);
  for (Side side : {Side::Source, Side::Dest}) {
    host.ReloadTree(side);
    host.OpenPath(side, host.SelectedPath(side));
  }
  host.SetCaption("Zwilling : Aktion beendet.");
  FinishRunState(ctx.state, ctx.settings, ctx.log);
  // The advanced number is stored at once, so the backup ring keeps turning even if
  // the settings dialog is never saved.
  if (ctx.state.BackupNumber != ctx.backupNumberAtStart && ctx.backupNumberAdvanced)
    ctx.backupNumberAdvanced(ctx.state.BackupNumber);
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

void StartRun(RunContext& ctx, bool realRun) {
  // A command that arrives while a run processes events would refill the tables
  // under it.
  if (ctx.state.Running) return;
  RunningScope running(ctx.state);
  if (!ValidateRunInput(ctx)) return;
  ScanTrees(ctx, ctx.sourcepfad, ctx.destpfad, ctx.filterstring, ctx.negatefilter, realRun);
  if (ctx.state.AbortRequested) {
    ctx.host.SetCursor(CursorShape::Default);
    return;
  }
  CompleteDosBitsForDump(ctx);
  DumpFileTables(ctx);
  ctx.host.SetStatusColor(realRun ? kDarkRed : kNavy);
  if (!ctx.state.AbortRequested) ExecuteRun(ctx, realRun);
}

}  // namespace

bool ValidateRunInput(RunContext& ctx) {
  RunHost& host = ctx.host;
  MainWindowOptions& main = ctx.main;
  if (host.SelectedPath(Side::Source).empty()) {
    host.ShowError("Quellverzeichnis nicht angegeben !");
    return false;
  }
  if (host.SelectedPath(Side::Dest).empty()) {
    host.ShowError("Zielverzeichnis nicht angegeben !");
    return false;
  }
  // An unmounted or vanished source would look empty and make the destination
  // deletion pass wipe the backup.
  if (!ctx.fs.FolderExists(host.SelectedPath(Side::Source))) {
    host.ShowError("Quellverzeichnis nicht gefunden !");
    return false;
  }

  ApplyRunOptions(ctx.state, main, ctx.settings);
  ctx.backupNumberAtStart = ctx.state.BackupNumber;
  ctx.archivbitset = main.Archivbit;
  ctx.state.AbortRequested = false;
  if (IsBlankText(main.Filter)) main.Filter = "*.*";
  ctx.filterstring = main.Filter;
  ctx.state.DestRule = static_cast<std::uint8_t>(SelectedItem(main.Auswahl, 3));
  ctx.state.SourceRule = static_cast<std::uint8_t>(SelectedItem(main.Optionen, 8));
  ctx.Deleteaftercopy = main.Deletecheck;
  ctx.negatefilter = main.Negatecheck;
  ctx.sourcepfad = host.SelectedPath(Side::Source);
  ctx.destpfad = host.SelectedPath(Side::Dest);
  host.SetCursor(CursorShape::Hourglass);
  ctx.Copied = ctx.Total = ctx.Fehler = ctx.Deleted = 0;
  host.SetCaption("Zwilling : Suche nach Dateien im Quellpfad");
  if (ctx.LogOn()) WriteSettingsBlock(ctx);
  return true;
}

void ExecuteRun(RunContext& ctx, bool realRun) {
  ctx.host.SetCaption("Zwilling : Kopieren....");
  // The closing steps run whatever ends the run; an error escaping a pass is passed
  // on once they are done.
  try {
    RunPasses(ctx, realRun);
  } catch (...) {
    ClosingSteps(ctx);
    throw;
  }
  ClosingSteps(ctx);
}

void Kopierenbutclick(RunContext& ctx) { StartRun(ctx, true); }

void Testbutclick(RunContext& ctx) { StartRun(ctx, false); }

void Abbrechenbutclick(RunContext& ctx) { ctx.state.AbortRequested = true; }

void Rescambutclick(RunContext& ctx) {
  ctx.host.ReloadTree(Side::Source);
  ctx.host.ReloadTree(Side::Dest);
}

}  // namespace zw
