#pragma once
// A RunHost that records everything a run shows, for assertions in tests. An
// optional callback runs at every polling point, so a test can abort a run at a
// chosen moment.
#include <functional>
#include <string>
#include <vector>

#include "engine/run_host.h"

namespace zw::test {

class RecordingHost : public RunHost {
 public:
  void SetStatusText(int panel, const std::string& text) override;
  void ResetStatusPanels() override;
  void SetStatusColor(Rgb color) override { statusColors.push_back(color); }
  void SetProgress(std::uint64_t done, std::uint64_t total) override {
    progress.emplace_back(done, total);
  }
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  void SetCursor(CursorShape shape) override { cursors.push_back(shape); }
  void ProcessEvents() override;
  void ShowError(const std::string& message) override { errors.push_back(message); }
  bool ConfirmLargeDeletion(const LargeDeletion& deletion) override {
    largeDeletions.push_back(deletion);
    return confirmLargeDeletions;
  }
  void ResetResults() override;
  void AddResultRow(ResultRow row) override { rows.push_back(std::move(row)); }
  void SetResultCaption(const std::string& caption) override { resultCaption = caption; }
  void ShowResults() override { ++resultsShown; }
  std::string SelectedPath(Side side) override;
  void OpenPath(Side side, const std::string& path) override;
  void ReloadTree(Side side) override;

  // The current panel texts and every text each panel ever showed.
  std::string panels[3];
  std::vector<std::string> panelHistory[3];
  int panelResets = 0;
  std::vector<Rgb> statusColors;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  std::vector<std::string> captions;
  std::vector<CursorShape> cursors;
  int eventPolls = 0;
  std::function<void()> onProcessEvents;  // runs inside ProcessEvents
  std::vector<std::string> errors;
  std::vector<LargeDeletion> largeDeletions;  // every question asked
  bool confirmLargeDeletions = false;         // the answer given
  std::vector<ResultRow> rows;
  int resultResets = 0;
  std::string resultCaption;
  int resultsShown = 0;
  std::string selected[2];              // Source, Dest; empty = nothing selected
  std::vector<std::string> treeEvents;  // "reload source", "open dest /x/", ...

  // Every panel-0 text in order, for checking status sequences.
  const std::vector<std::string>& StatusHistory() const { return panelHistory[0]; }
  std::string Caption() const { return captions.empty() ? std::string() : captions.back(); }
};

}  // namespace zw::test
