#pragma once
// Scheduled runs of a script file: a systemd user timer (daily or weekly) and/or a
// service started when the destination's drive is mounted, written into the user's
// unit folder and enabled through the user manager. Only units this program wrote
// (named "zwilling-…", holding X-Zwilling-Skript=) are listed and removed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/services/user_manager.h"
#include "persistence/unit_files.h"

namespace zw {

struct ScheduleRequest {
  std::string script;
  std::optional<TimerPeriod> period;  // daily or weekly; none: no timer
  bool onDrive = false;               // when the destination's drive is connected
};

struct ScheduleEntry {
  std::string script;    // absolute path
  std::string unit;      // the timer, or the service of the drive
  std::string schedule;  // in words: "täglich um 02:30"
  std::optional<TimerPeriod> period;
  std::string nextRun;     // "27.12.2026 02:30", where the user manager tells; else ""
  std::int64_t since = 0;  // when the unit file was written, seconds since the epoch
};

struct ScheduleOutcome {
  bool ok = false;
  std::vector<std::string> messages;  // German, one line each
};

// Where the folder of a destination is mounted; nullopt when unknown.
using MountLookup = std::function<std::optional<std::string>(const std::string&)>;

class Schedules {
 public:
  // unitFolder: the user's unit folder (~/.config/systemd/user/); program: the
  // absolute path of the program the units start.
  Schedules(std::string unitFolder, std::string program, platform::UserManager& manager,
            MountLookup mountOf);

  // Whether a user manager answers; without one nothing is written.
  bool ManagerAnswers();
  // Writes and enables the units of the request, replacing the script's earlier ones
  // of the same kind.
  ScheduleOutcome Add(const ScheduleRequest& request);
  // Disables and deletes the units of the script: all, or only the one named.
  ScheduleOutcome Remove(const std::string& script, const std::string& onlyUnit = {});
  // The schedules written, sorted by script, with their next run where known.
  std::vector<ScheduleEntry> List();

  const std::string& UnitFolder() const { return folder_; }

 private:
  std::string folder_;
  std::string program_;
  platform::UserManager& manager_;
  MountLookup mountOf_;
};

// The schedules whose units are in unitFolder, sorted by script, read from the files
// alone (no next run: the user manager is not asked).
std::vector<ScheduleEntry> WrittenSchedules(const std::string& unitFolder);

// The unit names of a script: "zwilling-zeit-" (timer and its service) or
// "zwilling-laufwerk-" (the drive's service) + the escaped path, without suffix;
// shortened with a hash of the path where systemd's name limit needs it.
enum class ScheduleKind : std::uint8_t { Timer, Drive };
std::string ScheduleUnitStem(const std::string& script, ScheduleKind kind);
// "täglich um 02:30", "montags um 02:30".
std::string PeriodInWords(const TimerPeriod& period);
// The period in this program's record form ("daily 02:30", "weekly Mo 02:30") and back.
std::string PeriodRecord(const TimerPeriod& period);
std::optional<TimerPeriod> ParsePeriodRecord(const std::string& record);
// "Mo".."So" (or the full German name, any case) as 0..6.
std::optional<int> ParseWeekday(const std::string& text);
// "HH:MM" (hour 0-23, minute 0-59) into period.
bool ParseTimeOfDay(const std::string& text, TimerPeriod& period);
// The unit folder of the environment: $XDG_CONFIG_HOME/systemd/user/ (default
// ~/.config); empty when neither is an absolute path.
std::string UserUnitFolder(const std::function<const char*(const char*)>& env);

}  // namespace zw
