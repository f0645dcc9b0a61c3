#include "persistence/batch.h"

#include <exception>

#include "engine/run_driver.h"
#include "persistence/script_files.h"

namespace zw {

namespace {

// Passes everything on to the real host and counts the error boxes, by which a
// run tells that its input check failed.
class ErrorCountingHost : public RunHost {
 public:
  explicit ErrorCountingHost(RunHost& inner) : inner_(inner) {}
  int errors = 0;

  void SetStatusText(int panel, const std::string& text) override { inner_.SetStatusText(panel, text); }
  void ResetStatusPanels() override { inner_.ResetStatusPanels(); }
  void SetStatusColor(Rgb color) override { inner_.SetStatusColor(color); }
  void SetProgress(std::uint64_t done, std::uint64_t total) override { inner_.SetProgress(done, total); }
  void SetCaption(const std::string& caption) override { inner_.SetCaption(caption); }
  void SetCursor(CursorShape shape) override { inner_.SetCursor(shape); }
  void ProcessEvents() override { inner_.ProcessEvents(); }
  void ShowError(const std::string& message) override {
    ++errors;
    inner_.ShowError(message);
  }
  void ResetResults() override { inner_.ResetResults(); }
  void AddResultRow(const ResultRow& row) override { inner_.AddResultRow(row); }
  void SetResultCaption(const std::string& caption) override { inner_.SetResultCaption(caption); }
  void ShowResults() override { inner_.ShowResults(); }
  std::string SelectedPath(Side side) override { return inner_.SelectedPath(side); }
  void OpenPath(Side side, const std::string& path) override { inner_.OpenPath(side, path); }
  void SetSelectedPath(Side side, const std::string& path) override { inner_.SetSelectedPath(side, path); }
  void ReloadTree(Side side) override { inner_.ReloadTree(side); }

 private:
  RunHost& inner_;
};

// Marks the job whose run is in progress, for the backup-number hook.
class RunningJob {
 public:
  RunningJob(Application& app, std::int32_t number) : app_(app) { app_.runningJob = number; }
  ~RunningJob() { app_.runningJob = 0; }
  RunningJob(const RunningJob&) = delete;
  RunningJob& operator=(const RunningJob&) = delete;

 private:
  Application& app_;
};

}  // namespace

bool PowerOffComputer(platform::PowerControl& power) { return power.PowerOff(); }

BatchResult Scripdateiausfhren1Click(Application& app, RunHost& host, platform::PowerControl& power) {
  BatchResult result;
  if (app.state.Running) {
    result.refused = true;
    return result;
  }
  const std::int32_t count = app.script.Nummer;
  ErrorCountingHost counting(host);
  RunContext ctx = app.MakeRunContext(counting);
  // Only numbers whose job section exists can load; the others would be skipped
  // anyway, and a count of two billion must not mean two billion file reads.
  const auto stopRequested = [&app] { return app.stopRequested && app.stopRequested(); };
  for (const std::int32_t n : ExistingJobNumbers(app.script.Scriptname, count)) {
    if (stopRequested()) break;
    if (!Joblesen(app.script, n, app.main, host, app.CommandLineMode(), app.format)) continue;
    if (!Readfromfile(app.script.Scriptname, n, app.settings, app.format)) {
      result.jobsWithoutSettings.push_back(n);
      continue;
    }
    const int errorsBefore = counting.errors;
    ctx.Fehler = 0;
    {
      RunningJob running(app, n);
      try {
        Kopierenbutclick(ctx);
      } catch (const std::exception& e) {
        // The batch goes on with the next job; the fault is shown and counted.
        counting.ShowError(std::string("Unerwarteter Fehler in Job ") + std::to_string(n) + ": " + e.what());
      }
    }
    ++result.jobsRun;
    if (counting.errors != errorsBefore) result.inputCheckFailures.push_back(n);
    result.failedOperations += ctx.Fehler;
  }
  result.stopped = stopRequested();
  if (app.main.Shutdownmnu && !result.stopped) {
    result.shutdownRequested = true;
    result.powerOffAccepted = PowerOffComputer(power);
  }
  return result;
}

}  // namespace zw
