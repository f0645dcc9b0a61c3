#pragma once
// What unattended runs of scripts left behind: each run's end, outcome and script,
// and from that the warning about a scheduled script whose last successful run is
// older than its period and a day.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "persistence/schedules.h"

namespace zw {

struct ScriptRun {
  std::string script;        // absolute path
  std::int64_t endedAt = 0;  // seconds since the epoch
  bool succeeded = false;    // exit status 0
};

class ScriptRunStore {
 public:
  virtual ~ScriptRunStore() = default;
  // Records a run; false when it could not be stored.
  virtual bool RecordRun(const ScriptRun& run) = 0;
  // The end of the script's last successful run; nullopt when none is known.
  virtual std::optional<std::int64_t> LastSuccess(const std::string& script) = 0;
};

// One line per scheduled script (with a period) whose last successful run, or its
// schedule when it never had one, is older than the period plus a day:
// "Letzte erfolgreiche Sicherung mit Nacht.zwjob vor 9 Tagen."
std::vector<std::string> StaleScheduleWarnings(const std::vector<ScheduleEntry>& schedules,
                                               ScriptRunStore& runs, std::int64_t now);

}  // namespace zw
