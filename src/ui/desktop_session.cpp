#include "ui/desktop_session.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <string>

#include "persistence/application.h"
#include "persistence/command_line.h"
#include "persistence/form_state.h"
#include "persistence/ini_file.h"
#include "persistence/value_codec.h"
#include "ui/gui_run_host.h"
#include "ui/main_window.h"
#include "ui/result_window.h"
#include "ui/settings_dialog.h"

namespace zw::ui {

namespace {

constexpr std::string_view kResultSection = "Ergebnis";

std::string ColumnKey(int column) { return "Spaltenbreite" + std::to_string(column); }

ScreenSize PrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->size() : QSize(1024, 768);
  return {size.width(), size.height()};
}

}  // namespace

DesktopSession::DesktopSession(Application& app, platform::PowerControl& power) : app_(app), power_(power) {
  main_ = std::make_unique<Tanwendungsfenster>(app_);
  results_ = std::make_unique<Tergebnisform2>();
  host_ = std::make_unique<GuiRunHost>(*main_, *results_);
  main_->Attach(results_.get(), nullptr, host_.get(), &power_);
  main_->FormCreate();
  CreateResultWindow();
  // The network dialog's place in the start-up order (it comes with a later version).
  CreateSettingsDialog();
  // The shortcuts dialog's place (later version as well).
}

DesktopSession::~DesktopSession() = default;

void DesktopSession::CreateResultWindow() {
  results_->SetFormat(app_.format);
  // Centred on the main window and not wider than it, unless a stored position says
  // otherwise.
  results_->resize(std::min(results_->width(), main_->width()), results_->height());
  QRect frame = results_->frameGeometry();
  frame.moveCenter(main_->frameGeometry().center());
  results_->move(frame.topLeft());
  const WindowGeometry restored = RestoreFormPosition(
      app_.paths.SettingsFile, kResultWindowForm,
      {results_->x(), results_->y(), results_->width(), results_->height()}, PrimaryScreen());
  results_->resize(restored.width, restored.height);
  results_->move(restored.left, restored.top);
  for (int c = 0; c < 6; ++c) {
    const auto text = ReadIniKey(app_.paths.SettingsFile, kResultSection, ColumnKey(c));
    if (!text) continue;
    if (const auto width = DecodeInt(*text)) results_->SetColumnWidth(c, *width);
  }
  QObject::connect(results_.get(), &Tergebnisform2::closed, results_.get(), [this] { SaveResultWindow(); });
}

void DesktopSession::SaveResultWindow() {
  SaveFormPosition(app_.paths.SettingsFile, kResultWindowForm,
                   {results_->x(), results_->y(), results_->width(), results_->height()});
  for (int c = 0; c < 6; ++c) {
    WriteIniKey(app_.paths.SettingsFile, kResultSection, ColumnKey(c), EncodeInt(results_->ColumnWidth(c)));
  }
}

void DesktopSession::CreateSettingsDialog() {
  settings_ = new Teinstellungsformular(app_.settings, app_.main, main_.get());
  main_->Attach(results_.get(), settings_, host_.get(), &power_);
  SettingsDialogFormCreate(app_);
  settings_->LoadFromModel();
  settings_->mainOptionsChanged = [this] { main_->LoadFromModel(); };
  QObject::connect(settings_, &Teinstellungsformular::closed, settings_,
                   [this] { SettingsDialogFormClose(app_); });
}

int DesktopSession::RunCommandLine() {
  const int status = RunCommandLineMode(app_, *host_, power_, [this] { main_->Formclose(); });
  main_->LoadFromModel();
  settings_->LoadFromModel();
  return status;
}

void DesktopSession::Show() { main_->show(); }

}  // namespace zw::ui
