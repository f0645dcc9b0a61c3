#pragma once
// Runs the engine on its own thread, so that the window answers during a run. The
// run works on a state of its own: the window's option models copied, the run
// state, log and state database handed over, given back at its end together with
// the changes the run made to the models. Meanwhile the window keeps its models: the
// run takes their changes and an abort at its polling points, and its calls reach
// the window through a ThreadedRunHost, delivered at most 20 times a second.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/threaded_run_host.h"

class QTimer;

namespace zw {
struct Application;
}

namespace zw::ui {

class GuiRunHost;

class RunController : public QObject {
  Q_OBJECT
 public:
  // What runs on the run's thread, with the run's state and host.
  using Job = std::function<void(Application& app, RunHost& host)>;
  // Called on the window's thread when the run has ended and the state is back; the
  // text of an error that escaped the job, or empty.
  using Done = std::function<void(const std::string& unexpectedError)>;

  RunController(Application& app, GuiRunHost& window);
  // A run still going is stopped and waited for; nothing more reaches the window.
  ~RunController() override;
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  bool Busy() const { return static_cast<bool>(runApp_); }
  // Starts job; false (and nothing done) while a run is in progress.
  bool Start(Job job, Done done);
  void Abort();
  // Waits in a local event loop until the run has ended.
  void Wait();
  ThreadedRunHost& Host() { return host_; }
  // While the run waits for the window (inside a call of Host().CallAndWait): the
  // changes the run made to the option models so far, in the window's models.
  void TakeRunChanges();

 signals:
  void finished();

 private:
  void Tick();
  void Finish();
  // Hands the run's state back to the application.
  void GiveBack();
  // On the run's thread: stores a backup number the run advanced (see Application).
  std::string StoreBackupNumber(std::int32_t number);

  Application& app_;
  GuiRunHost& window_;
  ThreadedRunHost host_;
  std::unique_ptr<Application> runApp_;
  std::thread thread_;
  QTimer* timer_;
  Done done_;
  std::string error_;
  bool abortRequested_ = false;
};

}  // namespace zw::ui
