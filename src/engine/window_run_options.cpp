#include "engine/window_run_options.h"

namespace zw {

namespace {

RunOptions::Live LiveOptionsOf(const MainWindowOptions& main, const SettingsOptions& settings) {
  RunOptions::Live live;
  live.log = main.Logfileerstellen1;
  live.shortLog = main.Shortformat;
  live.noResultWindow = main.Keinergebnisfenster1;
  live.rowsOnlyCopied = settings.Shortformat;
  live.toleranceMinutes = settings.Maxminutes;
  live.deleteSourceOrphans = settings.Delquelle;
  live.deleteDestOrphans = settings.Delziel;
  live.confirmLargeDeletions = settings.Bigdelete;
  live.overwriteReadOnly = settings.Overwritero;
  live.resetArchiveBit = settings.Archvbit;
  live.keepVersions = settings.Versionen;
  live.versionDays = settings.Versionentage;
  return live;
}

}  // namespace

RunOptions RunOptionsOf(const MainWindowOptions& main, const SettingsOptions& settings) {
  RunOptions options;
  options.filter = main.Filter;
  options.negateFilter = main.Negatecheck;
  options.moveFiles = main.Deletecheck;
  options.onlyArchiveBitSet = main.Archivbit;
  options.sourceRule = main.Optionen;
  options.destRule = main.Auswahl;
  options.referenceDate = main.Dateedit;
  options.includeSystem = settings.System;
  options.includeReadOnly = settings.ReadOnly;
  options.includeHidden = settings.Hidden;
  options.createParentFolder = settings.Uebergeordneterorder;
  options.createDateFolder = settings.Createdatefolder;
  options.backupCount = settings.Anzahlbackups;
  options.backupNumber = settings.Laufendenummer;
  options.live = LiveOptionsOf(main, settings);
  return options;
}

RunOptions ModelOptionsSource::Options() const { return RunOptionsOf(main_, settings_); }

void ModelOptionsSource::Poll(RunOptions::Live& live) const {
  if (polls_ == LivePolls::Take) live = LiveOptionsOf(main_, settings_);
}

void ModelOptionsSource::Settled(const RunOptions& options) {
  main_.Filter = options.filter;
  main_.Optionen = options.sourceRule;
  main_.Auswahl = options.destRule;
}

void ModelOptionsSource::BackupNumberLeft(std::int32_t number) {
  settings_.Laufendenummer = number;
}

}  // namespace zw
