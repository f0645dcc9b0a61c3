#pragma once
// Kept versions of replaced and deleted files. Before a real run replaces or deletes a
// file, it keeps the old one under .zwilling-versionen/<YYYY-MM-DD HHMMSS>/<relative
// path> at the root of the file's side, one folder per run; at the end of the run the
// folders older than the days set are removed. Runs into date or backup folders keep
// nothing: those folders are versions themselves. The versions folder at a root is
// never scanned, so it is never an orphan, a counterpart or content of a side.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/date_time.h"
#include "common/platform/file_system.h"
#include "engine/folder_trees.h"

namespace zw {

struct RunContext;

inline constexpr std::string_view kVersionsFolder = ".zwilling-versionen";

// Whether entry is the versions folder (as a walk of a root lists it).
inline bool IsVersionsFolder(const platform::DirEntry& entry) {
  return entry.kind == platform::EntryKind::Directory && entry.name == kVersionsFolder;
}

// One file a run kept a version of, for its restore.
struct KeptVersion {
  Side side = Side::Dest;
  std::string path;      // the file's full path
  std::string relative;  // relative to its side's root, as its result row names it
  std::string version;   // where the old content is kept
  bool deleted = false;  // deleted by the run, else replaced
  // What the run left at path (replaced files): a restore refuses once it differs.
  platform::FileStamp left;
};

// The run's use of versions, in the run context.
struct RunVersions {
  bool active = false;    // this run keeps versions
  std::string runFolder;  // the run's folder name, chosen at its first kept file
  std::vector<KeptVersion> kept;
};

// A version made before a change, settled once the change is done or failed.
struct PendingVersion {
  Side side = Side::Dest;
  std::string path;
  std::string version;  // empty: nothing kept (no such file, or versions off)
  bool deleting = false;
  std::error_code error;  // keeping it failed: the change must not happen
};

// Whether this run keeps versions: a real run with the option on, into neither a
// date nor a backup folder. Called when the passes start; resets the run's versions.
void BeginVersions(RunContext& ctx, bool realRun);

// Keeps the file at path, on side, before the run replaces (deleting false) or deletes
// it: a hard link where the file system has them, else a copy, so that the file stays
// as it is should the change fail. Nothing when versions are off or no file is there.
// An error means the file must stay as it is; it is in pending.error too.
std::error_code KeepVersion(RunContext& ctx, Side side, const std::string& path, bool deleting,
                            PendingVersion& pending);
// What became of a pending version, for the change's log lines.
struct SettledVersion {
  enum class State : std::uint8_t {
    None,     // nothing was kept, or the change failed and its version was removed
    Kept,     // kept: version names it
    NotKept,  // keeping it failed (error), so the change was not made
  };
  State state = State::None;
  std::string version;
  std::error_code error;
};

// After the change: done, the version is recorded (path is where the replacing file
// ended up); failed, the version is removed again.
SettledVersion SettleVersion(RunContext& ctx, PendingVersion& pending, bool changed,
                             const std::string& path);

// Removes the run folders older than the days set, on both sides (0 keeps them);
// a real run's last step.
void PruneVersions(RunContext& ctx);

// The settings block's line, when the option is on; nothing when it is off.
std::optional<std::string> VersionsSettingsLine(const RunContext& ctx);

// The versions folder of a root (ending in "/").
std::string VersionsFolderOf(const std::string& root);
// The time a run folder's name gives; nothing for another name.
std::optional<DateTime> RunFolderTime(std::string_view name);

// Puts a kept version back where the run found it. Refused, with the message to show,
// when the version is gone, a replaced file changed since the run, or the path of a
// deleted one is taken again; empty when done.
std::string RestoreKeptVersion(platform::FileSystem& fs, const KeptVersion& kept);

// One run folder of a versions folder, newest first, with its files.
struct VersionRun {
  std::string name;  // the folder's name
  DateTime time = 0;
  std::vector<std::string> files;  // relative to the run folder, in walk order
};
// The run folders under the versions folder of root; empty when there is none.
std::vector<VersionRun> ListVersionRuns(platform::FileSystem& fs, const std::string& root);
// Copies the given files of a run folder back to their places under root. A file
// there is kept first, in a run folder named after now. Returns one line per file
// that could not be restored.
std::vector<std::string> RestoreFromRun(platform::FileSystem& fs, const std::string& root,
                                        const std::string& runName,
                                        const std::vector<std::string>& files, DateTime now);

}  // namespace zw
