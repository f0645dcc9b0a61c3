#pragma once
// The state of one run: the two file tables, their roots, the options captured at
// run start, the preparation messages and the abort flag. One object per process in
// the program, handed to the engine's routines explicitly.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/date_time.h"
#include "common/platform/file_system.h"
#include "engine/file_table.h"
#include "engine/source_rule.h"

namespace zw {

struct RunOptions;
class RunOptionsSource;
class Logfile;

struct RunState {
  FileTable SourceFiles;
  FileTable DestFiles;
  // Whether the destination compares names without regard to case (set by the scan):
  // two source names that differ only in case are one file there.
  bool DestFoldsCase = false;
  // What the roots' file systems keep, probed once per run before the scans
  // (native until then), and the coarser time resolution of the two: the scans record
  // times in whole steps of it.
  platform::FileSystemProperties SourceFs, DestFs;
  bool FileSystemsProbed = false;
  std::int64_t TimeGridNs = 1;
  std::string SourceRoot;  // ends in "/"; full path = root + table path
  std::string DestRoot;    // ends in "/", date and backup folder included
  std::int32_t SourceRootLen = 0;
  std::int32_t DestRootLen = 0;
  // The folders chosen in the trees at run start.
  std::string SourcePath;
  std::string DestPath;
  bool MarkMode = false;
  // Whether a scan leaves out the files its table holds already: set from the
  // filter's second pattern on, whose matches may be an earlier pattern's too.
  bool SkipListed = false;
  bool AbortRequested = false;
  std::vector<std::string> ScanMessages;

  // Captured by ApplyRunOptions.
  bool IncludeSystem = false;
  bool IncludeReadOnly = true;
  bool IncludeHidden = false;
  bool ResetArchiveBit = true;
  bool CreateParentFolder = true;
  bool CreateDateFolder = false;
  bool LogEnabled = true;
  std::int32_t BackupCount = 0;
  std::int32_t BackupNumber = 0;
  DateTime ReferenceDate = 0;
  zw::SourceRule SourceRule = zw::SourceRule::NoSelection;
  std::uint8_t DestRule = 0;

  // Clocks that live as long as the program run, not one run: the moment of the
  // transfer step's last progress text (the main window's `Zeit`) and the previous
  // folder visit of any traversal.
  DateTime Zeit = 0;
  DateTime lastVisit = 0;

  // Whether each scan could read every folder it tried; a deletion pass that deletes
  // on the other side needs a complete picture.
  bool SourceScanComplete = true;
  bool DestScanComplete = true;
  // Folders the scans could not read, and what the clearing of the backup folder
  // could not delete: failures no counter shows.
  std::vector<std::string> UnreadableFolders;
  std::vector<std::string> FailedClearings;
  // FIFOs, sockets and devices the source scan found (full paths, in scan order): not
  // copied, and logged once each.
  std::vector<std::string> SpecialFiles;
  std::unordered_set<std::string> SpecialFileSet;
  // The source scan of a backup run found no entry: the backup folder was neither
  // cleared nor scanned, the ring did not advance, and nothing is copied.
  bool BackupSkipped = false;
  // Why the derivation of the roots refused the run (shown as an error), or empty.
  std::string Refusal;

  // A run is in progress; further run commands do nothing.
  bool Running = false;
};

// Captures the run's options and empties ScanMessages.
void ApplyRunOptions(RunState& state, const RunOptions& options);
// Hands the backup number back to where the options are kept (none: null) and
// appends the preparation messages to the log.
void FinishRunState(const RunState& state, RunOptionsSource* source, Logfile& log);

}  // namespace zw
