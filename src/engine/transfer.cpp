#include "engine/transfer.h"

#include "common/strings.h"
#include "common/text_encoding.h"
#include "engine/copy_pass.h"
#include "engine/copy_pipeline.h"
#include "engine/entry_outcome.h"
#include "engine/folder_attributes.h"
#include "engine/move_batch.h"
#include "engine/outcome_report.h"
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
  return ctx.options.live.resetArchiveBit && !ctx.options.moveFiles &&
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

  // A test run: what would be copied, and the entry it would append.
  TransferOutcome Report() {
    ShowProgress(ctx_, "Kopiert würde", table_.Path(j_));
    AppendEntry();
    if (!respelled_.empty()) dst_ = std::move(respelled_);
    TransferOutcome outcome;
    Complete(outcome, TransferAction::WouldCopy);
    return outcome;
  }

  // A case twin is not copied: on the destination its copy would replace its twin's.
  // Reported as a failed copy, with the reason.
  TransferOutcome RefuseCaseTwin(bool realRun, std::size_t twin) {
    ShowProgress(ctx_, realRun ? "Kopiert wird" : "Kopiert würde", table_.Path(j_));
    AppendEntry();
    if (realRun) NoteFailedCopy(ctx_);
    TransferOutcome outcome;
    Complete(outcome, !realRun  ? TransferAction::WouldCopy
                      : moving_ ? TransferAction::Move
                                : TransferAction::Copy);
    outcome.caseTwin = static_cast<std::int64_t>(twin);
    return outcome;
  }

  // A real run: the copy or move and what follows from it.
  TransferOutcome CarryOut() {
    ShowProgress(ctx_, "Kopiert wird", table_.Path(j_));
    ctx_.ProcessEvents();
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
    SettledVersion version = SettleVersion(ctx_, version_, ok_, dst_);
    if (ok_ && moved_.Pending()) {
      moved_.target = dst_;  // respelt, perhaps
      pass_.moveBatch->Add(std::move(moved_), j_, table_.Size(j_));
    }
    TransferOutcome outcome;
    outcome.done = ok_;
    outcome.folderError = folderFailure_;
    outcome.copyError = failure_;
    outcome.version = std::move(version);
    outcome.respellingError = respelling_;
    ResetArchiveBit(outcome);
    UndoResetWrittenAhead();
    Complete(outcome, moving_ ? TransferAction::Move : TransferAction::Copy);
    return outcome;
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
        ctx_.options.live.overwriteReadOnly ? ReadOnlyFiles(ctx_) : platform::IfReadOnly::Refuse;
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
    if (!pass_.writtenFolders) return;
    const std::string_view sourceRelative = table_.Path(j_);
    const std::string_view destRelative = std::string_view(dst_).substr(ctx_.state.DestRoot.size());
    pass_.writtenFolders->Note(sourceRelative.substr(0, sourceRelative.rfind('/') + 1),
                               destRelative.substr(0, destRelative.rfind('/') + 1));
  }

  // The archive bit is reset after a copy only, and not while the copy keeps a
  // spelling other than the source's: the next run tries again.
  void ResetArchiveBit(TransferOutcome& outcome) {
    resets_ = ok_ && ResetsArchiveBit(ctx_, scannedAttrs_) && !respelling_;
    if (!resets_) return;
    // Ticked after the scan, which then left out the DOS bits: they are read now, or
    // the reset would clear the system and hidden bits it writes back.
    std::error_code ec;
    if (!table_.HoldsDosBits()) ec = ctx_.fs.ReadAttributes(src_, scannedAttrs_);
    const std::uint32_t reset = WithArchiveReset(scannedAttrs_);
    // Written with the copy published ahead, from the same attributes.
    if (ahead_.archiveResetTried)
      ec = ahead_.archiveReset;
    else if (!ec)
      ec = ctx_.fs.WriteCopiedSourceAttributes(src_, reset, copied_);
    outcome.resetAttributes = reset;
    outcome.targetAttributes = scannedAttrs_;
    // A source that cannot keep the bit (no user attributes, read-only) has it kept
    // in the state store.
    if (ec && KeepArchiveResetInStore(ctx_, j_, src_, ec, copied_)) {
      outcome.archive = ArchiveReset::KeptInStore;
    } else if (ec) {
      outcome.archive = ArchiveReset::Failed;
      outcome.archiveError = ec;
    } else {
      // A change landing after the copy sets the bit again; only the detailed log
      // tells it, so the source is looked at only then.
      std::uint32_t now = 0;
      outcome.archive =
          ctx_.Verbose() && !ctx_.fs.ReadAttributes(src_, now) && (now & platform::kArchive) != 0
              ? ArchiveReset::SourceChanged
              : ArchiveReset::Written;
    }
  }

  // The facts every transfer reports; the paths move into them, as the last step.
  void Complete(TransferOutcome& outcome, TransferAction action) {
    outcome.entry = j_;
    outcome.action = action;
    outcome.source = std::move(src_);
    outcome.target = std::move(dst_);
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
  const bool moving_ = ctx_.options.moveFiles;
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

TransferOutcome CarryOutTransfer(RunContext& ctx, std::size_t j, bool realRun,
                                 CopyPassState& pass) {
  Transfer transfer(ctx, j, pass);
  if (const std::int64_t twin = CaseTwinOf(ctx, j); twin >= 0)
    return transfer.RefuseCaseTwin(realRun, static_cast<std::size_t>(twin));
  return realRun ? transfer.CarryOut() : transfer.Report();
}

RowColor TransferFile(RunContext& ctx, std::size_t j, bool realRun, CopyPassState& pass) {
  ReportTransferBegun(ctx);
  const TransferOutcome outcome = CarryOutTransfer(ctx, j, realRun, pass);
  const RowColor color = ReportTransfer(ctx, outcome);
  // A transfer carried out let the window catch up before its copy; a report only
  // or a refusal does so after its lines.
  if (outcome.action == TransferAction::WouldCopy || outcome.caseTwin >= 0) ctx.ProcessEvents();
  return color;
}

RowColor TransferFile(RunContext& ctx, std::size_t j, bool realRun) {
  CopyPassState alone;
  return TransferFile(ctx, j, realRun, alone);
}

}  // namespace zw
