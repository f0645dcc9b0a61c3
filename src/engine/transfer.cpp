#include "engine/transfer.h"

#include "common/strings.h"
#include "common/text_encoding.h"
#include "engine/copy_pipeline.h"
#include "engine/folder_attributes.h"
#include "engine/move_batch.h"
#include "engine/run_context.h"
#include "engine/run_memory.h"
#include "engine/selection_rules.h"
#include "engine/target_folders.h"

namespace zw {

namespace {

bool IsPlainRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = relative.find('/', begin);
    const std::string_view part = relative.substr(
        begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    begin = end + 1;
  }
}

void ShowProgress(RunContext& ctx, const char* action, std::string_view relative) {
  if (ProgressDue(ctx)) ctx.host.SetStatusText(0, action);
  // Shown as the log writes names: a control character in a name cannot garble the bar.
  ctx.host.SetStatusText(1, EscapedText(relative));
  ctx.host.SetStatusText(2, " in " + EscapedText(ctx.state.DestRoot));
}

std::string_view NameOf(std::string_view relative) {
  return relative.substr(relative.rfind('/') + 1);
}

// Where a copy made onto dst ends up: in dst's folder under the source's name.
std::string WithSourceName(const std::string& dst, std::string_view relative) {
  std::string path = FolderOf(dst);
  path.append(NameOf(relative));
  return path;
}

// A case twin is not copied: on the destination its copy would replace its twin's.
// Reported as a failed copy, with the reason.
RowColor RefuseCaseTwin(RunContext& ctx, std::size_t j, bool realRun, const std::string& src,
                        const std::string& dst, std::size_t twin) {
  const RunState& state = ctx.state;
  ShowProgress(ctx, realRun ? "Kopiert wird" : "Kopiert würde", state.SourceFiles.Path(j));
  if (ctx.LogOn()) {
    if (realRun) {
      ctx.log.Add((ctx.Deleteaftercopy ? "Bewegt wird " : "Kopiert wird ") + LogName(src) +
                  " auf " + LogName(dst));
      ctx.log.Add(std::string("Gelungen? ") + YesNoText(false));
    } else {
      ctx.log.Add("Kopiert würde " + LogName(src) + " auf " + LogName(dst));
    }
    ctx.log.Add("Name unterscheidet sich nur in der Groß-/Kleinschreibung von " +
                LogName(state.SourceRoot + std::string(state.SourceFiles.RecordedPath(twin))));
  }
  AppendDestEntry(ctx, state.SourceFiles.Path(j), state.SourceFiles.Size(j),
                  state.SourceFiles.Time(j), state.SourceFiles.Attributes(j));
  if (realRun) NoteFailedCopy(ctx);
  ctx.host.ProcessEvents();
  ++ctx.Fehler;
  return RowColor::RowFailed;
}

}  // namespace

bool JoinEntryPath(std::string& out, std::string_view root, std::string_view relative) {
  out.assign(root);
  out.append(relative);
  return IsPlainRelativePath(relative);
}

void AppendDestEntry(RunContext& ctx, std::string_view path, std::int64_t size, DateTime time,
                     std::uint32_t attributes) {
  ctx.state.DestFiles.Append(path, size, time, attributes);
}

bool ResetsArchiveBit(const RunContext& ctx, std::uint32_t scannedAttributes) {
  return ctx.settings.Archvbit && !ctx.Deleteaftercopy &&
         (scannedAttributes & platform::kReparsePoint) == 0;
}

std::uint32_t WithArchiveReset(std::uint32_t scannedAttributes) {
  return scannedAttributes & ~std::uint32_t{platform::kArchive};
}

bool ProgressDue(RunContext& ctx) {
  const DateTime now = ctx.now();
  if ((now - ctx.Zeit) * 86400.0 > 1.0) {
    ctx.Zeit = now;
    return true;
  }
  return false;
}

