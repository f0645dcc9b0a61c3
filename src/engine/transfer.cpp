#include "engine/transfer.h"

#include "common/strings.h"
#include "common/text_encoding.h"
#include "engine/copy_pass.h"
#include "engine/copy_pipeline.h"
#include "engine/folder_attributes.h"
#include "engine/move_batch.h"
#include "engine/run_context.h"
#include "engine/run_memory.h"
#include "engine/selection_rules.h"
#include "engine/target_folders.h"
#include "engine/versions.h"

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

namespace {

// One transfer of source entry j onto the destination, step by step.
class Transfer {
 public:
  Transfer(RunContext& ctx, std::size_t j, CopyPassState& pass)
      : ctx_(ctx),
        table_(ctx.state.SourceFiles),
        j_(j),
        pass_(pass),
        pipeline_(pass.pipeline),
        scannedAttrs_(table_.Attributes(j)) {
    plain_ = JoinEntryPath(src_, ctx.state.SourceRoot, table_.Path(j)) &&
             JoinEntryPath(dst_, ctx.state.DestRoot, CopyOntoPath(ctx, j));
    // Onto a counterpart whose name is spelt otherwise, the copy then takes the
    // source's name: respelled_ is where it ends up, else empty.
    if (NameOf(dst_) != NameOf(table_.Path(j))) respelled_ = WithSourceName(dst_, table_.Path(j));
  }

  const std::string& Source() const { return src_; }
  const std::string& Target() const { return dst_; }

  // A test run: what would be copied, and the entry it would append.
  RowColor Report() {
    ShowProgress(ctx_, "Kopiert würde", table_.Path(j_));
    if (ctx_.LogOn())
      ctx_.log.Add("Kopiert würde " + LogName(src_) + " auf " +
                   LogName(respelled_.empty() ? dst_ : respelled_));
    AppendEntry();
    ctx_.host.ProcessEvents();
    return RowColor::RowWouldCopy;
  }

  // A real run: the copy or move and what follows from it.
  RowColor CarryOut() {
    ShowProgress(ctx_, "Kopiert wird", table_.Path(j_));
    ctx_.host.ProcessEvents();
    // A copy published ahead went in as a new file, into its folder: what follows
    // here has been done for it.
    if (plain_ && pipeline_) ahead_ = pipeline_->TakePublished(j_, src_, dst_);
    if (plain_) EnsureTargetFolder();
    if (ahead_.done)
      ok_ = true;
    else if (plain_)
      CopyOrMove();
    if (ok_ && !respelled_.empty()) Respell();
    RecordResult();
    LogResult();
    SettleVersion(ctx_, version_, ok_, dst_);
    if (ok_ && moved_.Pending()) {
      moved_.target = dst_;  // respelt, perhaps
      pass_.moveBatch->Add(std::move(moved_), j_, table_.Size(j_));
    }
    bool failed = !ok_;
    if (respelling_) {
      if (ctx_.LogOn()) {
        ctx_.log.Add("Dabei trat ein Fehler auf");
        ctx_.LogError(respelling_);
      }
      failed = true;
    }
    if (!ResetArchiveBit()) failed = true;
    UndoResetWrittenAhead();
    if (failed) ++ctx_.Fehler;
    return failed ? RowColor::RowFailed : RowColor::RowCopied;
  }

 private:
  void AppendEntry() {
    AppendDestEntry(ctx_, table_.Path(j_), table_.Size(j_), table_.Time(j_), scannedAttrs_);
  }

  // The scan lists the files of a folder together, so the last folder seen usually
  // is this one. A link on the way makes the creation and the copy fail: the run
  // acts beneath its anchored roots.
  void EnsureTargetFolder() {
    const std::size_t folderLength = dst_.rfind('/') + 1;
    std::string& known = pass_.knownTargetFolder;
    if (known.size() == folderLength && dst_.compare(0, folderLength, known) == 0) return;
    known.assign(dst_, 0, folderLength);
    if (pipeline_) pipeline_->ClaimFolder(known);
    if (!ahead_.done && !ctx_.fs.FolderExists(known)) {
      // The copy then fails for want of its folder; the log names this reason.
      folderFailure_ = ctx_.fs.CreateFolders(known);
      if (folderFailure_) known.clear();
    }
  }

  void CopyOrMove() {
    // A read-only target is replaced only with both boxes ticked.
    const platform::IfReadOnly ifReadOnly =
        ctx_.settings.Overwritero ? ReadOnlyFiles(ctx_) : platform::IfReadOnly::Refuse;
    // A further name of a source file copied already becomes a name of that copy.
    const bool severalLinks = !moving_ && (scannedAttrs_ & platform::kSeveralLinks) != 0;
    std::error_code& ec = failure_;
    // Nothing is replaced without its old version kept first, when versions are kept.
    ec = KeepVersion(ctx_, Side::Dest, dst_, false, version_);
    if (!ec && (!severalLinks ||
                !pass_.hardLinks.LinkToEarlierCopy(ctx_.fs, src_, dst_, ifReadOnly, copied_, ec)))
      ec = moving_ ? ctx_.fs.MoveFile(src_, dst_, ifReadOnly, pass_.moveBatch ? &moved_ : nullptr)
           : pipeline_ ? pipeline_->Copy(j_, src_, dst_, ifReadOnly, copied_)
                       : ctx_.fs.CopyFileWithVersion(src_, dst_, ifReadOnly, copied_);
    if (!ec && severalLinks) pass_.hardLinks.Remember(ctx_.fs, dst_, copied_);
    ok_ = !ec;
  }

