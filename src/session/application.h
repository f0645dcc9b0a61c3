#pragma once
// The program's state as one object: the run state, the option models of the main
// window, the settings dialog and the network dialog, the run log, the settings
// paths, the current script and the locale formats. The windows are views of it;
// the unattended batch uses it without any window. Also the persistence steps of
// the windows' creation and closing, as plain functions in the order the windows
// call them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/format_settings.h"
#include "common/platform/file_system.h"
#include "common/platform/services/notifications.h"
#include "engine/folder_trees.h"
#include "engine/options.h"
#include "engine/run_context.h"
#include "engine/run_host.h"
#include "engine/run_state.h"
#include "engine/window_run_options.h"
#include "log/run_log.h"
#include "persistence/form_state.h"
#include "persistence/network_options.h"
#include "persistence/script_files.h"
#include "persistence/script_runs.h"
#include "persistence/settings_paths.h"
#include "persistence/state_database.h"

namespace zw {

struct Application {
  explicit Application(platform::FileSystem& fileSystem) : fs(fileSystem) {}
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  RunState state;
  MainWindowOptions main;
  SettingsOptions settings;
  // The runs' options kept in the two models above.
  ModelOptionsSource runOptions{main, settings};
  NetworkOptions network;
  Logfile log;
  SettingsPaths paths;
  ScriptSession script;
  FormatSettings format;
  // The command-line arguments after the program name; any makes command-line mode.
  std::vector<std::string> arguments;
  platform::FileSystem& fs;
  // Told the outcome at the end of command-line mode; none when null.
  platform::Notifier* notifier = nullptr;
  // Keeps the end and outcome of each command-line run in place of the state
  // database (tests); see ScriptRuns().
  ScriptRunStore* scriptRuns = nullptr;
  std::function<DateTime()> now = CurrentDateTime;
  // What the runs remember, at paths.StateFile (made when the first run needs it).
  std::unique_ptr<StateDatabase> stateDatabase;
  // The number of the script job whose run is in progress, 0 outside a batch.
  std::int32_t runningJob = 0;
  // Whether the batch is to stop (a stop signal in command-line mode): no further job
  // starts and the computer is not powered off.
  std::function<bool()> stopRequested;
  // How a run of this object stores an advanced backup number; empty: at once by
  // BackupNumberAdvanced. A run on a thread of its own has the window store it, so that
  // no write of the settings file by the window can undo it.
  std::function<std::string(std::int32_t)> storeBackupNumber;

  bool CommandLineMode() const { return !arguments.empty(); }
  // The state database at paths.StateFile, made on first use; null without a path.
  StateDatabase* Database();
  // Where command-line runs are recorded: scriptRuns, else the state database.
  ScriptRunStore* ScriptRuns();

  // A context for one run hosted by host, with this object's options, log, file
  // system, formats and clock, and the hook that stores an advanced backup number.
  RunContext MakeRunContext(RunHost& host);

  // Writes the new backup number at once by single-key access: "laufendenummer" of
  // the settings dialog's section in the settings file and, while a script job runs,
  // of that job's "Einstellungen"+N section in the script file. Returns one line
  // naming each file that could not be written, or empty.
  std::string BackupNumberAdvanced(std::int32_t newNumber);
  // The same for the given job of the given script file (none: 0 or empty).
  std::string StoreBackupNumber(std::int32_t newNumber, std::int32_t job,
                                const std::string& scriptFile);
};

// The main window's creation, its persistence steps in order: empties the log,
// moves the settings file into its final folder, opens the "Lastval" folders in the
// trees when they exist, restores the controls, sets the date picker to today
// (keeping its time of day) and starts a new script. The window itself then
// restores its position (RestoreFormPosition), updates its captions and registers
// the file association.
void MainWindowFormCreate(Application& app, FolderTrees& trees);
// The settings dialog's creation: restores its controls. (The command-line batch
// follows it, see command_line.h.)
bool SettingsDialogFormCreate(Application& app);
// The network dialog's creation: restores its fields (its position separately).
bool NetworkDialogFormCreate(Application& app);

// The main window's closing: "Lastval" from the trees' selected paths, the position
// when there is a window, the controls; then asks a running run to stop.
void MainWindowFormClose(Application& app, FolderTrees& trees,
                         const std::optional<WindowGeometry>& window);
// The settings dialog's closing (every close, by OK or the close box).
void SettingsDialogFormClose(Application& app);
// The network dialog's destruction: its fields, then its position.
void NetworkDialogDestroy(Application& app, const std::optional<WindowGeometry>& window);

// Section and keys of the last selected folders in the settings file.
inline constexpr std::string_view kLastvalSection = "Lastval";
inline constexpr std::string_view kSourceKey = "Source";
inline constexpr std::string_view kDestinationKey = "Destination";

}  // namespace zw
