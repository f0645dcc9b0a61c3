#include "persistence/script_runs.h"

#include <set>

namespace zw {

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Days(std::int64_t seconds) {
  const std::int64_t days = seconds / kDay;
  return days == 1 ? "einem Tag" : std::to_string(days) + " Tagen";
}

}  // namespace

std::vector<std::string> StaleScheduleWarnings(const std::vector<ScheduleEntry>& schedules,
                                               ScriptRunStore& runs, std::int64_t now) {
  std::vector<std::string> warnings;
  std::set<std::string> warned;
  for (const ScheduleEntry& entry : schedules) {
    // A drive's schedule has no period to miss.
    if (!entry.period || warned.contains(entry.script)) continue;
    const std::int64_t allowed = (entry.period->weekly ? 7 : 1) * kDay + kDay;
    const std::optional<std::int64_t> last = runs.LastSuccess(entry.script);
    const std::string name = FileNameOf(entry.script);
    if (last && now - *last > allowed) {
      warnings.push_back("Letzte erfolgreiche Sicherung mit " + name + " vor " + Days(now - *last) +
                         ".");
    } else if (!last && now - entry.since > allowed) {
      warnings.push_back("Noch keine erfolgreiche Sicherung mit " + name + ", eingeplant seit " +
                         Days(now - entry.since) + ".");
    } else {
      continue;
    }
    warned.insert(entry.script);
  }
  return warnings;
}

}  // namespace zw
