#pragma once
// The run host of the desktop program: a run's status texts, caption, cursor and
// result rows go to the main window and the result window, its messages to modal
// boxes, and its polling points process the pending window events, which is where
// Abbrechen (or closing the window) gets in.
#include <QElapsedTimer>

#include "engine/run_host.h"

namespace zw::ui {

class Tanwendungsfenster;
class Tergebnisform2;

class GuiRunHost : public RunHost {
 public:
  GuiRunHost(Tanwendungsfenster& main, Tergebnisform2& results);
  ~GuiRunHost() override;

  void SetStatusText(int panel, const std::string& text) override;
  void ResetStatusPanels() override;
  void SetStatusColor(Rgb color) override;
  void SetProgress(std::uint64_t done, std::uint64_t total) override;
  void SetCaption(const std::string& caption) override;
  void SetCursor(CursorShape shape) override;
  void ProcessEvents() override;
  void ShowError(const std::string& message) override;
  bool ConfirmLargeDeletion(const LargeDeletion& deletion) override;
  void ResetResults() override;
  void AddResultRow(ResultRow row) override;
  void AddResultRows(std::vector<ResultRow>&& rows) override;
  void SetResultCaption(const std::string& caption) override;
  void ShowResults() override;
  std::string SelectedPath(Side side) override;
  void OpenPath(Side side, const std::string& path) override;
  void SetSelectedPath(Side side, const std::string& path) override;
  void ReloadTree(Side side) override;

  // Hands the rows added so far to a visible result window, at most every 200 ms.
  void FlushVisibleRows();

 private:
  Tanwendungsfenster& main_;
  Tergebnisform2& results_;
  bool hourglass_ = false;
  QElapsedTimer sinceFlush_;
};

}  // namespace zw::ui
