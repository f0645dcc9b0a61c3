#pragma once
// The host of a run on its own thread. The engine's calls arrive on the run's thread
// and reach the window's host on the window's thread when the window delivers them
// (Deliver, a few times a second): status texts, colour, caption, cursor and progress
// as their latest values, result rows and the other calls in their order, rows in
// batches; the trees' selected paths as the run last set them. Messages and
// questions wait until the window has answered them. At each polling point the run takes a
// requested abort and the option changes made in the window meanwhile: where such a change got in
// when the run shared the window's thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/options.h"
#include "engine/run_host.h"
#include "engine/run_state.h"

namespace zw {

class ThreadedRunHost : public RunHost {
 public:
  // window: the host on the window's thread. wake: called on the run's thread when a
  // call waits for the window; it has the window's thread call Deliver soon.
  ThreadedRunHost(RunHost& window, std::function<void()> wake);

  // --- On the window's thread ---

  // Before the run's thread starts: the run's own state and option models (copies of
  // the window's models windowMain and windowSettings), which take the window's
  // changes, and the trees' selected paths.
  void Begin(RunState& state, MainWindowOptions& main, SettingsOptions& settings,
             const MainWindowOptions& windowMain, const SettingsOptions& windowSettings);
  // The run stops at its next polling point.
  void RequestAbort();
  // Shows what is pending and carries out a call that waits; hands the run the
  // window's option models as they are now and after that call: the run takes what
  // changed at its next polling point.
  void Deliver();
  // The window is going: nothing more reaches it, a waiting call returns at once (a
  // question as no).
  void Detach();
  // observer runs on the window's thread at every polling point, with everything
  // delivered, while the run waits, until it returns true.
  void ObservePolls(std::function<bool()> observer);
  // After the run: the changes the run made to its models itself (not those it took
  // from the window) applied to the window's models.
  void TakeRunChanges(MainWindowOptions& main, SettingsOptions& settings) const;

  // --- On the run's thread ---

  // Runs call on the window's thread with the window's host and returns when it is
  // done (at once when the window went).
  void CallAndWait(std::function<void(RunHost&)> call);

  // RunHost.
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
  void SetResultCaption(const std::string& caption) override;
  void ShowResults() override;
  std::string SelectedPath(Side side) override;
  void OpenPath(Side side, const std::string& path) override;
  void SetSelectedPath(Side side, const std::string& path) override;
  void ReloadTree(Side side) override;

 private:
  using Call = std::function<void(RunHost&)>;
  // What the window shows as latest values.
  struct View {
    std::array<std::optional<std::string>, 3> texts;
    std::optional<Rgb> color;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> progress;
    std::optional<std::string> caption;
    std::optional<CursorShape> cursor;
  };
  // One call in order, or (call empty) a batch of result rows.
  struct Step {
    Call call;
    std::vector<ResultRow> rows;
  };

  void Queue(Call call);
  void OfferOptions();
  void AdoptOptions();
  std::string& Selected(Side side) { return selected_[static_cast<int>(side)]; }

  RunHost& window_;
  std::function<void()> wake_;

  std::mutex mutex_;
  std::condition_variable answered_;
  View view_;
  std::vector<Step> steps_;
  Call waiting_;
  bool waitingDone_ = true;
  bool detached_ = false;
  const MainWindowOptions* windowMain_ = nullptr;  // window's thread only
  const SettingsOptions* windowSettings_ = nullptr;
  MainWindowOptions offeredMain_;
  SettingsOptions offeredSettings_;

  std::atomic<bool> abort_{false};
  std::atomic<bool> offered_{false};
  std::atomic<bool> observing_{false};
  std::function<bool()> observer_;  // window's thread only

  // The run's thread's (and, before and after the run, the window's).
  RunState* state_ = nullptr;
  MainWindowOptions* runMain_ = nullptr;
  SettingsOptions* runSettings_ = nullptr;
  // The models as the run had them after it last took the window's changes, with
  // those changes: what the run changed itself is what differs from them at the end.
  MainWindowOptions baseMain_;
  SettingsOptions baseSettings_;
  // The window's models as the run last took them.
  MainWindowOptions seenMain_;
  SettingsOptions seenSettings_;
  std::array<std::string, 2> selected_;
};

}  // namespace zw
