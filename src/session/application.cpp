#include "session/application.h"

#include <cmath>

#include "common/error_text.h"

#include "persistence/ini_file.h"
#include "persistence/script_files.h"
#include "persistence/value_codec.h"
#include "session/script_commands.h"

namespace zw {

namespace {

constexpr std::string_view kBackupNumberKey = "laufendenummer";

std::string FileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The time of day a date-time holds (the fraction, also for dates before 1899).
DateTime TimeOfDay(DateTime value) { return std::fabs(std::fmod(value, 1.0)); }

void OpenLastFolder(Application& app, FolderTrees& trees, Side side, std::string_view key) {
  const std::string path =
      ReadIniKey(app.paths.SettingsFile, kLastvalSection, key).value_or(trees.SelectedPath(side));
  if (app.fs.FolderExists(path)) trees.OpenPath(side, path);
}

}  // namespace

RunContext Application::MakeRunContext(RunHost& host) {
  RunContext ctx(state, log, host, fs);
  ctx.optionsSource = &runOptions;
  ctx.format = format;
  ctx.now = now;
  if (storeBackupNumber)
    ctx.backupNumberAdvanced = storeBackupNumber;
  else
    ctx.backupNumberAdvanced = [this](std::int32_t number) { return BackupNumberAdvanced(number); };
  ctx.store = Database();
  return ctx;
}

StateDatabase* Application::Database() {
  if (paths.StateFile.empty()) return nullptr;
  if (!stateDatabase || stateDatabase->Path() != paths.StateFile)
    stateDatabase = std::make_unique<StateDatabase>(paths.StateFile);
  return stateDatabase.get();
}

ScriptRunStore* Application::ScriptRuns() {
  if (scriptRuns) return scriptRuns;
  return Database();
}

std::string Application::BackupNumberAdvanced(std::int32_t newNumber) {
  return StoreBackupNumber(newNumber, runningJob, script.Scriptname);
}

std::string Application::StoreBackupNumber(std::int32_t newNumber, std::int32_t job,
                                           const std::string& scriptFile) {
  const std::string value = EncodeNumber(newNumber, format);
  // Not stored, the number would make the next run clear this run's backup folder.
  std::string failures;
  const auto write = [&](const std::string& file, std::string_view section) {
    const std::error_code error = WriteIniKey(file, section, kBackupNumberKey, value);
    if (!error) return;
    if (!failures.empty()) failures += "; ";
    failures += file + ": " + GermanErrorText(error);
  };
  write(paths.SettingsFile, kSettingsDialogForm);
  if (job > 0 && !scriptFile.empty()) write(scriptFile, JobSettingsSection(job));
  if (failures.empty()) return {};
  return "Laufende Nummer der Sicherung nicht gespeichert: " + failures;
}

void MainWindowFormCreate(Application& app, FolderTrees& trees) {
  app.log.Clear();
  MoveSettingsFolder(app.paths, {FileNameOf(app.paths.SettingsFile)});
  OpenLastFolder(app, trees, Side::Source, kSourceKey);
  OpenLastFolder(app, trees, Side::Dest, kDestinationKey);
  RestoreFormControls(app.main, app.paths.SettingsFile, kMainWindowForm, app.format);
  app.main.Dateedit = std::floor(app.now()) + TimeOfDay(app.main.Dateedit);
  Neuescripdatei1Click(app);
}

bool SettingsDialogFormCreate(Application& app) {
  return RestoreFormControls(app.settings, app.paths.SettingsFile, kSettingsDialogForm, app.format);
}

bool NetworkDialogFormCreate(Application& app) {
  return RestoreFormControls(app.network, app.paths.SettingsFile, kNetworkDialogForm, app.format);
}

void MainWindowFormClose(Application& app, FolderTrees& trees,
                         const std::optional<WindowGeometry>& window) {
  WriteIniKey(app.paths.SettingsFile, kLastvalSection, kSourceKey,
              trees.SelectedPath(Side::Source));
  WriteIniKey(app.paths.SettingsFile, kLastvalSection, kDestinationKey,
              trees.SelectedPath(Side::Dest));
  if (window) SaveFormPosition(app.paths.SettingsFile, kMainWindowForm, *window);
  SaveFormControls(app.main, app.paths.SettingsFile, kMainWindowForm, app.format);
  app.state.AbortRequested = true;
}

void SettingsDialogFormClose(Application& app) {
  SaveFormControls(app.settings, app.paths.SettingsFile, kSettingsDialogForm, app.format);
}

void NetworkDialogDestroy(Application& app, const std::optional<WindowGeometry>& window) {
  SaveFormControls(app.network, app.paths.SettingsFile, kNetworkDialogForm, app.format);
  if (window) SaveFormPosition(app.paths.SettingsFile, kNetworkDialogForm, *window);
}

}  // namespace zw
