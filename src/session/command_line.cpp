#include "session/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <string_view>

#include "common/error_text.h"
#include "common/platform/file_system.h"
#include "common/platform/services/network_drive.h"
#include "common/platform/stop_signal.h"
#include "common/version.h"
#include "persistence/backup_number_rules.h"
#include "persistence/ini_file.h"
#include "persistence/script_files.h"
#include "persistence/value_codec.h"
#include "session/batch.h"
#include "session/headless_host.h"
#include "session/network_connection.h"
#include "session/terminal_progress.h"

namespace zw {

namespace {

// A relative script path names a file in the working folder.
std::string ResolveScriptPath(const std::string& argument) {
  if (argument.empty() || argument.front() == '/') return argument;
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE || cwd.size() > (1u << 20)) return argument;
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(cwd.find('\0'));
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + argument;
}

std::string ReasonText(const std::error_code& error) {
  if (error == std::errc::is_a_directory) return "es ist ein Ordner";
  if (error == std::errc::file_too_large) return "die Datei ist zu groß";
  if (error == std::errc::permission_denied) return "Zugriff verweigert";
  if (error == std::errc::invalid_argument) return "es ist keine gewöhnliche Datei";
  return GermanErrorText(error);
}

// Why the script cannot be run as a script, or nullopt when it can.
std::optional<std::string> ScriptProblem(const std::string& path) {
  const IniReadResult read = ReadIniBytes(path);
  if (!read.exists) return "Skriptdatei nicht gefunden: " + path;
  if (read.error)
    return "Skriptdatei kann nicht gelesen werden (" + ReasonText(read.error) + "): " + path;
  const auto count = ReadIniKey(path, kScriptGeneralSection, kScriptCountKey);
  const auto number = count ? DecodeInt(*count) : std::nullopt;
  if (!number) return "Skriptdatei enthält keine gültige Jobanzahl ([Allgemein] Anzahl): " + path;
  if (*number < 0) return "Skriptdatei enthält eine negative Jobanzahl (" + *count + "): " + path;
  return std::nullopt;
}

// The log beside the script; never the script itself (a script named *.log).
std::string LogPathFor(const std::string& script) {
  std::string log = ChangeFileExt(script, ".log");
  if (log == script) log += ".log";
  return log;
}

constexpr const char* kUsage =
    "Aufruf: zwilling [Skriptdatei.zwjob]\n"
    "       zwilling --schedule daily HH:MM | weekly Mo HH:MM | on-drive  Skriptdatei\n"
    "       zwilling --schedule list | off Skriptdatei\n"
    "Kopiert und synchronisiert Ordnerbäume.\n"
    "\n"
    "Ohne Argument öffnet Zwilling sein Hauptfenster. Mit dem Pfad einer Skriptdatei\n"
    "führt es alle Jobs des Skripts unbeaufsichtigt aus, speichert das Protokoll\n"
    "neben dem Skript (Endung .log) und endet; ohne Anzeige öffnet es kein Fenster,\n"
    "Meldungen gehen auf die Standardfehlerausgabe.\n"
    "\n"
    "  -h, --help     diese Hilfe zeigen und beenden\n"
    "      --version  die Version zeigen und beenden\n"
    "      --schedule geplante Läufe anlegen, zeigen und entfernen\n"
    "\n"
    "Exit-Status: 0 alle Jobs liefen ohne Fehler, 1 eine Eingabeprüfung oder eine\n"
    "Dateioperation schlug fehl, 2 die Skriptdatei kann nicht gelesen werden.\n"
    "Mehr in zwilling(1).\n";

}  // namespace

std::optional<std::string> InformationOptionText(int argc, const char* const* argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--help" || option == "-h") return std::string(kUsage);
  if (option != "--version") return std::nullopt;
  std::string version;
  if (!GetVersionString(version)) version = CompiledVersion();
  return "Zwilling " + version +
         "\nLizenz GPLv3+: GNU GPL Version 3 oder neuer <https://gnu.org/licenses/gpl.html>.\n"
         "Dies ist freie Software: Sie dürfen sie ändern und weitergeben.\n"
         "Es gibt keine Garantie, soweit gesetzlich zulässig.\n";
}

