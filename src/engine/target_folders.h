#pragma once
// The target folders of a run: the two roots (the source's parent folder, a date
// folder, a numbered backup folder), the rotation of the backup number, and the
// emptying of a backup folder before it is used again.
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/file_system.h"

namespace zw {

struct RunContext;

// Sets SourceRoot, DestRoot and their lengths. Refuses the run (false, the message
// shown and in Refusal) when a derived date or backup folder is a link, or when the
// source folder and the destination scan folder overlap after resolving links.
bool DeriveRunRoots(RunContext& ctx, const std::string& sourcePath, const std::string& destPath);

// The step of a backup run (BackupCount > 0) between the source scan and the
// destination scan: advances BackupNumber (in test runs too) and clears the reused
// backup folder's part that the destination scan walks (see DestScanFolder). When the
// source scan found no entry, does neither, sets BackupSkipped and returns false.
// Without a backup ring, does nothing and returns true.
bool StartBackupGeneration(RunContext& ctx, const std::string& sourcePath, bool realRun);

// Empties folder (real run) or reports what it would delete (test run): every file
// at every depth, then every folder innermost first, folder itself kept. Hidden and
// system folders stay. Lines go to ScanMessages while LogEnabled is set; what could
// not be deleted goes to FailedClearings as well. Symbolic
// links are deleted as links and never followed.
void ClearBackupFolder(RunContext& ctx, const std::string& folder, bool realRun);

// Empties list and fills it with the full path of every non-folder entry below folder
// whose name matches pattern (hidden and system files included); with recursive,
// every subfolder is walked too, each after the files of its parent.
void ListFiles(platform::FileSystem& fs, const std::string& folder, std::string_view pattern,
               std::vector<std::string>& list, bool recursive);

// Appends to list the full paths (without trailing "/") of the folders below folder,
// at every depth, whose names match pattern; each folder's subfolders are listed
// together before the descent into the first of them. Hidden and system folders are
// neither listed nor descended into. Polls for events before a folder visit when more
// than half a second has passed since the previous one.
void ListFolders(RunContext& ctx, const std::string& folder, std::string_view pattern,
                 std::vector<std::string>& list);

// Whether the run overwrites and deletes read-only files: only while ResetArchiveBit is
// set, and then by replacing or unlinking the name, never by making the file writable
// (a file hard-linked elsewhere, as into a snapshot, keeps its mode there).
platform::IfReadOnly ReadOnlyFiles(const RunContext& ctx);

}  // namespace zw
