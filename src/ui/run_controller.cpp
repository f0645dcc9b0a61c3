#include "ui/run_controller.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "session/application.h"
#include "ui/gui_run_host.h"

namespace zw::ui {

namespace {

// The window shows the run's latest state this often: 20 times a second.
constexpr int kDeliveryIntervalMs = 50;

}  // namespace

RunController::RunController(Application& app, GuiRunHost& window)
    : app_(app),
      window_(window),
      host_(window,
            [this] {
              QMetaObject::invokeMethod(
                  this, [this] { Tick(); }, Qt::QueuedConnection);
            }),
      timer_(new QTimer(this)) {
  timer_->setInterval(kDeliveryIntervalMs);
  connect(timer_, &QTimer::timeout, this, &RunController::Tick);
}

RunController::~RunController() {
  if (!Busy()) return;
  host_.RequestAbort();
  host_.Detach();
  thread_.join();
  GiveBack();
}

bool RunController::Start(Job job, Done done) {
  if (Busy()) return false;
  runApp_ = std::make_unique<Application>(app_.fs);
  Application& run = *runApp_;
  run.state = std::move(app_.state);
  std::swap(run.log, app_.log);
  run.stateDatabase = std::move(app_.stateDatabase);
  run.main = app_.main;
  run.settings = app_.settings;
  run.network = app_.network;
  run.paths = app_.paths;
  run.script = app_.script;
  run.format = app_.format;
  run.arguments = app_.arguments;
  run.notifier = app_.notifier;
  run.scriptRuns = app_.scriptRuns;
  run.now = app_.now;
  run.runningJob = app_.runningJob;
  run.stopRequested = app_.stopRequested;
  run.storeBackupNumber = [this](std::int32_t number) { return StoreBackupNumber(number); };
  // What the window asks of the state during the run: a run is in progress.
  app_.state = RunState{};
  app_.state.Running = true;
  abortRequested_ = false;
  done_ = std::move(done);
  error_.clear();
  host_.Begin(run.state, run.main, run.settings, app_.main, app_.settings);
  thread_ = std::thread([this, job = std::move(job)] {
    try {
      job(*runApp_, host_);
    } catch (const std::exception& e) {
      error_ = e.what();
    }
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
  });
  timer_->start();
  return true;
}

// The window's thread writes the number and takes it into the window's model at once:
// the settings dialog's closing writes that model to the same file, and the run's
// changes reach the model only at the run's end. A window that went writes nothing
// any more, so the run writes the number itself then.
std::string RunController::StoreBackupNumber(std::int32_t number) {
  const Application& run = *runApp_;
  const std::int32_t job = run.runningJob;
  const std::string scriptFile = run.script.Scriptname;
  std::optional<std::string> notStored;
  host_.CallAndWait([&](RunHost&) {
    app_.settings.Laufendenummer = number;
    notStored = app_.StoreBackupNumber(number, job, scriptFile);
  });
  return notStored ? *notStored : runApp_->StoreBackupNumber(number, job, scriptFile);
}

void RunController::Abort() {
  if (!Busy()) return;
  abortRequested_ = true;
  host_.RequestAbort();
}

void RunController::Wait() {
  if (!Busy()) return;
  QEventLoop loop;
  connect(this, &RunController::finished, &loop, &QEventLoop::quit);
  loop.exec();
}

void RunController::TakeRunChanges() {
  if (Busy()) host_.TakeRunChanges(app_.main, app_.settings);
}

void RunController::Tick() {
  if (!Busy()) return;
  host_.Deliver();
  window_.FlushVisibleRows();
}

void RunController::Finish() {
  if (!Busy()) return;
  thread_.join();
  timer_->stop();
  host_.Deliver();
  window_.FlushVisibleRows();
  GiveBack();
  const Done done = std::move(done_);
  if (done) done(error_);
  emit finished();
}

void RunController::GiveBack() {
  Application& run = *runApp_;
  const bool abortedMeanwhile = app_.state.AbortRequested || abortRequested_;
  app_.state = std::move(run.state);
  app_.state.AbortRequested = app_.state.AbortRequested || abortedMeanwhile;
  std::swap(app_.log, run.log);
  app_.stateDatabase = std::move(run.stateDatabase);
  app_.script = run.script;
  app_.runningJob = run.runningJob;
  host_.TakeRunChanges(app_.main, app_.settings);
  runApp_.reset();
}

}  // namespace zw::ui