int RunCommandLineMode(Application& app, RunHost& host, platform::PowerControl& power,
                       const std::function<void()>& closeMainWindow) {
  if (app.arguments.empty()) return kExitScriptUnreadable;
  const std::string scriptPath = ResolveScriptPath(app.arguments.front());
  int status = kExitClean;
  std::string firstProblem;  // for the notification, when the batch had none
  if (auto problem = ScriptProblem(scriptPath)) {
    host.ShowError(*problem);
    firstProblem = *problem;
    status = kExitScriptUnreadable;
  }

  Oeffnen(app.script, scriptPath);
  const bool noResultWindow = app.main.Keinergebnisfenster1;
  app.main.Keinergebnisfenster1 = true;
  bool closed = false;
  BatchResult batch;
  if (status == kExitClean) {
    batch = Scripdateiausfhren1Click(app, host, power);
    if (!batch.Clean()) status = kExitFailures;
    // Unattended, nobody sees the status bar or the log until later: each failure
    // that no message showed gets a line of its own.
    for (const std::string& line : batch.problems) host.ShowError(line);
    if (batch.stopped)
      host.ShowError("Skriptausführung abgebrochen: weitere Jobs wurden nicht ausgeführt");
    if (batch.shutdownRequested) {
      closeMainWindow();
      closed = true;
    }
  }
  app.main.Keinergebnisfenster1 = noResultWindow;
  Anzahlbackupschange(app.settings);

  const std::string logPath = LogPathFor(scriptPath);
  if (status == kExitScriptUnreadable) {
    // Nothing ran: the log would be empty, and the message has said why.
  } else if (const auto error = app.log.SaveTo(logPath)) {
    const std::string problem =
        "Logfile kann nicht gespeichert werden (" + ReasonText(error) + "): " + logPath;
    host.ShowError(problem);
    if (firstProblem.empty()) firstProblem = problem;
    if (status == kExitClean) status = kExitFailures;
  }
  if (ScriptRunStore* runs = app.ScriptRuns())
    runs->RecordRun({scriptPath, std::time(nullptr), status == kExitClean});
  if (app.notifier)
    app.notifier->Notify(BatchNotification(scriptPath, batch, status, firstProblem));
  if (!closed) closeMainWindow();
  return status;
}

int RunHeadlessCommandLine(int argc, char** argv, CredentialStore* store) {
  HeadlessHost host;
  if (argc < 2) {
    host.ShowError("Aufruf ohne Anzeige: zwilling <Skriptdatei.zwjob>");
    return kExitScriptUnreadable;
  }
  try {
    Application app(platform::RealFileSystem());
    app.notifier = &platform::SessionBusNotifier();
    app.format = FormatSettings::FromCurrentLocale();
    for (int i = 1; i < argc; ++i) app.arguments.emplace_back(argv[i]);
    app.paths = InitialSettingsPaths();
    // The progress line of a terminal; it is removed at the end, however the run ends.
    TerminalProgress progress(app.state);
    host.progress = &progress;
    const struct Detach {
      HeadlessHost& host;
      ~Detach() { host.progress = nullptr; }
    } detach{host};
    platform::InstallStopSignalHandlers();
    host.onStopSignal = [&app] { app.state.AbortRequested = true; };
    app.stopRequested = platform::StopSignalReceived;
    MainWindowFormCreate(app, host);
    // The network dialog's creation and destruction, as the desktop program has them.
    NetworkConnection network(app.network, platform::SystemNetworkDrive(), store);
    network.storeNotice = [&host](const std::string& text) { host.ShowError(text); };
    NetworkFormCreate(app, network);
    // A drive that could not be connected is a line of the log too: the log beside the
    // script is what tells later why the jobs on it failed.
    const bool connected = ConnectAtStart(network, [&host, &app](const std::string& text) {
      host.ShowError(text);
      app.log.Add(text);
    });
    SettingsDialogFormCreate(app);
    int status = RunCommandLineMode(app, host, platform::SystemPowerControl(),
                                    [&] { MainWindowFormClose(app, host, std::nullopt); });
    NetworkFormDestroy(app, network, std::nullopt);
    // A network drive that could not be connected is a failure of the unattended run too.
    if (!connected && status == kExitClean) status = kExitFailures;
    return status;
  } catch (const std::exception& e) {
    host.ShowError(std::string("Unerwarteter Fehler: ") + e.what());
    return kExitFailures;
  }
}

}  // namespace zw
