#include "ui/desktop_session.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "persistence/form_state.h"
#include "persistence/ini_file.h"
#include "persistence/schedules.h"
#include "persistence/script_runs.h"
#include "persistence/settings_paths.h"
#include "persistence/value_codec.h"
#include "session/application.h"
#include "session/command_line.h"
#include "session/network_connection.h"
#include "ui/gui_run_host.h"
#include "ui/main_window.h"
#include "ui/network_dialog.h"
#include "ui/result_window.h"
#include "ui/run_controller.h"
#include "ui/settings_dialog.h"
#include "ui/ui_hooks.h"
#include "ui/window_placement.h"

namespace zw::ui {

namespace {

constexpr std::string_view kResultSection = "Ergebnis";

std::string ColumnKey(int column) { return "Spaltenbreite" + std::to_string(column); }

ScreenSize PrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->size() : QSize(1024, 768);
  return {size.width(), size.height()};
}

WindowGeometry GeometryOf(const QWidget& window) {
  return {window.x(), window.y(), window.width(), window.height()};
}

// Centred on the main window unless a stored position says otherwise.
void PlaceWindow(QWidget& window, const QWidget& main, const std::string& settingsFile,
                 std::string_view form) {
  QRect frame = window.frameGeometry();
  frame.moveCenter(main.frameGeometry().center());
  window.move(frame.topLeft());
  const WindowGeometry restored =
      RestoreFormPosition(settingsFile, form, GeometryOf(window), PrimaryScreen());
  window.resize(restored.width, restored.height);
  window.move(restored.left, restored.top);
}

}  // namespace

DesktopSession::DesktopSession(Application& app, platform::PowerControl& power,
                               platform::NetworkDrive& drive, CredentialStore* store)
    : app_(app), power_(power), drive_(drive), store_(store) {
  main_ = std::make_unique<Tanwendungsfenster>(app_);
  results_ = std::make_unique<Tergebnisform2>();
  host_ = std::make_unique<GuiRunHost>(*main_, *results_);
  runs_ = std::make_unique<RunController>(app_, *host_);
  main_->Attach(results_.get(), nullptr, host_.get(), &power_, runs_.get());
  main_->FormCreate();
  CreateResultWindow();
  CreateNetworkDialog();
  CreateSettingsDialog();
  // The shortcuts dialog's place (later version as well).
}

DesktopSession::~DesktopSession() {
  if (network_) NetworkFormDestroy(app_, *network_, GeometryOf(*networkDialog_));
}

void DesktopSession::CreateResultWindow() {
  results_->SetFormat(app_.format);
  // Beside or below the main window where the screen has room, so that it leaves the
  // run buttons free, and not wider than the main window, unless a stored position
  // says otherwise.
  results_->resize(std::min(results_->width(), main_->width()), results_->height());
  const QScreen* screen = main_->screen();
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize decoration = results_->frameGeometry().size() - results_->size();
  const QRect frame = PlaceBeside(main_->frameGeometry(), results_->size() + decoration, room);
  results_->move(frame.topLeft());
  const WindowGeometry restored = RestoreFormPosition(app_.paths.SettingsFile, kResultWindowForm,
                                                      GeometryOf(*results_), PrimaryScreen());
  results_->resize(restored.width, restored.height);
  results_->move(restored.left, restored.top);
  results_->FitColumns();
  for (int c = 0; c < 6; ++c) {
    const auto text = ReadIniKey(app_.paths.SettingsFile, kResultSection, ColumnKey(c));
    if (!text) continue;
    if (const auto width = DecodeInt(*text)) results_->SetColumnWidth(c, *width);
  }
  QObject::connect(results_.get(), &Tergebnisform2::closed, results_.get(),
                   [this] { SaveResultWindow(); });
}

void DesktopSession::SaveResultWindow() {
  SaveFormPosition(app_.paths.SettingsFile, kResultWindowForm,
                   {results_->x(), results_->y(), results_->width(), results_->height()});
  for (int c = 0; c < 6; ++c) {
    WriteIniKey(app_.paths.SettingsFile, kResultSection, ColumnKey(c),
                EncodeInt(results_->ColumnWidth(c)));
  }
}

void DesktopSession::CreateNetworkDialog() {
  network_ = std::make_unique<NetworkConnection>(app_.network, drive_, store_);
  networkDialog_ = new Tnetzwerklaufwerksform(app_.network, *network_, drive_, main_.get());
  NetworkFormCreate(app_, *network_);
  networkDialog_->LoadFromModel();
  PlaceWindow(*networkDialog_, *main_, app_.paths.SettingsFile, kNetworkDialogForm);
  QObject::connect(main_->Action(QStringLiteral("Netzerklaufwerk1")), &QAction::triggered,
                   networkDialog_, [this] { networkDialog_->exec(); });
}

bool DesktopSession::ConnectNetworkDrive() {
  if (networkDialog_->ConnectWaiting()) return true;
  host_->ShowError(ConnectFailedText(network_->LastResult()));
  return false;
}

void DesktopSession::CreateSettingsDialog() {
  settings_ = new Teinstellungsformular(app_.settings, app_.main, main_.get());
  main_->Attach(results_.get(), settings_, host_.get(), &power_, runs_.get());
  SettingsDialogFormCreate(app_);
  settings_->LoadFromModel();
  settings_->mainOptionsChanged = [this] { main_->LoadFromModel(); };
  QObject::connect(settings_, &Teinstellungsformular::closed, settings_,
                   [this] { SettingsDialogFormClose(app_); });
}

int DesktopSession::RunCommandLine() {
  // A script opened from the file manager shows that it runs: the main window with
  // its progress bar, hidden again at the end. The script runs on its own thread
  // while the window answers.
  main_->show();
  const bool connected = ConnectNetworkDrive();
  int status = kExitClean;
  ThreadedRunHost& host = runs_->Host();
  runs_->Start(
      [this, &status, &host](Application& app, RunHost& runHost) {
        status = RunCommandLineMode(app, runHost, power_, [this, &host] {
          // The window's closing saves the controls as the script's jobs left them.
          host.CallAndWait([this](RunHost&) {
            runs_->TakeRunChanges();
            main_->Formclose();
          });
        });
      },
      {});
  runs_->Wait();
  main_->hide();
  if (!connected && status == kExitClean) status = kExitFailures;
  main_->LoadFromModel();
  settings_->LoadFromModel();
  return status;
}

void DesktopSession::Show() {
  main_->show();
  ConnectNetworkDrive();
  WarnAboutStaleSchedules();
}

void DesktopSession::WarnAboutStaleSchedules() {
  ScriptRunStore* runs = app_.ScriptRuns();
  if (!runs) return;
  const std::vector<ScheduleEntry> schedules =
      WrittenSchedules(UserUnitFolder(ProcessEnvironment()));
  if (schedules.empty()) return;  // the database is not even opened
  const std::vector<std::string> warnings =
      StaleScheduleWarnings(schedules, *runs, std::time(nullptr));
  if (warnings.empty()) return;
  QStringList lines;
  for (const std::string& line : warnings) lines << QString::fromStdString(line);
  ShowMessage(main_.get(), MessageKind::Error, lines.join(u'\n'));
}

}  // namespace zw::ui
