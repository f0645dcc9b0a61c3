#include "session/batch.h"

#include <exception>
#include <string>

#include "engine/run_driver.h"
#include "persistence/form_state.h"
#include "persistence/script_files.h"

namespace zw {

namespace {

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

void NoteProblem(BatchResult& result, const std::string& line) {
  if (result.firstProblem.empty()) result.firstProblem = line;
}

}  // namespace

platform::Notification BatchNotification(const std::string& script, const BatchResult& batch,
                                         int status, const std::string& firstProblem) {
  platform::Notification notification;
  const auto slash = script.find_last_of('/');
  notification.summary =
      "Zwilling: " + (slash == std::string::npos ? script : script.substr(slash + 1));
  notification.critical = status != 0;
  const std::string& problem = batch.firstProblem.empty() ? firstProblem : batch.firstProblem;
  if (notification.critical && !problem.empty()) {
    notification.body = problem;
  } else {
    notification.body = std::to_string(batch.jobsRun) +
                        (batch.jobsRun == 1 ? " Job, " : " Jobs, ") + std::to_string(batch.copied) +
                        " kopiert, " + std::to_string(batch.failedOperations) + " Fehler";
  }
  return notification;
}

bool PowerOffComputer(platform::PowerControl& power) { return power.PowerOff(); }

BatchResult Scripdateiausfhren1Click(Application& app, RunHost& host,
                                     platform::PowerControl& power) {
  BatchResult result;
  if (app.state.Running) {
    result.refused = true;
    return result;
  }
  // The first load restores a script whose last save did not finish from its backup
  // copy: the count and the jobs are then those of the restored script.
  bool restored = false;
  if (LoadWithBackup(app.script.Scriptname, &restored) && restored)
    Oeffnen(app.script, app.script.Scriptname);
  const std::int32_t count = app.script.Nummer;
  RunContext ctx = app.MakeRunContext(host);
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
    const std::string job = "Job " + std::to_string(n) + ": ";
    {
      RunningJob running(app, n);
      try {
        const RunOutcome outcome = Kopierenbutclick(ctx);
        if (outcome.end == RunEnd::Refused) {
          result.inputCheckFailures.push_back(n);
          NoteProblem(result,
                      job + (outcome.refusal.empty() ? "nicht ausgeführt" : outcome.refusal));
        }
        if (outcome.end == RunEnd::Aborted) {
          result.abortedJobs.push_back(n);
          NoteProblem(result, job + "abgebrochen");
        }
        result.failedOperations += outcome.fehler;
        result.copied += outcome.copied;
        for (const std::string& line : outcome.ProblemLines()) {
          NoteProblem(result, job + line);
          result.problems.push_back(job + line);
        }
        for (const std::string& line : outcome.NotStoredLines())
          result.notStored.push_back(job + line);
      } catch (const std::exception& e) {
        // The batch goes on with the next job; the fault is shown and counted.
        const std::string message = "Unerwarteter Fehler in " + job + e.what();
        host.ShowError(message);
        NoteProblem(result, message);
        result.unexpectedErrors.push_back(message);
      }
    }
    ++result.jobsRun;
  }
  result.stopped = stopRequested();
  if (app.main.Shutdownmnu && !result.stopped) {
    result.shutdownRequested = true;
    result.powerOffAccepted = PowerOffComputer(power);
  }
  return result;
}

}  // namespace zw
