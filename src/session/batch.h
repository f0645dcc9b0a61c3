#pragma once
// Running a script: its jobs are loaded one after the other into the main window's
// and the settings dialog's options and each runs as a real copy run, as if the user
// had chosen Kopieren. Afterwards the computer is powered off when the
// "Nach Kopieren Computer herunterfahren" tick (of the last job loaded, or the
// user's) says so.
#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/services/notifications.h"
#include "common/platform/services/power.h"
#include "engine/run_host.h"
#include "session/application.h"

namespace zw {

struct BatchResult {
  bool refused = false;  // a run was in progress: nothing done
  bool stopped = false;  // a stop was requested: the jobs after it did not run
  std::int32_t jobsRun = 0;
  // Jobs whose run was refused (the input check or a check of its folders failed).
  std::vector<std::int32_t> inputCheckFailures;
  // Jobs whose run was aborted (a stop signal, Abbrechen).
  std::vector<std::int32_t> abortedJobs;
  // "Job N: " + each failure of a run that no message box showed: skipped deletion
  // passes, failed clearings, unreadable folders, failed file operations.
  std::vector<std::string> problems;
  // "Job N: " + each of those lines that says what a run could not store for the next
  // one (RunOutcome::NotStoredLines).
  std::vector<std::string> notStored;
  // Exceptions that escaped a job (shown, and the batch went on).
  std::vector<std::string> unexpectedErrors;
  // Jobs with options but without their settings section: not run.
  std::vector<std::int32_t> jobsWithoutSettings;
  std::uint64_t failedOperations = 0;  // Fehler summed over the jobs
  std::uint64_t copied = 0;            // files copied, summed over the jobs
  // The first failure of the batch in words ("Job 2: ..."); empty when none had any.
  std::string firstProblem;
  // The power-off tick was set at the end: power-off was requested, and the main
  // window is to be closed, which ends the program.
  bool shutdownRequested = false;
  bool powerOffAccepted = false;

  bool Clean() const {
    return !refused && !stopped && inputCheckFailures.empty() && abortedJobs.empty() &&
           failedOperations == 0 && problems.empty() && unexpectedErrors.empty();
  }
};

// Scripdateiausfhren1Click: the jobs 1 to Nummer (taken once) of the current script.
BatchResult Scripdateiausfhren1Click(Application& app, RunHost& host,
                                     platform::PowerControl& power);

// The desktop notification at the end of an unattended run of script that ended
// with exit status: "Zwilling: " + the script's file name, and the counts or, after
// a failure, its first problem (firstProblem when the batch had none of its own).
platform::Notification BatchNotification(const std::string& script, const BatchResult& batch,
                                         int status, const std::string& firstProblem);

// Asks the system to power off; true when the request was accepted.
bool PowerOffComputer(platform::PowerControl& power);

}  // namespace zw
