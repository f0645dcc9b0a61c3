#include "engine/scan.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "common/platform/stop_signal.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/kept_times.h"
#include "engine/recorded_walk.h"
#include "engine/run_context.h"
#include "engine/target_folders.h"
#include "engine/tree_recording.h"
#include "engine/versions.h"

namespace zw {

using platform::DirEntry;
using platform::EntryKind;

void SplitFilterList(std::string_view filterText, std::vector<std::string>& patterns) {
  patterns.clear();
  for (std::size_t sep = filterText.find(';'); sep != std::string_view::npos;
       sep = filterText.find(';')) {
    patterns.emplace_back(filterText.substr(0, sep));
    filterText.remove_prefix(sep + 1);
  }
  if (!filterText.empty()) patterns.emplace_back(filterText);
}

void NoteFolderError(WalkOutcome& outcome, bool top, std::error_code error,
                     const std::string& folder, std::vector<std::string>* unreadable) {
  const bool missing = top && error == std::errc::no_such_file_or_directory;
  // A folder that fails after a good top one stays Incomplete.
  if (outcome == WalkOutcome::Complete || !missing)
    outcome = missing ? WalkOutcome::RootMissing : WalkOutcome::Incomplete;
  if (!missing && unreadable) unreadable->push_back(folder);
}

WalkOutcome WalkTree(platform::FileSystem& fs, std::string& path,
                     const std::function<void(const std::string& folder)>& beforeVisit,
                     const std::function<bool(std::string& path, const DirEntry& entry)>& onEntry,
                     platform::DosBits dosBits, std::vector<std::string>* unreadable) {
  // The subfolder names still to visit of every folder on the stack, back to back:
  // a frame's names follow those of the frame below it, so popping a frame only
  // truncates the two arrays and the walk allocates nothing per entry.
  std::string names;
  std::vector<std::size_t> nameEnds;
  struct Frame {
    std::size_t pathLength;
    std::size_t first, next, end;  // this folder's subfolders in nameEnds
  };
  std::vector<Frame> stack;
  const std::size_t rootLength = path.size();
  WalkOutcome outcome = WalkOutcome::Complete;

  const auto visit = [&](bool top) {
    if (beforeVisit) beforeVisit(path);
    const std::size_t first = nameEnds.size();
    const std::error_code ec = fs.ForEachEntry(path, dosBits, [&](const DirEntry& entry) {
      if (top && IsVersionsFolder(entry)) return;
      if (onEntry(path, entry) && entry.kind == EntryKind::Directory) {
        names.append(entry.name);
        nameEnds.push_back(names.size());
      }
    });
    if (ec) NoteFolderError(outcome, top, ec, path, unreadable);
    stack.push_back({path.size(), first, first, nameEnds.size()});
  };

  visit(true);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.end) {
      nameEnds.resize(frame.first);
      names.resize(frame.first == 0 ? 0 : nameEnds[frame.first - 1]);
      stack.pop_back();
      continue;
    }
    // A stop signal ends the walk at once, however large the tree; the run then
    // stops at its next polling point.
    if (platform::StopSignalReceived()) {
      outcome = WalkOutcome::Incomplete;
      break;
    }
    const std::size_t i = frame.next++;
    const std::size_t begin = i == 0 ? 0 : nameEnds[i - 1];
    path.resize(frame.pathLength);
    path.append(names, begin, nameEnds[i] - begin);
    path.push_back('/');
    visit(false);
  }
  path.resize(rootLength);
  return outcome;
}

