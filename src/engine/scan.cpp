#include "engine/scan.h"

#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/run_context.h"
#include "engine/target_folders.h"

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

WalkOutcome WalkTree(platform::FileSystem& fs, std::string& path,
                     const std::function<void(const std::string& folder)>& beforeVisit,
                     const std::function<bool(std::string& path, const DirEntry& entry)>& onEntry) {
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
    const std::error_code ec = fs.ForEachEntry(path, [&](const DirEntry& entry) {
      if (onEntry(path, entry) && entry.kind == EntryKind::Directory) {
        names.append(entry.name);
        nameEnds.push_back(names.size());
      }
    });
    if (ec)
      outcome = top && ec == std::errc::no_such_file_or_directory ? WalkOutcome::RootMissing
                                                                  : WalkOutcome::Incomplete;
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

WalkOutcome ScanTree(RunContext& ctx, const std::string& folder, std::string_view pattern,
                     const PerFileStep& perFile) {
  if (folder.empty()) return WalkOutcome::Complete;
  std::string path = IncludeTrailingChar(folder, '/');
  return WalkTree(
      ctx.fs, path,
      [&](const std::string&) {
        // The zero-length sleep before each folder only hands the processor to other
        // threads; nothing here waits for one, so it is left out.
        if (SecondsSinceLastVisit(ctx) > 0.5) ctx.host.ProcessEvents();
      },
      [&](std::string& current, const DirEntry& e) {
        if (e.kind == EntryKind::Directory) return true;
        // FIFOs, sockets and devices: reading them would block or make no sense.
        if (e.kind == EntryKind::Other || !MatchesWildcard(pattern, e.name)) return false;
        const std::size_t folderLength = current.size();
        current.append(e.name);
        const std::string_view full = current;
        const ScanEntry entry{full.substr(folderLength), full, e.attributes, e.size, e.mtime};
        perFile(full.substr(0, folderLength), entry);
        current.resize(folderLength);
        return false;
      });
}

namespace {

// Records the entry in table, or marks its first unmarked occurrence in mark mode.
void RecordEntry(RunContext& ctx, FileTable& table, std::int32_t rootLength,
                 const ScanEntry& entry, std::string_view scannedText) {
  const auto cut = static_cast<std::size_t>(rootLength < 0 ? 0 : rootLength);
  const std::string_view relative = entry.path.size() < cut ? std::string_view() : entry.path.substr(cut);
  if (ctx.state.MarkMode) {
    const std::int64_t found = table.Find(relative);
    if (found >= 0) table.SetMark(static_cast<std::size_t>(found), FileTable::Mark::Scan);
    return;
  }
  const std::size_t count = table.Count();
  if (table.AtGrowthStep()) {
    ctx.host.SetStatusText(0, std::to_string(count) + std::string(scannedText));
    ctx.host.ProcessEvents();
    // Once aborted the count stays at this step, so no later entry is recorded.
    if (ctx.state.AbortRequested) return;
  }
  table.Append(relative, entry.size, DateTimeFromFileTime(entry.mtime.tv_sec, entry.mtime.tv_nsec),
               entry.attributes);
}

}  // namespace

void SourceEntryFound(RunContext& ctx, std::string_view, const ScanEntry& entry) {
  const RunState& s = ctx.state;
  const std::uint32_t a = entry.attributes;
  if (((a & platform::kSystem) && !s.IncludeSystem) ||
      ((a & platform::kReadOnly) && !s.IncludeReadOnly) ||
      ((a & platform::kHidden) && !s.IncludeHidden))
    return;
  RecordEntry(ctx, ctx.state.SourceFiles, s.SourceRootLen, entry, " Quelldateien gescannt");
}

void DestEntryFound(RunContext& ctx, std::string_view, const ScanEntry& entry) {
  RecordEntry(ctx, ctx.state.DestFiles, ctx.state.DestRootLen, entry, " Zieldateien gescannt");
}

void ScanTrees(RunContext& ctx, const std::string& sourcePath, const std::string& destPath,
               const std::string& filterText, bool negate, bool realRun) {
  RunState& state = ctx.state;
  std::vector<std::string> patterns;
  SplitFilterList(filterText, patterns);

  DeriveRunRoots(ctx, sourcePath, destPath, realRun);
  state.SourceFiles.Clear();
  state.DestFiles.Clear();
  state.SourceScanComplete = true;
  state.DestScanComplete = true;

  const PerFileStep sourceStep = [&](std::string_view folder, const ScanEntry& entry) {
    SourceEntryFound(ctx, folder, entry);
  };
  const PerFileStep destStep = [&](std::string_view folder, const ScanEntry& entry) {
    DestEntryFound(ctx, folder, entry);
  };
  // The destination side walks the run's own target folder: walking the chosen folder
  // would take files of other date or backup folders in under wrong relative paths.
  // A destination root that does not exist yet (a new date or backup folder) holds
  // nothing; a source that has vanished since the run began must not pass for empty,
  // or the destination deletion pass would take every file there for an orphan.
  const auto scanSource = [&](std::string_view pattern) {
    if (ScanTree(ctx, sourcePath, pattern, sourceStep) != WalkOutcome::Complete)
      state.SourceScanComplete = false;
  };
  const auto scanDest = [&](std::string_view pattern) {
    if (ScanTree(ctx, state.DestRoot, pattern, destStep) == WalkOutcome::Incomplete)
      state.DestScanComplete = false;
  };

  // One traversal per pattern and side, as the table order (all matches of the first
  // pattern, then of the next) and the status texts and polling points between the
  // scans require.
  state.MarkMode = negate;
  if (negate) {
    state.MarkMode = false;
    scanSource("*.*");
    scanDest("*.*");
    state.MarkMode = true;
    if (state.AbortRequested) return;
  }
  for (const std::string& pattern : patterns) {
    ctx.host.SetStatusColor(kDarkRed);
    scanSource(pattern);
    ctx.host.SetStatusText(0, std::to_string(state.SourceFiles.Count()) + " Quelldateien gefunden");
    if (state.AbortRequested) return;
    ctx.host.ProcessEvents();
    ctx.host.SetStatusColor(kDarkGreen);
    scanDest(pattern);
    ctx.host.SetStatusText(0, std::to_string(state.DestFiles.Count()) + " Zieldateien gefunden");
    ctx.host.ProcessEvents();
  }
}

double SecondsSinceLastVisit(RunContext& ctx) {
  const DateTime now = ctx.now();
  const double seconds = (now - ctx.lastVisit) * 86400.0;
  ctx.lastVisit = now;
  return seconds;
}

}  // namespace zw