  void Respell() {
    respelling_ = ctx_.fs.RenameEntry(dst_, NameOf(table_.Path(j_)));
    if (!respelling_) dst_ = respelled_;
  }

  // The appended entry, the failure the state store keeps, the folder written into.
  void RecordResult() {
    AppendEntry();
    if (!ok_) {
      NoteFailedCopy(ctx_);
      return;
    }
    const std::string_view sourceRelative = table_.Path(j_);
    const std::string_view destRelative = std::string_view(dst_).substr(ctx_.state.DestRoot.size());
    NoteFolderWritten(ctx_, sourceRelative.substr(0, sourceRelative.rfind('/') + 1),
                      destRelative.substr(0, destRelative.rfind('/') + 1));
  }

  void LogResult() {
    if (!ctx_.LogOn()) return;
    ctx_.log.Add((moving_ ? "Bewegt wird " : "Kopiert wird ") + LogName(src_) + " auf " +
                 LogName(dst_));
    ctx_.log.Add(std::string("Gelungen? ") + YesNoText(ok_));
    if (!ok_ && !version_.error) ctx_.LogError(folderFailure_ ? folderFailure_ : failure_);
  }

  // The archive bit is reset after a copy only, and not while the copy keeps a
  // spelling other than the source's: the next run tries again. False when the
  // reset failed.
  bool ResetArchiveBit() {
    resets_ = ok_ && ResetsArchiveBit(ctx_, scannedAttrs_) && !respelling_;
    if (!resets_) return true;
    // Ticked after the scan, which then left out the DOS bits: they are read now, or
    // the reset would clear the system and hidden bits it writes back.
    std::error_code ec;
    if (ctx_.sourceDosBits == platform::DosBits::Skip)
      ec = ctx_.fs.ReadAttributes(src_, scannedAttrs_);
    const std::uint32_t reset = WithArchiveReset(scannedAttrs_);
    // Written with the copy published ahead, from the same attributes.
    if (ahead_.archiveResetTried)
      ec = ahead_.archiveReset;
    else if (!ec)
      ec = ctx_.fs.WriteCopiedSourceAttributes(src_, reset, copied_);
    // A source that cannot keep the bit (no user attributes, read-only) has it kept
    // in the state store.
    const bool keptInStore = ec && KeepArchiveResetInStore(ctx_, j_, src_, ec, copied_);
    if (keptInStore) ec.clear();
    if (ec) {
      if (ctx_.LogOn()) {
        ctx_.log.Add("Dabei trat ein Fehler auf");
        ctx_.LogError(ec);
      }
      return false;
    }
    if (ctx_.Verbose()) {
      // A source changed since its copy keeps the bit: that version was never copied.
      std::uint32_t now = 0;
      if (!keptInStore && !ctx_.fs.ReadAttributes(src_, now) && (now & platform::kArchive) != 0)
        ctx_.log.Add("Archivattribut bleibt gesetzt bei " + LogName(src_) +
                     ": seit dem Kopieren geändert");
      else
        ctx_.log.Add("Archivattribut wird zurückgesetzt bei " + LogName(src_) + " auf " +
                     AttributeLetters(reset));
      ctx_.log.Add("Attribute werden gesetzt bei " + LogName(dst_) + " auf " +
                   AttributeLetters(scannedAttrs_));
    }
    return true;
  }

  // Written ahead, but the box was cleared meanwhile: the source gets back what it had.
  void UndoResetWrittenAhead() {
    if (ahead_.archiveResetTried && !ahead_.archiveReset && !resets_)
      (void)ctx_.fs.WriteAttributes(src_, scannedAttrs_);
  }

  RunContext& ctx_;
  const FileTable& table_;
  const std::size_t j_;
  CopyPassState& pass_;
  CopyPipeline* const pipeline_;
  const bool moving_ = ctx_.Deleteaftercopy;
  // As scanned; completed by the archive reset when the scan left out the DOS bits.
  std::uint32_t scannedAttrs_;
  std::string src_, dst_, respelled_;
  bool plain_ = false;
  CopyPipeline::Published ahead_;
  bool ok_ = false;
  bool resets_ = false;
  // Why the copy failed; a path that is not a plain relative one is not tried.
  std::error_code failure_ = std::make_error_code(std::errc::invalid_argument);
  std::error_code folderFailure_, respelling_;
  // The version the copy read: the reset marks that one, so that a change landing
  // between the copy and the reset keeps the bit set.
  platform::CopiedVersion copied_;
  // In the copy pass a move's source is removed with its batch, after a sync.
  platform::MovedSource moved_;
  // The replaced target's old version, kept before the copy.
  PendingVersion version_;
};

}  // namespace

RowColor TransferFile(RunContext& ctx, std::size_t j, bool realRun, CopyPassState& pass) {
  Transfer transfer(ctx, j, pass);
  ++ctx.Copied;
  if (const std::int64_t twin = CaseTwinOf(ctx, j); twin >= 0)
    return RefuseCaseTwin(ctx, j, realRun, transfer.Source(), transfer.Target(),
                          static_cast<std::size_t>(twin));
  return realRun ? transfer.CarryOut() : transfer.Report();
}

RowColor TransferFile(RunContext& ctx, std::size_t j, bool realRun) {
  CopyPassState alone;
  return TransferFile(ctx, j, realRun, alone);
}

}  // namespace zw