RowColor TransferFile(RunContext& ctx, std::size_t j, bool realRun, CopyPipeline* pipeline) {
  RunState& state = ctx.state;
  const FileTable& table = state.SourceFiles;
  std::string src, dst;
  const bool plain = JoinEntryPath(src, state.SourceRoot, table.Path(j)) &&
                     JoinEntryPath(dst, state.DestRoot, CopyOntoPath(ctx, j));
  // Onto a counterpart whose name is spelt otherwise, the copy then takes the
  // source's name: respelled is where it ends up, else empty.
  const std::string respelled =
      NameOf(dst) == NameOf(table.Path(j)) ? std::string() : WithSourceName(dst, table.Path(j));
  std::uint32_t scannedAttrs = table.Attributes(j);
  const auto appendEntry = [&] {
    AppendDestEntry(ctx, table.Path(j), table.Size(j), table.Time(j), scannedAttrs);
  };

  ++ctx.Copied;
  if (const std::int64_t twin = CaseTwinOf(ctx, j); twin >= 0)
    return RefuseCaseTwin(ctx, j, realRun, src, dst, static_cast<std::size_t>(twin));

  if (!realRun) {
    ShowProgress(ctx, "Kopiert würde", table.Path(j));
    if (ctx.LogOn())
      ctx.log.Add("Kopiert würde " + LogName(src) + " auf " +
                  LogName(respelled.empty() ? dst : respelled));
    appendEntry();
    ctx.host.ProcessEvents();
    return RowColor::RowWouldCopy;
  }

  ShowProgress(ctx, "Kopiert wird", table.Path(j));
  ctx.host.ProcessEvents();

  const bool moving = ctx.Deleteaftercopy;
  bool ok = false;
  // Why the copy failed; a path that is not a plain relative one is not tried.
  std::error_code failure = std::make_error_code(std::errc::invalid_argument);
  std::error_code folderFailure;
  // A copy published ahead went in as a new file, into its folder: what follows
  // here has been done for it.
  const CopyPipeline::Published ahead =
      plain && pipeline ? pipeline->TakePublished(j, src, dst) : CopyPipeline::Published{};
  const bool published = ahead.done;
  // The version the copy read: the reset marks that one, so that a change landing
  // between the copy and the reset keeps the bit set.
  platform::CopiedVersion copied;
  // In the copy pass a move's source is removed with its batch, after a sync.
  platform::MovedSource moved;
  if (plain) {
    // The scan lists the files of a folder together, so the last folder seen usually
    // is this one. A link on the way makes the creation and the copy fail: the run
    // acts beneath its anchored roots.
    const std::size_t folderLength = dst.rfind('/') + 1;
    std::string& known = ctx.knownTargetFolder;
    if (known.size() != folderLength || dst.compare(0, folderLength, known) != 0) {
      known.assign(dst, 0, folderLength);
      if (pipeline) pipeline->ClaimFolder(known);
      if (!published && !ctx.fs.FolderExists(known)) {
        // The copy then fails for want of its folder; the log names this reason.
        folderFailure = ctx.fs.CreateFolders(known);
        if (folderFailure) known.clear();
      }
    }
  }
  if (published) {
    ok = true;
  } else if (plain) {
    // A read-only target is replaced only with both boxes ticked.
    const platform::IfReadOnly ifReadOnly =
        ctx.settings.Overwritero ? ReadOnlyFiles(ctx) : platform::IfReadOnly::Refuse;
    // A further name of a source file copied already becomes a name of that copy.
    const bool severalLinks = !moving && (table.Attributes(j) & platform::kSeveralLinks) != 0;
    std::error_code& ec = failure;
    ec.clear();
    if (!severalLinks || !ctx.hardLinks.LinkToEarlierCopy(ctx.fs, src, dst, ifReadOnly, copied, ec))
      ec = moving     ? ctx.fs.MoveFile(src, dst, ifReadOnly, ctx.moveBatch ? &moved : nullptr)
           : pipeline ? pipeline->Copy(j, src, dst, ifReadOnly, copied)
                      : ctx.fs.CopyFileWithVersion(src, dst, ifReadOnly, copied);
    if (!ec && severalLinks) ctx.hardLinks.Remember(ctx.fs, dst, copied);
    ok = !ec;
  }
  std::error_code respelling;
  if (ok && !respelled.empty()) {
    respelling = ctx.fs.RenameEntry(dst, NameOf(table.Path(j)));
    if (!respelling) dst = respelled;
  }
  appendEntry();
  if (!ok) NoteFailedCopy(ctx);
  if (ok) {
    const std::string_view sourceRelative = table.Path(j);
    const std::string_view destRelative = std::string_view(dst).substr(state.DestRoot.size());
    NoteFolderWritten(ctx, sourceRelative.substr(0, sourceRelative.rfind('/') + 1),
                      destRelative.substr(0, destRelative.rfind('/') + 1));
  }

  if (ctx.LogOn()) {
    ctx.log.Add((moving ? "Bewegt wird " : "Kopiert wird ") + LogName(src) + " auf " +
                LogName(dst));
    ctx.log.Add(std::string("Gelungen? ") + YesNoText(ok));
    if (!ok) ctx.LogError(folderFailure ? folderFailure : failure);
  }
  if (ok && moved.Pending()) {
    moved.target = dst;  // respelt, perhaps
    ctx.moveBatch->Add(std::move(moved), j, table.Size(j));
  }
  RowColor color = ok ? RowColor::RowCopied : RowColor::RowFailed;
  if (respelling) {
    if (ctx.LogOn()) {
      ctx.log.Add("Dabei trat ein Fehler auf");
      ctx.LogError(respelling);
    }
    color = RowColor::RowFailed;
  }

  // The archive bit is reset after a copy only, and not while the copy keeps a
  // spelling other than the source's: the next run tries again.
  const bool resets = ResetsArchiveBit(ctx, scannedAttrs) && !respelling;
  if (ok && resets) {
    // Ticked after the scan, which then left out the DOS bits: they are read now, or
    // the reset would clear the system and hidden bits it writes back.
    std::error_code ec;
    if (ctx.sourceDosBits == platform::DosBits::Skip) ec = ctx.fs.ReadAttributes(src, scannedAttrs);
    const std::uint32_t reset = WithArchiveReset(scannedAttrs);
    // Written with the copy published ahead, from the same attributes.
    if (ahead.archiveResetTried)
      ec = ahead.archiveReset;
    else if (!ec)
      ec = ctx.fs.WriteCopiedSourceAttributes(src, reset, copied);
    // A source that cannot keep the bit (no user attributes, read-only) has it kept
    // in the state store.
    const bool keptInStore = ec && KeepArchiveResetInStore(ctx, j, src, ec, copied);
    if (keptInStore) ec.clear();
    if (!ec) {
      if (ctx.Verbose()) {
        // A source changed since its copy keeps the bit: that version was never copied.
        std::uint32_t now = 0;
        if (!keptInStore && !ctx.fs.ReadAttributes(src, now) && (now & platform::kArchive) != 0)
          ctx.log.Add("Archivattribut bleibt gesetzt bei " + LogName(src) +
                      ": seit dem Kopieren geändert");
        else
          ctx.log.Add("Archivattribut wird zurückgesetzt bei " + LogName(src) + " auf " +
                      AttributeLetters(reset));
        ctx.log.Add("Attribute werden gesetzt bei " + LogName(dst) + " auf " +
                    AttributeLetters(scannedAttrs));
      }
    } else {
      if (ctx.LogOn()) {
        ctx.log.Add("Dabei trat ein Fehler auf");
        ctx.LogError(ec);
      }
      color = RowColor::RowFailed;
    }
  }

  // Written ahead, but the box was cleared meanwhile: the source gets back what it had.
  if (ahead.archiveResetTried && !ahead.archiveReset && !(ok && resets))
    (void)ctx.fs.WriteAttributes(src, scannedAttrs);
  if (color == RowColor::RowFailed) ++ctx.Fehler;
  return color;
}

}  // namespace zw
