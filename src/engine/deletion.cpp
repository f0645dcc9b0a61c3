#include "engine/deletion.h"

#include <string>

#include "engine/result_rows.h"
#include "engine/run_context.h"
#include "engine/target_folders.h"
#include "engine/transfer.h"

namespace zw {

namespace {

bool DeleteEntry(RunContext& ctx, const std::string& root, const FileTable& table, std::size_t i,
                 bool realRun, std::string& path) {
  const bool plain = JoinEntryPath(path, root, table.RecordedPath(i));
  ctx.rowColor = RowColor::RowWouldDelete;
  ++ctx.Deleted;
  if (!realRun) {
    if (ctx.LogOn()) ctx.log.Add("Gelöscht würde " + path);
    return false;
  }
  ctx.rowColor = RowColor::RowDeleted;
  bool ok = false;
  if (plain) {
    RemoveReadOnly(ctx, path);
    ok = !ctx.fs.DeleteFile(path);
  }
  if (!ok) ctx.rowColor = RowColor::RowFailed;
  if (ctx.LogOn()) ctx.log.Add(ok ? "Gelöscht wurde " + path : "Löschen von " + path + " scheiterte");
  if (!ok) ++ctx.Fehler;
  return ok;
}

}  // namespace

bool DeleteSourceEntry(RunContext& ctx, std::size_t j, bool realRun) {
  return DeleteEntry(ctx, ctx.state.SourceRoot, ctx.state.SourceFiles, j, realRun,
                     ctx.sourcePathBuffer);
}

bool DeleteDestEntry(RunContext& ctx, std::size_t i, bool realRun) {
  return DeleteEntry(ctx, ctx.state.DestRoot, ctx.state.DestFiles, i, realRun,
                     ctx.destPathBuffer);
}

bool SourceDeletionPass(RunContext& ctx, bool realRun) {
  RunState& state = ctx.state;
  if (ctx.LogOn()) ctx.log.Add("\r\nLöschprotokoll Quellverzeichnis\r\n");
  const std::size_t m = state.SourceFiles.Count();
  for (std::size_t j = 0; j < m; ++j) {
    if (state.AbortRequested) {
      ctx.host.ResetStatusPanels();
      ctx.host.SetStatusText(0, "Löschen in der Quelle abgebrochen");
      return true;
    }
    if (state.SourceFiles.IsMarked(j)) continue;
    // The destination table includes the entries the copy pass appended.
    if (state.DestFiles.Find(state.SourceFiles.Path(j)) >= 0) continue;
    DeleteSourceEntry(ctx, j, realRun);
    if (!ctx.main.Keinergebnisfenster1) Eintrag(ctx, state.SourceFiles.Path(j), {}, ctx.rowColor);
  }
  return false;
}

bool DestDeletionPass(RunContext& ctx, bool realRun) {
  RunState& state = ctx.state;
  if (ctx.LogOn()) ctx.log.Add("\r\nLöschprotokoll Zielverzeichnis\r\n");
  const std::size_t m = state.DestFiles.Count();
  for (std::size_t i = 0; i < m; ++i) {
    if (state.AbortRequested) {
      ctx.host.ResetStatusPanels();
      ctx.host.SetStatusText(0, "Löschen im Ziel abgebrochen");
      return true;
    }
    if (state.DestFiles.IsMarked(i)) continue;
    // Source paths as the scan left them: the move marks of the copy pass do not
    // make a moved file an orphan, the marks of a negated filter do.
    if (state.SourceFiles.FindScanned(state.DestFiles.Path(i)) >= 0) continue;
    DeleteDestEntry(ctx, i, realRun);
    if (!ctx.main.Keinergebnisfenster1) Eintrag(ctx, {}, state.DestFiles.Path(i), ctx.rowColor);
  }
  return false;
}

}  // namespace zw
