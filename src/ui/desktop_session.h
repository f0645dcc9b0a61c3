#pragma once
// The windows of one program run, created in their start-up order on the
// application state: main window, result window, (network dialog), settings dialog,
// (shortcuts dialog). Each window's creation restores its state through the
// persistence layer; its closing saves it. With a script argument, command-line
// mode runs instead of showing a window.
#include <memory>

namespace zw {
struct Application;
namespace platform {
class PowerControl;
}
}  // namespace zw

namespace zw::ui {

class GuiRunHost;
class Tanwendungsfenster;
class Teinstellungsformular;
class Tergebnisform2;

class DesktopSession {
 public:
  DesktopSession(Application& app, platform::PowerControl& power);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Command-line mode: runs the script of the first argument with no window shown,
  // saves the log beside it and performs the main window's closing; the exit status.
  int RunCommandLine();
  void Show();

  Tanwendungsfenster& Main() { return *main_; }
  Tergebnisform2& Results() { return *results_; }
  Teinstellungsformular& Settings() { return *settings_; }
  GuiRunHost& Host() { return *host_; }

 private:
  void CreateResultWindow();
  void CreateSettingsDialog();
  void SaveResultWindow();

  Application& app_;
  platform::PowerControl& power_;
  std::unique_ptr<Tanwendungsfenster> main_;
  std::unique_ptr<Tergebnisform2> results_;
  std::unique_ptr<GuiRunHost> host_;
  Teinstellungsformular* settings_ = nullptr;  // owned by the main window
};

}  // namespace zw::ui
