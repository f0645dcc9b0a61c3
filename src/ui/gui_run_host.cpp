#include "ui/gui_run_host.h"

#include <QApplication>
#include <QColor>

#include "ui/folder_tree.h"
#include "ui/large_deletion_dialog.h"
#include "ui/main_window.h"
#include "ui/result_window.h"
#include "ui/ui_hooks.h"

namespace zw::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Rows reach a visible result window at most this often; a hidden one gets them all
// at once when it is shown.
constexpr qint64 kFlushIntervalMs = 200;

}  // namespace

GuiRunHost::GuiRunHost(Tanwendungsfenster& main, Tergebnisform2& results)
    : main_(main), results_(results) {
  sinceFlush_.start();
}

GuiRunHost::~GuiRunHost() {
  if (hourglass_) QApplication::restoreOverrideCursor();
}

void GuiRunHost::SetStatusText(int panel, const std::string& text) {
  main_.SetStatusText(panel, Q(text));
}

void GuiRunHost::ResetStatusPanels() { main_.ResetStatusPanels(); }

void GuiRunHost::SetStatusColor(Rgb color) {
  main_.SetStatusColor(QColor(color.r, color.g, color.b));
}

void GuiRunHost::SetProgress(std::uint64_t done, std::uint64_t total) {
  main_.SetProgress(done, total);
}

void GuiRunHost::SetCaption(const std::string& caption) { main_.setWindowTitle(Q(caption)); }

void GuiRunHost::SetCursor(CursorShape shape) {
  const bool wanted = shape == CursorShape::Hourglass;
  if (wanted == hourglass_) return;
  hourglass_ = wanted;
  if (wanted) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void GuiRunHost::FlushVisibleRows() {
  if (results_.isVisible() && sinceFlush_.elapsed() >= kFlushIntervalMs) {
    results_.FlushRows();
    sinceFlush_.restart();
  }
}

void GuiRunHost::ProcessEvents() {
  FlushVisibleRows();
  QCoreApplication::processEvents();
}

void GuiRunHost::ShowError(const std::string& message) {
  ShowMessage(&main_, MessageKind::Error, Q(message));
}

bool GuiRunHost::ConfirmLargeDeletion(const LargeDeletion& deletion) {
  return AskLargeDeletion(&main_, deletion);
}

void GuiRunHost::ResetResults() { results_.Resetform(); }

void GuiRunHost::AddResultRow(ResultRow row) { results_.Eintrag(row); }

void GuiRunHost::AddResultRows(std::vector<ResultRow>&& rows) { results_.Eintrag(std::move(rows)); }

void GuiRunHost::SetResultCaption(const std::string& caption) {
  results_.setWindowTitle(Q(caption));
}

void GuiRunHost::ShowResults() {
  // A run that was stopped by closing the main window ends with the program.
  if (main_.Closed()) return;
  results_.Present();
  sinceFlush_.restart();
}

std::string GuiRunHost::SelectedPath(Side side) {
  return (side == Side::Source ? main_.Source : main_.Dest)->SelectedPath().toStdString();
}

void GuiRunHost::OpenPath(Side side, const std::string& path) {
  (side == Side::Source ? main_.Source : main_.Dest)->OpenPath(Q(path));
}

void GuiRunHost::SetSelectedPath(Side side, const std::string& path) {
  (side == Side::Source ? main_.Source : main_.Dest)->SetSelectedPath(Q(path));
}

void GuiRunHost::ReloadTree(Side side) {
  (side == Side::Source ? main_.Source : main_.Dest)->Reload();
}

}  // namespace zw::ui