namespace {

// The polling point before each folder visit, live or replayed. The zero-length
// sleep before each folder only hands the processor to other threads; nothing here
// waits for one, so it is left out.
void FolderVisited(RunContext& ctx) {
  if (SecondsSinceLastVisit(ctx) > 0.5) ctx.ProcessEvents();
}

// Hands a file of the folder in path to perFile if its name matches; path is
// restored afterwards.
void FileFound(std::string& path, std::string_view name, std::uint32_t attributes,
               std::int64_t size, const std::timespec& mtime, std::string_view pattern,
               const PerFileStep& perFile) {
  if (!MatchesWildcard(pattern, name)) return;
  const std::size_t folderLength = path.size();
  path.append(name);
  const std::string_view full = path;
  const ScanEntry entry{full.substr(folderLength), full, attributes, size, mtime};
  perFile(entry);
  path.resize(folderLength);
}

// Walks one tree on a worker thread (with helper threads of its own, see RecordWalk)
// into a recording, from construction on. The destructor stops the walk and waits
// for the threads, however the scan ends.
class TreeRecorder {
 public:
  TreeRecorder(platform::FileSystem& fs, const std::string& folder, platform::DosBits dosBits)
      : thread_([this, &fs, folder, dosBits] { Record(fs, folder, dosBits); }) {}
  ~TreeRecorder() {
    recording_.Cancel();
    thread_.join();
  }
  TreeRecorder(const TreeRecorder&) = delete;
  TreeRecorder& operator=(const TreeRecorder&) = delete;

  TreeRecording& Recording() { return recording_; }
  // The folders the walk could not read; complete once the recording is replayed.
  const std::vector<std::string>& Unreadable() const { return unreadable_; }

 private:
  void Record(platform::FileSystem& fs, const std::string& folder, platform::DosBits dosBits) {
    try {
      const WalkOutcome outcome =
          folder.empty()
              ? WalkOutcome::Complete
              : RecordWalk(fs, folder, dosBits, WalkHelpersPerTree(), recording_, &unreadable_);
      recording_.Finish(outcome);
    } catch (...) {
      recording_.Finish(WalkOutcome::Incomplete, std::current_exception());
    }
  }

  TreeRecording recording_;              // declared before the thread, which uses it
  std::vector<std::string> unreadable_;  // written by the thread before Finish
  std::thread thread_;
};

// A scan of one tree for one pattern from its recording: the same per-file steps and
// polling points as ScanTree, in the same order. The last replay frees the recording
// behind it.
WalkOutcome ReplayTree(RunContext& ctx, TreeRecording& recording, bool last,
                       std::string_view pattern, const PerFileStep& perFile) {
  TreeRecording::Reader reader(recording, last);
  TreeRecording::Item item;
  std::string path;
  while (reader.Next(item)) {
    if (item.folder) {
      path.assign(item.text);
      FolderVisited(ctx);
    } else {
      FileFound(path, item.text, item.attributes, item.size, item.mtime, pattern, perFile);
    }
  }
  return recording.Outcome();
}

}  // namespace

bool ListedAttributes(const DirEntry& entry, std::uint32_t& attributes) {
  if (entry.kind == EntryKind::Directory) return false;
  attributes = entry.attributes;
  if (entry.kind == EntryKind::Symlink) attributes |= platform::kReparsePoint;
  if (entry.kind == EntryKind::Other) attributes |= platform::kSpecialFile;
  return true;
}

WalkOutcome ScanTree(RunContext& ctx, const std::string& folder, std::string_view pattern,
                     const PerFileStep& perFile, platform::DosBits dosBits,
                     std::vector<std::string>* unreadable) {
  if (folder.empty()) return WalkOutcome::Complete;
  std::string path = IncludeTrailingChar(folder, '/');
  return WalkTree(
      ctx.fs, path, [&](const std::string&) { FolderVisited(ctx); },
      [&](std::string& current, const DirEntry& e) {
        if (e.kind == EntryKind::Directory) return true;
        std::uint32_t attributes = 0;
        if (ListedAttributes(e, attributes))
          FileFound(current, e.name, attributes, e.size, e.mtime, pattern, perFile);
        return false;
      },
      dosBits, unreadable);
}

std::string DestScanFolder(const RunContext& ctx, const std::string& sourcePath) {
  const RunState& s = ctx.state;
  const std::string source = IncludeTrailingChar(sourcePath, '/');
  // The source's relative paths begin with its own folder name when its parent is
  // the source root.
  if (!s.CreateParentFolder || source.size() <= s.SourceRoot.size() ||
      source.compare(0, s.SourceRoot.size(), s.SourceRoot) != 0)
    return s.DestRoot;
  return s.DestRoot + source.substr(s.SourceRoot.size());
}

