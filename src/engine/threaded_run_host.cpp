#include "engine/threaded_run_host.h"

#include <utility>

#include "engine/option_changes.h"

namespace zw {

ThreadedRunHost::ThreadedRunHost(RunHost& window, std::function<void()> wake)
    : window_(window), wake_(std::move(wake)) {}

// --- The window's thread ---

void ThreadedRunHost::Begin(RunState& state, MainWindowOptions& main, SettingsOptions& settings,
                            const MainWindowOptions& windowMain,
                            const SettingsOptions& windowSettings) {
  const std::lock_guard lock(mutex_);
  windowMain_ = &windowMain;
  windowSettings_ = &windowSettings;
  state_ = &state;
  runMain_ = &main;
  runSettings_ = &settings;
  baseMain_ = seenMain_ = main;
  baseSettings_ = seenSettings_ = settings;
  selected_ = {window_.SelectedPath(Side::Source), window_.SelectedPath(Side::Dest)};
  view_ = {};
  steps_.clear();
  waiting_ = nullptr;
  waitingDone_ = true;
  detached_ = false;
  abort_ = false;
  offered_ = false;
}

void ThreadedRunHost::RequestAbort() { abort_ = true; }

void ThreadedRunHost::OfferOptions() {
  // Called with the lock held.
  if (!windowMain_ || !windowSettings_) return;
  offeredMain_ = *windowMain_;
  offeredSettings_ = *windowSettings_;
  offered_.store(true, std::memory_order_release);
}

void ThreadedRunHost::Deliver() {
  std::unique_lock lock(mutex_);
  if (detached_) return;
  OfferOptions();
  std::vector<Step> steps = std::exchange(steps_, {});
  View view = std::exchange(view_, {});
  // Taken out, so that a nested event loop of the call (a modal box) does not start
  // it again.
  Call call = std::exchange(waiting_, nullptr);
  lock.unlock();

  for (Step& step : steps) {
    if (step.call) {
      step.call(window_);
      continue;
    }
    window_.AddResultRows(std::move(step.rows));
  }
  for (int panel = 0; panel < 3; ++panel) {
    const auto& text = view.texts[static_cast<std::size_t>(panel)];
    if (text) window_.SetStatusText(panel, *text);
  }
  if (view.color) window_.SetStatusColor(*view.color);
  if (view.progress) window_.SetProgress(view.progress->first, view.progress->second);
  if (view.caption) window_.SetCaption(*view.caption);
  if (view.cursor) window_.SetCursor(*view.cursor);

  if (!call) return;
  call(window_);
  lock.lock();
  // What the call changed in the window is there at the run's next polling point.
  OfferOptions();
  waitingDone_ = true;
  answered_.notify_all();
}

void ThreadedRunHost::Detach() {
  const std::lock_guard lock(mutex_);
  detached_ = true;
  steps_.clear();
  waiting_ = nullptr;
  waitingDone_ = true;
  answered_.notify_all();
}

void ThreadedRunHost::ObservePolls(std::function<bool()> observer) {
  observer_ = std::move(observer);
  observing_ = static_cast<bool>(observer_);
}

void ThreadedRunHost::TakeRunChanges(MainWindowOptions& main, SettingsOptions& settings) const {
  if (runMain_) CopyChangedOptions(baseMain_, *runMain_, main);
  if (runSettings_) CopyChangedOptions(baseSettings_, *runSettings_, settings);
}

// --- The run's thread ---

void ThreadedRunHost::Queue(Call call) {
  const std::lock_guard lock(mutex_);
  if (!detached_) steps_.push_back({std::move(call), {}});
}

void ThreadedRunHost::CallAndWait(Call call) {
  std::unique_lock lock(mutex_);
  if (detached_) return;
  waiting_ = std::move(call);
  waitingDone_ = false;
  lock.unlock();
  wake_();
  lock.lock();
  answered_.wait(lock, [this] { return waitingDone_; });
}

void ThreadedRunHost::SetStatusText(int panel, const std::string& text) {
  if (panel < 0 || panel >= 3) return;
  const std::lock_guard lock(mutex_);
  view_.texts[static_cast<std::size_t>(panel)] = text;
}

void ThreadedRunHost::ResetStatusPanels() {
  const std::lock_guard lock(mutex_);
  // The texts set before are emptied by it anyway; those set after it follow it.
  for (auto& text : view_.texts) text.reset();
  if (!detached_) steps_.push_back({[](RunHost& w) { w.ResetStatusPanels(); }, {}});
}

void ThreadedRunHost::SetStatusColor(Rgb color) {
  const std::lock_guard lock(mutex_);
  view_.color = color;
}

void ThreadedRunHost::SetProgress(std::uint64_t done, std::uint64_t total) {
  const std::lock_guard lock(mutex_);
  view_.progress.emplace(done, total);
}

void ThreadedRunHost::SetCaption(const std::string& caption) {
  const std::lock_guard lock(mutex_);
  view_.caption = caption;
}

void ThreadedRunHost::SetCursor(CursorShape shape) {
  const std::lock_guard lock(mutex_);
  view_.cursor = shape;
}

void ThreadedRunHost::ProcessEvents() {
  if (observing_) {
    CallAndWait([this](RunHost&) {
      if (observer_ && observer_()) {
        observer_ = nullptr;
        observing_ = false;
      }
    });
  }
  if (abort_.exchange(false) && state_) state_->AbortRequested = true;
  if (offered_.load(std::memory_order_acquire)) AdoptOptions();
}

void ThreadedRunHost::AdoptOptions() {
  const std::lock_guard lock(mutex_);
  offered_ = false;
  if (!runMain_ || !runSettings_) return;
  CopyChangedOptions(seenMain_, offeredMain_, *runMain_);
  CopyChangedOptions(seenMain_, offeredMain_, baseMain_);
  CopyChangedOptions(seenSettings_, offeredSettings_, *runSettings_);
  CopyChangedOptions(seenSettings_, offeredSettings_, baseSettings_);
  seenMain_ = offeredMain_;
  seenSettings_ = offeredSettings_;
}

void ThreadedRunHost::ShowError(const std::string& message) {
  CallAndWait([&message](RunHost& w) { w.ShowError(message); });
}

bool ThreadedRunHost::ConfirmLargeDeletion(const LargeDeletion& deletion) {
  bool answer = false;
  CallAndWait([&](RunHost& w) { answer = w.ConfirmLargeDeletion(deletion); });
  return answer;
}

void ThreadedRunHost::ResetResults() {
  Queue([](RunHost& w) { w.ResetResults(); });
}

void ThreadedRunHost::AddResultRow(ResultRow row) {
  const std::lock_guard lock(mutex_);
  if (detached_) return;
  if (steps_.empty() || steps_.back().call) steps_.push_back({});
  steps_.back().rows.push_back(std::move(row));
}

void ThreadedRunHost::SetResultCaption(const std::string& caption) {
  Queue([caption](RunHost& w) { w.SetResultCaption(caption); });
}

void ThreadedRunHost::ShowResults() {
  Queue([](RunHost& w) { w.ShowResults(); });
}

std::string ThreadedRunHost::SelectedPath(Side side) {
  const std::lock_guard lock(mutex_);
  return Selected(side);
}

// The trees follow in order; the run goes on with the path at once, so that it
// never waits for a window busy reading the folders it reveals.
void ThreadedRunHost::OpenPath(Side side, const std::string& path) {
  const std::lock_guard lock(mutex_);
  Selected(side) = path;
  if (!detached_) steps_.push_back({[side, path](RunHost& w) { w.OpenPath(side, path); }, {}});
}

void ThreadedRunHost::SetSelectedPath(Side side, const std::string& path) {
  const std::lock_guard lock(mutex_);
  Selected(side) = path;
  if (!detached_)
    steps_.push_back({[side, path](RunHost& w) { w.SetSelectedPath(side, path); }, {}});
}

void ThreadedRunHost::ReloadTree(Side side) {
  Queue([side](RunHost& w) { w.ReloadTree(side); });
}

}  // namespace zw
