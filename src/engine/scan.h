#pragma once
// Scanning of the two trees into the run's file tables: the filter split into DOS
// wildcard patterns, one depth-first traversal per pattern and side, the per-file
// steps that record (or, for a negated filter, mark) entries, and the status texts
// and polling points on the way.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/platform/file_system.h"

namespace zw {

struct RunContext;

// What the traversal hands to a per-file step for one file.
struct ScanEntry {
  std::string_view name;  // without folder
  std::string_view path;  // the folder of the entry (with trailing "/") followed by name
  std::uint32_t attributes = 0;
  std::int64_t size = 0;
  std::timespec mtime{};  // converted to a local date-time only where it is recorded
};

// How a walk went: every folder read, the top folder absent (nothing there), or some
// folder could not be read, so that files may have gone unseen.
enum class WalkOutcome : std::uint8_t { Complete, RootMissing, Incomplete };

// The entry's views are valid only during the call.
using PerFileStep = std::function<void(const ScanEntry& entry)>;

// Splits the filter at ";": patterns in the order written, each exactly as written,
// empty ones between separators kept, a trailing empty rest dropped.
void SplitFilterList(std::string_view filterText, std::vector<std::string>& patterns);

// Derives the roots (and clears a reused backup folder), then fills both tables from
// the source folder and the run's destination scan folder, pattern by pattern, with
// lookups by the two file systems' case rule. False when a check of the derived
// folders refused the run (the message is shown and in state.Refusal); otherwise the
// caller looks at AbortRequested afterwards.
bool ScanTrees(RunContext& ctx, const std::string& sourcePath, const std::string& destPath,
               const std::string& filterText, bool negate, bool realRun);

// Walks folder and everything below it, calling perFile for every non-folder entry
// whose name matches pattern: per folder its matching files in enumeration order,
// then each subfolder with everything below it. Symbolic links are reported as files
// and never descended into; FIFOs, sockets and devices are left out.
// dosBits says whether the entries' DOS bits from extended attributes are needed.
// Symbolic links carry platform::kReparsePoint in their attributes. Folders that could
// not be read are appended to unreadable, when given.
WalkOutcome ScanTree(RunContext& ctx, const std::string& folder, std::string_view pattern,
                     const PerFileStep& perFile,
                     platform::DosBits dosBits = platform::DosBits::Read,
                     std::vector<std::string>* unreadable = nullptr);

// The attributes a scan lists entry with, or false for an entry it leaves out:
// folders (walked, not listed) and FIFOs, sockets and devices (reading them would
// block or make no sense). Symbolic links carry platform::kReparsePoint.
bool ListedAttributes(const platform::DirEntry& entry, std::uint32_t& attributes);

// The folder the destination scan walks: DestRoot, or with CreateParentFolder
// DestRoot + the source folder's name, so that the rest of a destination shared by
// several jobs is never taken for orphans. Ends in "/".
std::string DestScanFolder(const RunContext& ctx, const std::string& sourcePath);

// The per-file steps of the two sides: attribute selection (source only: an entry
// left out is recorded marked, so that it still counts as a counterpart in the
// destination deletion pass), then recording in the table, or marking the entry when
// MarkMode is set.
void SourceEntryFound(RunContext& ctx, const ScanEntry& entry);
void DestEntryFound(RunContext& ctx, const ScanEntry& entry);

// The depth-first walk shared by the scan and the backup clearing, iterative so that
// no depth of folders can overflow the stack. path holds the folder to walk, ending in
// "/", and is the walk's reusable buffer. For each folder: beforeVisit, then
// onEntry for every entry in enumeration order with path = that folder (onEntry may
// append to path but must restore it); a folder entry for which onEntry returns true
// is visited after the folder's enumeration, in the order found. Links are never
// followed below the top.
// Each folder that could not be read (the top one only when it exists) is appended to
// unreadable, when given.
// The folder of kept versions at the top of a walk is left out as if it were not there.
WalkOutcome WalkTree(
    platform::FileSystem& fs, std::string& path,
    const std::function<void(const std::string& folder)>& beforeVisit,
    const std::function<bool(std::string& path, const platform::DirEntry& entry)>& onEntry,
    platform::DosBits dosBits = platform::DosBits::Read,
    std::vector<std::string>* unreadable = nullptr);

// How a folder of a walk that could not be read (error) changes the walk's outcome:
// a missing top folder makes it RootMissing, any other failure Incomplete, and such a
// folder is appended to unreadable, when given.
void NoteFolderError(WalkOutcome& outcome, bool top, std::error_code error,
                     const std::string& folder, std::vector<std::string>* unreadable);

// Which attributes the scan of each side must read, from the options at scan time.
platform::DosBits SourceDosBitsNeeded(const RunContext& ctx);
platform::DosBits DestDosBitsNeeded(const RunContext& ctx);

// Seconds since the previous call (shared by the scan and the folder listing of the
// backup clearing); the first call returns a very large number.
double SecondsSinceLastVisit(RunContext& ctx);

}  // namespace zw
