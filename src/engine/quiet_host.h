#pragma once
// A run host that shows nothing and only keeps the trees' selected paths: for
// benchmarks and fuzzing, where nobody looks.
#include <string>

#include "engine/run_host.h"

namespace zw {

class QuietHost : public RunHost {
 public:
  void SetStatusText(int, const std::string&) override {}
  void ResetStatusPanels() override {}
  void SetStatusColor(Rgb) override {}
  void SetCaption(const std::string&) override {}
  void SetCursor(CursorShape) override {}
  void ProcessEvents() override {}
  void ShowError(const std::string&) override {}
  bool ConfirmLargeDeletion(const LargeDeletion&) override { return false; }
  void ResetResults() override {}
  void AddResultRow(ResultRow) override {}
  void SetResultCaption(const std::string&) override {}
  void ShowResults() override {}
  std::string SelectedPath(Side side) override { return paths_[static_cast<int>(side)]; }
  void OpenPath(Side side, const std::string& path) override {
    paths_[static_cast<int>(side)] = path;
  }
  void ReloadTree(Side) override {}

 private:
  std::string paths_[2];
};

}  // namespace zw
