#include "engine/run_state.h"

#include "engine/options.h"
#include "log/run_log.h"

namespace zw {

void ApplyRunOptions(RunState& state, const MainWindowOptions& main,
                     const SettingsOptions& settings) {
  state.SourceFs = state.DestFs = {};
  state.FileSystemsProbed = false;
  state.TimeGridNs = 1;
  state.IncludeSystem = settings.System;
  state.IncludeReadOnly = settings.ReadOnly;
  state.IncludeHidden = settings.Hidden;
  state.ResetArchiveBit = settings.Archvbit;
  state.CreateParentFolder = settings.Uebergeordneterorder;
  state.CreateDateFolder = settings.Createdatefolder;
  state.BackupCount = settings.Anzahlbackups;
  state.BackupNumber = settings.Laufendenummer;
  state.LogEnabled = main.Logfileerstellen1;
  state.ReferenceDate = main.Dateedit;
  state.ScanMessages.clear();
}

void FinishRunState(RunState& state, SettingsOptions& settings, Logfile& log) {
  settings.Laufendenummer = state.BackupNumber;
  // The clearing only gathered lines while the log was on, so all of them belong in it.
  for (const std::string& line : state.ScanMessages) log.Add(line);
}

}  // namespace zw
