#include "engine/run_state.h"

#include "engine/run_options.h"
#include "log/run_log.h"

namespace zw {

void ApplyRunOptions(RunState& state, const RunOptions& options) {
  state.SourceFs = state.DestFs = {};
  state.FileSystemsProbed = false;
  state.TimeGridNs = 1;
  state.IncludeSystem = options.includeSystem;
  state.IncludeReadOnly = options.includeReadOnly;
  state.IncludeHidden = options.includeHidden;
  state.ResetArchiveBit = options.live.resetArchiveBit;
  state.CreateParentFolder = options.createParentFolder;
  state.CreateDateFolder = options.createDateFolder;
  state.BackupCount = options.backupCount;
  state.BackupNumber = options.backupNumber;
  state.LogEnabled = options.live.log;
  state.ReferenceDate = options.referenceDate;
  state.ScanMessages.clear();
}

void FinishRunState(const RunState& state, RunOptionsSource* source, Logfile& log) {
  if (source) source->BackupNumberLeft(state.BackupNumber);
  // The clearing only gathered lines while the log was on, so all of them belong in it.
  for (const std::string& line : state.ScanMessages) log.Add(line);
}

}  // namespace zw
