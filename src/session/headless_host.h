#pragma once
// The run host of command-line mode without a display: error messages become lines
// on standard error and never wait, the trees are two selected paths, everything
// else shows nothing.
#include <cstdio>
#include <functional>
#include <string>

#include "engine/run_host.h"
#include "session/terminal_progress.h"

namespace zw {

class HeadlessHost : public RunHost {
 public:
  explicit HeadlessHost(std::FILE* messages = stderr) : out_(messages) {}

  void SetStatusText(int panel, const std::string&) override {
    if (progress) progress->Status(panel);
  }
  void ResetStatusPanels() override {}
  void SetStatusColor(Rgb) override {}
  void SetProgress(std::uint64_t done, std::uint64_t total) override {
    if (progress) progress->Progress(done, total);
  }
  void SetCaption(const std::string&) override {}
  void SetCursor(CursorShape) override {}
  // The polling point: a stop signal received since makes onStopSignal run (it sets
  // the run's abort flag), as the Abbrechen command would.
  void ProcessEvents() override;

  void ShowError(const std::string& message) override;
  // Unattended, nobody can confirm: the pass is skipped and reported as such.
  bool ConfirmLargeDeletion(const LargeDeletion&) override { return false; }

  void ResetResults() override {}
  void AddResultRow(ResultRow) override {}
  void SetResultCaption(const std::string&) override {}
  void ShowResults() override {}

  std::string SelectedPath(Side side) override { return selected_[Index(side)]; }
  void OpenPath(Side side, const std::string& path) override { selected_[Index(side)] = path; }
  void ReloadTree(Side) override {}

  std::function<void()> onStopSignal;
  // The progress line on a terminal, if any; removed before every message.
  TerminalProgress* progress = nullptr;

 private:
  static int Index(Side side) { return side == Side::Source ? 0 : 1; }
  void Write(const std::string& line);

  std::FILE* out_;
  std::string selected_[2];
};

}  // namespace zw
