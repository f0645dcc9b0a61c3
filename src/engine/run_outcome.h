#pragma once
// What one run did, as the run commands return it: how it ended, its counters, and
// the failures that left files unhandled without failing a single file operation
// (a deletion pass skipped, a backup folder not cleared, a folder not read). The
// batch and the command line decide from it; nobody infers it from messages.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/versions.h"

namespace zw {

struct RunPlan;

enum class RunEnd : std::uint8_t {
  Ignored,    // another run was in progress: nothing done
  Refused,    // the input check or a check of the derived folders said no
  Aborted,    // the user or a stop signal ended it
  Completed,  // every pass ran
};

struct RunOutcome {
  RunEnd end = RunEnd::Ignored;
  std::string refusal;  // the message shown when refused
  std::uint32_t copied = 0, total = 0, fehler = 0, deleted = 0;
  // The notice of a copy pass left out because the destination it would fill is
  // missing or empty while the source deletion pass is on; empty when it ran.
  std::string skippedCopy;
  // The notice of a backup run that cleared and copied nothing because its source
  // scan found no file; empty otherwise.
  std::string skippedBackup;
  // Why the advanced backup number could not be stored (the next run would reuse
  // this run's backup folder); empty when it was, or did not need to be.
  std::string backupNumberNotStored;
  // Why the state store did not take the run's record (what the destination holds,
  // archive resets kept there); empty when it did, or had nothing to take.
  std::string stateNotWritten;
  // Each skipped deletion pass: its notice, as the log and the status bar show it.
  std::vector<std::string> skippedDeletions;
  // What status panel 0 keeps after the run: the skipped backup's or copy's notice,
  // else that of the last skipped deletion pass; empty when nothing was skipped.
  std::string statusNotice;
  // Paths the clearing of a backup folder could not delete.
  std::vector<std::string> failedClearings;
  // Folders a scan could not read: their files were not handled.
  std::vector<std::string> unreadableFolders;
  // What the passes decided, entry by entry; null when no pass started.
  std::shared_ptr<const RunPlan> plan;
  // The files whose old versions the run kept, for their restore.
  std::vector<KeptVersion> keptVersions;

  // Ran to its end without any failure.
  bool Clean() const {
    return end == RunEnd::Completed && fehler == 0 && skippedBackup.empty() &&
           skippedCopy.empty() && skippedDeletions.empty() && failedClearings.empty() &&
           unreadableFolders.empty() && backupNumberNotStored.empty() && stateNotWritten.empty();
  }
  // One line per failure that no counter shows, for an unattended run's standard error.
  std::vector<std::string> ProblemLines() const;
  // The lines of ProblemLines that say what the run could not store for the next run:
  // unsaid, the next run takes the same backup folder again, or knows nothing of this one.
  std::vector<std::string> NotStoredLines() const;
};

}  // namespace zw
