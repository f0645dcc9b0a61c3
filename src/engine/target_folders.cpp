#include "engine/target_folders.h"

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
    if (log) ctx.state.ScanMessages.push_back("Gelöscht würde " + path);
    return;
  }
  const std::error_code ec = remove();
  if (!log) return;
  ctx.state.ScanMessages.push_back(ec ? "Löschen von " + path + " scheiterte"
                                      : "Gelöscht wurde " + path);
}

}  // namespace

void DeriveRunRoots(RunContext& ctx, const std::string& sourcePath, const std::string& destPath,
                    bool realRun) {
  RunState& s = ctx.state;
  s.SourceRoot = IncludeTrailingChar(sourcePath, '/');
  s.DestRoot = IncludeTrailingChar(destPath, '/');
  if (s.CreateParentFolder) {
    const int p = LastPos("/", std::string_view(s.SourceRoot).substr(0, s.SourceRoot.size() - 1));
    // A source without parent ("/") stays its own root rather than becoming empty,
    // which would turn the relative paths into full paths.
    if (p > 0) s.SourceRoot.resize(static_cast<std::size_t>(p));
  }
  s.SourceRootLen = static_cast<std::int32_t>(s.SourceRoot.size());
  if (s.CreateDateFolder) s.DestRoot += IsoDateText(ctx.now()) + "/";
  if (s.BackupCount > 0) {
    s.DestRoot += "Backup" + std::to_string(s.BackupNumber);
    // Compared before adding, so that the largest number wraps instead of overflowing.
    s.BackupNumber = s.BackupNumber >= s.BackupCount ? 1 : s.BackupNumber + 1;
    s.DestRoot += '/';
    ClearBackupFolder(ctx, realRun);
  }
  s.DestRootLen = static_cast<std::int32_t>(s.DestRoot.size());
}

void ClearBackupFolder(RunContext& ctx, bool realRun) {
  const std::string& root = ctx.state.DestRoot;
  // Links are listed as files: deleting one removes the link, never what it points to.
  std::vector<std::string> list;
  ListFiles(ctx.fs, root, "*.*", list, true);
  for (const std::string& file : list) {
    if (platform::StopSignalReceived()) return;
    ClearEntry(ctx, file, realRun, [&] {
      RemoveReadOnly(ctx, file);
      return ctx.fs.DeleteFile(file);
    });
  }
  list.clear();
  ListFolders(ctx, root, "*.*", list);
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
        if (SecondsSinceLastVisit(ctx) > 0.5) ctx.host.ProcessEvents();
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

void RemoveReadOnly(RunContext& ctx, const std::string& path) {
  if (!ctx.state.ResetArchiveBit) return;
  std::uint32_t attributes = 0;
  if (ctx.fs.ReadAttributes(path, attributes)) return;
  (void)ctx.fs.WriteAttributes(path, (attributes & ~std::uint32_t{platform::kReadOnly}) & 0xFFFFu);
}

}  // namespace zw
