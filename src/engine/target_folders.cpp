#include "engine/target_folders.h"

#include <algorithm>

#include "common/case_fold.h"
#include "common/platform/stop_signal.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/run_context.h"
#include "engine/scan.h"

namespace zw {

using platform::DirEntry;
using platform::EntryKind;

namespace {

// The platform reports a dot name as hidden.
bool HiddenOrSystem(const DirEntry& e) {
  return (e.attributes & (platform::kHidden | platform::kSystem)) != 0;
}

// Deletes (real run) or reports one entry of the clearing.
void ClearEntry(RunContext& ctx, const std::string& path, bool realRun,
                const std::function<std::error_code()>& remove) {
  const bool log = ctx.state.LogEnabled;
  if (!realRun) {
    if (log) ctx.state.ScanMessages.push_back("Gelöscht würde " + LogName(path));
    return;
  }
  const std::error_code ec = remove();
  if (ec) ctx.state.FailedClearings.push_back(path);
  if (!log) return;
  if (!ec) {
    ctx.state.ScanMessages.push_back("Gelöscht wurde " + LogName(path));
    return;
  }
  ctx.state.ScanMessages.push_back("Löschen von " + LogName(path) + " scheiterte");
  ctx.state.ScanMessages.push_back(ErrorLine(ec));
}

// Whether folder (ending in "/") lies in other or is other, after resolving links;
// with ignoreCase as a case-insensitive file system compares names.
bool Within(const std::string& folder, const std::string& other, bool ignoreCase) {
  if (folder.size() < other.size()) return false;
  const std::string_view head = std::string_view(folder).substr(0, other.size());
  return ignoreCase ? EqualSimpleFold(head, other) : head == other;
}

// The resolved folder, ending in "/", or empty when it cannot be resolved.
std::string Resolved(RunContext& ctx, const std::string& folder) {
  std::string resolved;
  if (ctx.fs.ResolvePath(folder, resolved)) return {};
  return IncludeTrailingChar(resolved, '/');
}

// Whether the tree at inner lies in the tree at outer or is it.
bool Inside(const platform::FolderPlace& inner, const platform::FolderPlace& outer) {
  return std::any_of(inner.holders.begin(), inner.holders.end(), [&](const platform::FolderId& id) {
    return std::find(outer.reach.begin(), outer.reach.end(), id) != outer.reach.end();
  });
}

// Judged by identity, through the run's anchored handles, so that a bind mount, a
// link changed since the roots were opened and another spelling of one folder all
// count; and by resolved names, compared as the file system compares them, since a
// FUSE file system may give each spelling an inode of its own.
bool TreesOverlap(RunContext& ctx, const std::string& one, const std::string& other) {
  platform::FolderPlace a, b;
  if (!ctx.fs.PlaceOf(one, a) && !ctx.fs.PlaceOf(other, b) && (Inside(a, b) || Inside(b, a)))
    return true;
  const std::string x = Resolved(ctx, one);
  const std::string y = Resolved(ctx, other);
  if (x.empty() || y.empty()) return false;
  const bool ignoreCase = ctx.fs.NameCaseOf(x) == platform::NameCase::Insensitive &&
                          ctx.fs.NameCaseOf(y) == platform::NameCase::Insensitive;
  return Within(x, y, ignoreCase) || Within(y, x, ignoreCase);
}

// A derived folder (date or backup folder) that is a link to a folder would carry the
// clearing, the copies and the deletions out of the destination.
// Asked without following the link itself, since beneath the run's anchored roots no
// link is followed: something that is not a folder there but leads to one.
bool DerivedFolderIsLink(RunContext& ctx, const std::string& folder) {
  const std::string path = folder.substr(0, folder.size() - 1);
  if (!ctx.fs.FileExists(path)) return false;
  std::string resolved;
  return !ctx.fs.ResolvePath(path, resolved) && resolved != path && ctx.fs.FolderExists(resolved);
}

}  // namespace

bool DeriveRunRoots(RunContext& ctx, const std::string& sourcePath, const std::string& destPath) {
  RunState& s = ctx.state;
  s.Refusal.clear();
  s.FailedClearings.clear();
  s.BackupSkipped = false;
  s.SourceRoot = IncludeTrailingChar(sourcePath, '/');
  s.DestRoot = IncludeTrailingChar(destPath, '/');
  if (s.CreateParentFolder) {
    const int p = LastPos("/", std::string_view(s.SourceRoot).substr(0, s.SourceRoot.size() - 1));
    // A source without parent ("/") stays its own root rather than becoming empty,
    // which would turn the relative paths into full paths.
    if (p > 0) s.SourceRoot.resize(static_cast<std::size_t>(p));
  }
  s.SourceRootLen = static_cast<std::int32_t>(s.SourceRoot.size());
  std::vector<std::string> derived;
  if (s.CreateDateFolder) {
    s.DestRoot += IsoDateText(ctx.now()) + "/";
    derived.push_back(s.DestRoot);
  }
  if (s.BackupCount > 0) {
    s.DestRoot += "Backup" + std::to_string(s.BackupNumber);
    s.DestRoot += '/';
    derived.push_back(s.DestRoot);
  }
  s.DestRootLen = static_cast<std::int32_t>(s.DestRoot.size());

  // Checked before anything is cleared.
  // The log beside an unattended job's script says why nothing happened.
  const auto refuse = [&](std::string message) {
    ctx.Log(message);
    return ctx.Refuse(std::move(message));
  };
  for (const std::string& folder : derived)
    if (DerivedFolderIsLink(ctx, folder))
      return refuse("Sicherungsordner ist ein Link: " +
                    LogName(std::string_view(folder).substr(0, folder.size() - 1)));
  // Trees that overlap would copy into themselves and delete their own files as
  // orphans of themselves.
  if (TreesOverlap(ctx, sourcePath, DestScanFolder(ctx, sourcePath)))
    return refuse("Quell- und Zielverzeichnis überschneiden sich !");
  return true;
}

bool StartBackupGeneration(RunContext& ctx, const std::string& sourcePath, bool realRun) {
  RunState& s = ctx.state;
  if (s.BackupCount <= 0) return true;
  // An empty source is most likely an unmounted disk's mount point: clearing would
  // throw away a generation and put nothing in its place.
  if (!s.SourceFiles.HasUnmarkedEntry()) {
    s.BackupSkipped = true;
    return false;
  }
  // Compared before adding, so that the largest number wraps instead of overflowing.
  s.BackupNumber = s.BackupNumber >= s.BackupCount ? 1 : s.BackupNumber + 1;
  // With the parent-folder option the backup folder holds one folder per source, and
  // the jobs that share the ring keep each other's.
  ClearBackupFolder(ctx, DestScanFolder(ctx, sourcePath), realRun);
  return true;
}

void ClearBackupFolder(RunContext& ctx, const std::string& folder, bool realRun) {
  // Links are listed as files: deleting one removes the link, never what it points to.
  std::vector<std::string> list;
  ListFiles(ctx.fs, folder, "*.*", list, true);
  for (const std::string& file : list) {
    if (platform::StopSignalReceived()) return;
    ClearEntry(ctx, file, realRun, [&] { return ctx.fs.DeleteFile(file, ReadOnlyFiles(ctx)); });
  }
  list.clear();
  ListFolders(ctx, folder, "*.*", list);
  // Reverse list order puts every folder before the folder that holds it.
  for (auto it = list.rbegin(); it != list.rend() && !platform::StopSignalReceived(); ++it)
    ClearEntry(ctx, *it, realRun, [&] { return ctx.fs.RemoveFolder(*it); });
}

void ListFiles(platform::FileSystem& fs, const std::string& folder, std::string_view pattern,
               std::vector<std::string>& list, bool recursive) {
  list.clear();
  if (folder.empty()) return;
  std::string path = IncludeTrailingChar(folder, '/');
  WalkTree(fs, path, nullptr, [&](std::string& current, const DirEntry& e) {
    if (e.kind == EntryKind::Directory) return recursive;
    if (MatchesWildcard(pattern, e.name)) {
      std::string full = current;
      full.append(e.name);
      list.push_back(std::move(full));
    }
    return false;
  });
}

void ListFolders(RunContext& ctx, const std::string& folder, std::string_view pattern,
                 std::vector<std::string>& list) {
  if (folder.empty()) return;
  std::string path = IncludeTrailingChar(folder, '/');
  WalkTree(
      ctx.fs, path,
      [&](const std::string&) {
        // The zero-length sleep of each visit is left out, as in the scan.
        if (SecondsSinceLastVisit(ctx) > 0.5) ctx.ProcessEvents();
      },
      [&](std::string& current, const DirEntry& e) {
        if (e.kind != EntryKind::Directory || HiddenOrSystem(e)) return false;
        if (MatchesWildcard(pattern, e.name)) {
          std::string full = current;
          full.append(e.name);
          list.push_back(std::move(full));
        }
        return true;
      });
}

platform::IfReadOnly ReadOnlyFiles(const RunContext& ctx) {
  return ctx.state.ResetArchiveBit ? platform::IfReadOnly::Proceed : platform::IfReadOnly::Refuse;
}

}  // namespace zw