platform::DosBits SourceDosBitsNeeded(const RunContext& ctx) {
  // The system and DOS hidden bits decide which entries are taken; the archive bit
  // serves the archive-only rule and the archive reset, which writes every DOS bit
  // back (its box is read live, so ticked at scan time counts); the long log lists
  // them all. Otherwise nothing looks at them: the stat gives read-only and the name
  // the leading dot. Should the long log or the reset be ticked later, the run reads
  // the attributes afresh where it needs them (dump, reset).
  const RunState& s = ctx.state;
  const bool needed = ctx.Verbose() || !s.IncludeSystem || !s.IncludeHidden ||
                      ctx.options.onlyArchiveBitSet || ctx.options.live.resetArchiveBit;
  return needed ? platform::DosBits::Read : platform::DosBits::Skip;
}

platform::DosBits DestDosBitsNeeded(const RunContext& ctx) {
  // Only the table dump of the long log shows the destination's attributes.
  return ctx.Verbose() ? platform::DosBits::Read : platform::DosBits::Skip;
}

namespace {

// A FIFO, socket or device of the source, once however many patterns it matches.
void NoteSpecialFile(RunState& state, std::string_view path) {
  if (state.SpecialFileSet.emplace(path).second) state.SpecialFiles.emplace_back(path);
}

// Records the entry in table, or marks its first unmarked occurrence in mark mode;
// true when an entry was appended.
bool RecordEntry(RunContext& ctx, FileTable& table, std::int32_t rootLength, const ScanEntry& entry,
                 std::string_view scannedText) {
  const auto cut = static_cast<std::size_t>(rootLength < 0 ? 0 : rootLength);
  const std::string_view relative =
      entry.path.size() < cut ? std::string_view() : entry.path.substr(cut);
  if (ctx.state.MarkMode) {
    const std::int64_t found = table.Find(relative);
    if (found >= 0) table.SetMark(static_cast<std::size_t>(found), FileTable::Mark::Scan);
    return false;
  }
  // A file that two patterns match is one entry, where the first of them put it.
  if (ctx.state.SkipListed && table.HoldsExactly(relative)) return false;
  const std::size_t count = table.Count();
  if (table.AtGrowthStep()) {
    ctx.host.SetStatusText(0, std::to_string(count) + std::string(scannedText));
    ctx.ProcessEvents();
    // Once aborted the count stays at this step, so no later entry is recorded.
    if (ctx.state.AbortRequested) return false;
  }
  const std::timespec kept = OnTimeGrid(entry.mtime, ctx.state.TimeGridNs);
  table.Append(relative, entry.size, DateTimeFromFileTime(kept.tv_sec, kept.tv_nsec),
               entry.attributes);
  return true;
}

}  // namespace

void SourceEntryFound(RunContext& ctx, const ScanEntry& entry) {
  const RunState& s = ctx.state;
  const std::uint32_t a = entry.attributes;
  if (a & platform::kSpecialFile) {
    if (!s.MarkMode) NoteSpecialFile(ctx.state, entry.path);
    return;
  }
  const bool leftOut = ((a & platform::kSystem) && !s.IncludeSystem) ||
                       ((a & platform::kReadOnly) && !s.IncludeReadOnly) ||
                       ((a & platform::kHidden) && !s.IncludeHidden);
  // In mark mode an entry left out has nothing to mark.
  if (leftOut && s.MarkMode) return;
  FileTable& table = ctx.state.SourceFiles;
  if (RecordEntry(ctx, table, s.SourceRootLen, entry, " Quelldateien gescannt") && leftOut)
    table.SetMark(table.Count() - 1, FileTable::Mark::Attribute);
}

void DestEntryFound(RunContext& ctx, const ScanEntry& entry) {
  if (entry.attributes & platform::kSpecialFile) return;
  RecordEntry(ctx, ctx.state.DestFiles, ctx.state.DestRootLen, entry, " Zieldateien gescannt");
}

