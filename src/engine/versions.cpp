#include "engine/versions.h"

#include <algorithm>
#include <cstdio>

#include "common/strings.h"
#include "engine/run_context.h"
#include "engine/scan.h"

namespace zw {

namespace {

using platform::DirEntry;
using platform::EntryKind;

std::string RunFolderName(DateTime time) {
  const CalendarTime t = DecodeDateTime(time);
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d %02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return name;
}

// The root the table paths of side are relative to.
const std::string& TableRootOf(const RunContext& ctx, Side side) {
  return side == Side::Source ? ctx.state.SourceRoot : ctx.state.DestRoot;
}

// The root whose versions folder keeps the side's files: the chosen source folder
// (the table root is its parent when the parent folder is created), the destination
// root with its date or backup folder.
std::string RootOf(const RunContext& ctx, Side side) {
  if (side == Side::Dest) return ctx.state.DestRoot;
  return ctx.state.SourcePath.empty() ? std::string()
                                      : IncludeTrailingChar(ctx.state.SourcePath, '/');
}

// The run's folder name: the time of its first kept file; a second run within the
// same second takes the next free " (n)" after it, on both sides alike.
const std::string& RunFolder(RunContext& ctx) {
  std::string& name = ctx.versions.runFolder;
  if (!name.empty()) return name;
  const std::string base = RunFolderName(ctx.now());
  for (int n = 1;; ++n) {
    name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
    const auto taken = [&](Side side) {
      return ctx.fs.FolderExists(VersionsFolderOf(RootOf(ctx, side)) + name);
    };
    if (!taken(Side::Source) && !taken(Side::Dest)) return name;
  }
}

// Gives the file at path a second name at version: a hard link where the file system
// makes one, else a copy (content, time, mode and attributes).
std::error_code LinkOrCopy(platform::FileSystem& fs, const std::string& path,
                           const std::string& version) {
  if (std::error_code ec = fs.CreateFolders(FolderOf(version))) return ec;
  platform::CopiedVersion now;
  if (!fs.VersionOf(path, now) && now.known &&
      !fs.LinkFile(path, now, version, platform::IfReadOnly::Refuse))
    return {};
  return fs.CopyFile(path, version, platform::IfReadOnly::Refuse);
}

// Removes folder (ending in "/") with everything in it, read-only files too.
std::error_code RemoveTree(platform::FileSystem& fs, const std::string& folder) {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  std::string path = folder;
  const WalkOutcome walked = WalkTree(
      fs, path, [&](const std::string& current) { folders.push_back(current); },
      [&](std::string& current, const DirEntry& e) {
        if (e.kind == EntryKind::Directory) return true;
        files.push_back(current + std::string(e.name));
        return false;
      });
  std::error_code first;
  if (walked != WalkOutcome::Complete) first = std::make_error_code(std::errc::io_error);
  for (const std::string& file : files)
    if (std::error_code ec = fs.DeleteFile(file, platform::IfReadOnly::Proceed); ec && !first)
      first = ec;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (std::error_code ec = fs.RemoveFolder(*it); ec && !first) first = ec;
  return first;
}

void PruneSide(RunContext& ctx, const std::string& root, DateTime oldest) {
  if (root.empty()) return;
  const std::string folder = VersionsFolderOf(root);
  if (!ctx.fs.FolderExists(folder)) return;
  std::vector<std::string> expired;
  bool others = false;
  (void)ctx.fs.ForEachEntry(folder, platform::DosBits::Skip, [&](const DirEntry& e) {
    const std::optional<DateTime> time = RunFolderTime(e.name);
    if (e.kind == EntryKind::Directory && time && *time < oldest)
      expired.emplace_back(e.name);
    else
      others = true;
  });
  for (const std::string& name : expired) {
    const std::string path = folder + name + "/";
    if (const std::error_code ec = RemoveTree(ctx.fs, path)) {
      ctx.Log("Alte Fassungen nicht entfernt: " + LogName(path));
      ctx.LogError(ec);
      others = true;
    } else {
      ctx.Log("Alte Fassungen entfernt: " + LogName(path));
    }
  }
  if (!others) (void)ctx.fs.RemoveFolder(folder);
}

bool SameStamp(platform::FileSystem& fs, const std::string& path,
               const platform::FileStamp& expected) {
  platform::FileStamp now;
  if (fs.StampOf(path, now)) return false;
  return now.size == expected.size && now.mtimeNs == expected.mtimeNs;
}

}  // namespace

std::string VersionsFolderOf(const std::string& root) {
  std::string folder = IncludeTrailingChar(root, '/');
  folder.append(kVersionsFolder);
  folder.push_back('/');
  return folder;
}

std::optional<DateTime> RunFolderTime(std::string_view name) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  const std::string text(name.substr(0, 17));
  if (text.size() != 17 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d%2d%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      used != 17 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
    return std::nullopt;
  return EncodeDateTime(y, mo, d, h, mi, s);
}

void BeginVersions(RunContext& ctx, bool realRun) {
  const RunState& s = ctx.state;
  ctx.versions = {};
  ctx.versions.active =
      realRun && ctx.options.live.keepVersions && !s.CreateDateFolder && s.BackupCount <= 0;
}

std::error_code KeepVersion(RunContext& ctx, Side side, const std::string& path, bool deleting,
                            PendingVersion& pending) {
  pending = {};
  if (!ctx.versions.active || !ctx.fs.FileExists(path)) return {};
  const std::string root = RootOf(ctx, side);
  pending.side = side;
  pending.path = path;
  pending.deleting = deleting;
  if (root.empty() || !path.starts_with(root)) {
    pending.version = path;
    return pending.error = std::make_error_code(std::errc::invalid_argument);
  }
  pending.version = VersionsFolderOf(root) + RunFolder(ctx) + "/" + path.substr(root.size());
  pending.error = LinkOrCopy(ctx.fs, path, pending.version);
  // Gone meanwhile: nothing to keep, and the change finds nothing either.
  if (pending.error == std::errc::no_such_file_or_directory && !ctx.fs.FileExists(path))
    pending = {};
  return pending.error;
}

SettledVersion SettleVersion(RunContext& ctx, PendingVersion& pending, bool changed,
                             const std::string& path) {
  SettledVersion settled;
  if (pending.version.empty()) return settled;
  if (pending.error) {
    settled.state = SettledVersion::State::NotKept;
    settled.version = std::move(pending.version);
    settled.error = pending.error;
    return settled;
  }
  if (!changed) {
    (void)ctx.fs.DeleteFile(pending.version, platform::IfReadOnly::Proceed);
    return settled;
  }
  settled.state = SettledVersion::State::Kept;
  settled.version = pending.version;
  KeptVersion kept;
  kept.side = pending.side;
  kept.path = path;
  kept.relative = pending.path.substr(TableRootOf(ctx, pending.side).size());
  kept.version = std::move(pending.version);
  kept.deleted = pending.deleting;
  if (!kept.deleted) (void)ctx.fs.StampOf(path, kept.left);
  ctx.versions.kept.push_back(std::move(kept));
  pending = {};
  return settled;
}

void PruneVersions(RunContext& ctx) {
  const int days = ctx.options.live.versionDays;
  if (!ctx.versions.active || days <= 0) return;
  const DateTime oldest = ctx.now() - days;
  PruneSide(ctx, RootOf(ctx, Side::Source), oldest);
  PruneSide(ctx, RootOf(ctx, Side::Dest), oldest);
}

std::optional<std::string> VersionsSettingsLine(const RunContext& ctx) {
  const RunOptions::Live& live = ctx.options.live;
  if (!live.keepVersions) return std::nullopt;
  if (ctx.state.CreateDateFolder || ctx.state.BackupCount > 0)
    return "Ersetzte und gelöschte Dateien aufbewahren: Nein, nicht in Ordnern mit Datum oder "
           "Backupordnern";
  return "Ersetzte und gelöschte Dateien aufbewahren: Ja, " +
         (live.versionDays > 0 ? std::to_string(live.versionDays) + " Tage" : std::string("immer"));
}

std::string RestoreKeptVersion(platform::FileSystem& fs, const KeptVersion& kept) {
  if (!fs.FileExists(kept.version))
    return "Die alte Fassung ist nicht mehr vorhanden: " + kept.version;
  if (kept.deleted) {
    if (fs.FileExists(kept.path) || fs.FolderExists(kept.path))
      return "Die Datei ist inzwischen wieder vorhanden und wird nicht ersetzt: " + kept.path;
  } else if (!SameStamp(fs, kept.path, kept.left)) {
    return "Die Datei wurde seit dem Lauf geändert und wird nicht ersetzt: " + kept.path;
  }
  std::error_code ec = fs.CreateFolders(FolderOf(kept.path));
  if (!ec) ec = fs.CopyFile(kept.version, kept.path, platform::IfReadOnly::Proceed);
  if (ec)
    return "Die alte Fassung konnte nicht wiederhergestellt werden: " + kept.path + "\n" +
           ErrorLine(ec);
  return {};
}

std::vector<VersionRun> ListVersionRuns(platform::FileSystem& fs, const std::string& root) {
  std::vector<VersionRun> runs;
  const std::string folder = VersionsFolderOf(root);
  (void)fs.ForEachEntry(folder, platform::DosBits::Skip, [&](const DirEntry& e) {
    if (e.kind != EntryKind::Directory) return;
    if (const auto time = RunFolderTime(e.name)) runs.push_back({std::string(e.name), *time, {}});
  });
  std::sort(runs.begin(), runs.end(), [](const VersionRun& a, const VersionRun& b) {
    return a.time != b.time ? a.time > b.time : a.name > b.name;
  });
  for (VersionRun& run : runs) {
    std::string path = folder + run.name + "/";
    const std::size_t cut = path.size();
    WalkTree(fs, path, nullptr, [&](std::string& current, const DirEntry& e) {
      if (e.kind == EntryKind::Directory) return true;
      run.files.push_back(current.substr(cut) + std::string(e.name));
      return false;
    });
  }
  return runs;
}

std::vector<std::string> RestoreFromRun(platform::FileSystem& fs, const std::string& root,
                                        const std::string& runName,
                                        const std::vector<std::string>& files, DateTime now) {
  std::vector<std::string> failures;
  const std::string base = IncludeTrailingChar(root, '/');
  const std::string from = VersionsFolderOf(base) + runName + "/";
  // What a restore replaces is kept in a run folder of its own.
  std::string keep;
  for (const std::string& relative : files) {
    const std::string path = base + relative;
    std::error_code ec;
    if (fs.FileExists(path)) {
      if (keep.empty()) {
        keep = RunFolderName(now);
        for (int n = 2; fs.FolderExists(VersionsFolderOf(base) + keep); ++n)
          keep = RunFolderName(now) + " (" + std::to_string(n) + ")";
      }
      std::string version = VersionsFolderOf(base);
      version.append(keep).append("/").append(relative);
      ec = LinkOrCopy(fs, path, version);
    }
    if (!ec) ec = fs.CreateFolders(FolderOf(path));
    if (!ec) ec = fs.CopyFile(from + relative, path, platform::IfReadOnly::Proceed);
    if (ec) failures.push_back(path + ": " + ErrorLine(ec));
  }
  return failures;
}

}  // namespace zw
