#pragma once
// The windows of one program run, created in their start-up order on the
// application state: main window, result window, network dialog, settings dialog,
// (shortcuts dialog). Each window's creation restores its state through the
// persistence layer; its closing saves it. With a script argument, command-line
// mode runs instead of showing a window.
#include <memory>

namespace zw {
struct Application;
class CredentialStore;
class NetworkConnection;
namespace platform {
class NetworkDrive;
class PowerControl;
}  // namespace platform
}  // namespace zw

namespace zw::ui {

class GuiRunHost;
class RunController;
class Tanwendungsfenster;
class Teinstellungsformular;
class Tergebnisform2;
class Tnetzwerklaufwerksform;

class DesktopSession {
 public:
  // The network dialog's drive and credential store (store may be null: none).
  DesktopSession(Application& app, platform::PowerControl& power, platform::NetworkDrive& drive,
                 CredentialStore* store);
  // The network dialog's destruction: its fields and password stored, its mapping removed.
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Command-line mode: connects the network drive, runs the script of the first
  // argument with no window shown, saves the log beside it and performs the main
  // window's closing; the exit status (1 also when the network drive failed).
  int RunCommandLine();
  // Shows the main window, then connects the network drive (the wait shows in it).
  void Show();

  Tanwendungsfenster& Main() { return *main_; }
  Tergebnisform2& Results() { return *results_; }
  Teinstellungsformular& Settings() { return *settings_; }
  GuiRunHost& Host() { return *host_; }
  RunController& Runs() { return *runs_; }
  Tnetzwerklaufwerksform& NetworkDialog() { return *networkDialog_; }

 private:
  void CreateResultWindow();
  void CreateNetworkDialog();
  // Step 5 of the network dialog's creation, the message in a box; false when it failed.
  bool ConnectNetworkDrive();
  // Tells which scheduled scripts have not run successfully for too long.
  void WarnAboutStaleSchedules();
  void CreateSettingsDialog();
  void SaveResultWindow();

  Application& app_;
  platform::PowerControl& power_;
  std::unique_ptr<Tanwendungsfenster> main_;
  std::unique_ptr<Tergebnisform2> results_;
  std::unique_ptr<GuiRunHost> host_;
  // Declared after the windows: a run still going ends before they go.
  std::unique_ptr<RunController> runs_;
  platform::NetworkDrive& drive_;
  CredentialStore* store_;
  std::unique_ptr<NetworkConnection> network_;
  Tnetzwerklaufwerksform* networkDialog_ = nullptr;  // owned by the main window
  Teinstellungsformular* settings_ = nullptr;        // owned by the main window
};

}  // namespace zw::ui