namespace {

// Adds folder to list unless it is there already (every pattern walks again).
void NoteUnreadable(std::vector<std::string>& list, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders)
    if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

// Exact lookups when both trees are on case-sensitive file systems; otherwise a
// file and its case variant are one file on one side and must pair up.
FileTable::NameMatch NameMatchFor(RunContext& ctx, const std::string& sourceFolder,
                                  const std::string& destFolder) {
  // Probed with the roots' other properties at the start of a run, else now.
  const RunState& state = ctx.state;
  const auto caseOf = [&](const std::string& folder, const platform::FileSystemProperties& probed) {
    return state.FileSystemsProbed ? probed.nameCase : ctx.fs.NameCaseOf(folder);
  };
  ctx.state.DestFoldsCase = caseOf(destFolder, state.DestFs) == platform::NameCase::Insensitive;
  const bool exact = caseOf(sourceFolder, state.SourceFs) == platform::NameCase::Sensitive &&
                     !ctx.state.DestFoldsCase;
  return exact ? FileTable::NameMatch::Exact : FileTable::NameMatch::IgnoreCase;
}

}  // namespace

bool ScanTrees(RunContext& ctx, const std::string& sourcePath, const std::string& destPath,
               const std::string& filterText, bool negate, bool realRun) {
  RunState& state = ctx.state;
  std::vector<std::string> patterns;
  SplitFilterList(filterText, patterns);

  state.UnreadableFolders.clear();
  state.SpecialFiles.clear();
  state.SpecialFileSet.clear();
  if (!DeriveRunRoots(ctx, sourcePath, destPath)) return false;
  const std::string destFolder = DestScanFolder(ctx, sourcePath);
  const FileTable::NameMatch match = NameMatchFor(ctx, sourcePath, destFolder);
  state.SourceFiles.Clear(match);
  state.DestFiles.Clear(match);
  state.SourceScanComplete = true;
  state.DestScanComplete = true;
  const platform::DosBits sourceDosBits = SourceDosBitsNeeded(ctx);
  const platform::DosBits destDosBits = DestDosBitsNeeded(ctx);
  state.SourceFiles.SetHoldsDosBits(sourceDosBits == platform::DosBits::Read);
  state.DestFiles.SetHoldsDosBits(destDosBits == platform::DosBits::Read);

  const PerFileStep sourceStep = [&](const ScanEntry& entry) { SourceEntryFound(ctx, entry); };
  const PerFileStep destStep = [&](const ScanEntry& entry) {
    // A temporary file of a copy that a killed run left behind (the destination's
    // lock says no run uses it now) is no file of the tree: removed, not listed.
    if (platform::IsCopyTempName(entry.name)) {
      if (realRun) (void)ctx.fs.DeleteFile(std::string(entry.path));
      return;
    }
    DestEntryFound(ctx, entry);
  };

  // Where the file system allows it, each tree is walked once, by worker threads of
  // its own, and every scan of a pattern replays that walk here: the same entries in
  // the same order reach the same per-file steps, status texts and polling points as
  // in walks of their own, one after another. Nothing writes to either tree while it
  // is walked, so walking early sees what walking later would. A backup run clears
  // its folder between the two sides' scans, so its destination walk starts only
  // then; otherwise both trees are walked at once.
  const bool backup = state.BackupCount > 0;
  const std::size_t scansPerSide = patterns.size() + (negate ? 1 : 0);
  const bool concurrent = scansPerSide > 0 && ctx.fs.SupportsConcurrentCalls();
  std::optional<TreeRecorder> sourceRecorder, destRecorder;
  const auto startRecorder = [&](std::optional<TreeRecorder>& recorder, const std::string& folder,
                                 platform::DosBits dosBits) {
    if (concurrent) recorder.emplace(ctx.fs, folder, dosBits);
  };
  startRecorder(sourceRecorder, sourcePath, sourceDosBits);
  if (!backup) startRecorder(destRecorder, destFolder, destDosBits);
  std::size_t sourceScans = 0, destScans = 0;

  // The destination side walks the run's own target folder: walking the chosen folder
  // would take files of other date or backup folders in under wrong relative paths.
  // A destination root that does not exist yet (a new date or backup folder) holds
  // nothing; a source that has vanished since the run began must not pass for empty,
  // or the destination deletion pass would take every file there for an orphan.
  // With the parent-folder option only the source's own folder of the destination is
  // walked (see DestScanFolder).
  const auto scan = [&](std::optional<TreeRecorder>& recorder, std::size_t& scans,
                        const std::string& folder, std::string_view pattern,
                        const PerFileStep& step, platform::DosBits dosBits) {
    std::vector<std::string> unreadable;
    WalkOutcome outcome;
    if (recorder) {
      const bool last = ++scans == scansPerSide;
      outcome = ReplayTree(ctx, recorder->Recording(), last, pattern, step);
      if (last) unreadable = recorder->Unreadable();
    } else {
      outcome = ScanTree(ctx, folder, pattern, step, dosBits, &unreadable);
    }
    NoteUnreadable(state.UnreadableFolders, unreadable);
    return outcome;
  };
  const auto scanSource = [&](std::string_view pattern) {
    const WalkOutcome outcome =
        scan(sourceRecorder, sourceScans, sourcePath, pattern, sourceStep, sourceDosBits);
    if (outcome != WalkOutcome::Complete) state.SourceScanComplete = false;
  };
  const auto scanDest = [&](std::string_view pattern) {
    const WalkOutcome outcome =
        scan(destRecorder, destScans, destFolder, pattern, destStep, destDosBits);
    if (outcome == WalkOutcome::Incomplete) state.DestScanComplete = false;
  };
  const auto scanSourcePattern = [&](std::string_view pattern) {
    ctx.host.SetStatusColor(kDarkRed);
    scanSource(pattern);
    ctx.host.SetStatusText(0, std::to_string(state.SourceFiles.Count()) + " Quelldateien gefunden");
  };
  const auto scanDestPattern = [&](std::string_view pattern) {
    ctx.host.SetStatusColor(kDarkGreen);
    scanDest(pattern);
    ctx.host.SetStatusText(0, std::to_string(state.DestFiles.Count()) + " Zieldateien gefunden");
    ctx.ProcessEvents();
  };

  // One scan per pattern and side, as the table order (all matches of the first
  // pattern, then of the next) and the status texts and polling points between the
  // scans require. The negated filter first takes in every file and then marks the
  // matches of each pattern. A backup run scans the source with every pattern, then
  // clears the backup folder (or, when the source holds nothing, leaves it as it is
  // and scans no further), and then scans the destination with every pattern.
  state.MarkMode = false;
  state.SkipListed = false;
  if (negate) {
    scanSource("*.*");
    if (!backup) scanDest("*.*");
    state.MarkMode = true;
    if (state.AbortRequested) return true;
  }
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    state.SkipListed = p > 0;
    scanSourcePattern(patterns[p]);
    if (state.AbortRequested) return true;
    ctx.ProcessEvents();
    if (!backup) scanDestPattern(patterns[p]);
  }
  if (!backup || state.AbortRequested || !StartBackupGeneration(ctx, sourcePath, realRun))
    return true;
  // A stop signal that ended the clearing ends the run here.
  ctx.ProcessEvents();
  if (state.AbortRequested) return true;
  startRecorder(destRecorder, destFolder, destDosBits);
  if (negate) {
    state.MarkMode = false;
    scanDest("*.*");
    state.MarkMode = true;
  }
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    state.SkipListed = p > 0;
    scanDestPattern(patterns[p]);
  }
  return true;
}

double SecondsSinceLastVisit(RunContext& ctx) {
  const DateTime now = ctx.now();
  const double seconds = (now - ctx.lastVisit) * 86400.0;
  ctx.lastVisit = now;
  return seconds;
}

}  // namespace zw
