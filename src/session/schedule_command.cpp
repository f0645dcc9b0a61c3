#include "session/schedule_command.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "common/platform/mount_points.h"
#include "persistence/settings_paths.h"

namespace zw {

namespace {

constexpr int kScheduleDone = 0;
constexpr int kScheduleFailed = 1;
constexpr int kScheduleBadArguments = 2;

constexpr const char* kUsage =
    "Aufruf: zwilling --schedule daily HH:MM SKRIPT | weekly Mo..So HH:MM SKRIPT | "
    "on-drive SKRIPT | list | off SKRIPT";

int Report(const ScheduleOutcome& outcome, std::ostream& out, std::ostream& err) {
  for (const std::string& line : outcome.messages) (outcome.ok ? out : err) << line << '\n';
  return outcome.ok ? kScheduleDone : kScheduleFailed;
}

int BadArguments(std::ostream& err, const std::string& why) {
  err << why << '\n' << kUsage << '\n';
  return kScheduleBadArguments;
}

// The program's own file, for ExecStart=.
std::string ProgramFile() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

}  // namespace

int RunScheduleCommand(const std::vector<std::string>& words, Schedules& schedules,
                       std::ostream& out, std::ostream& err) {
  if (words.empty()) return BadArguments(err, "Es fehlt, was eingeplant werden soll.");
  const std::string& kind = words.front();
  if (kind == "list") {
    if (words.size() != 1) return BadArguments(err, "Zu viele Angaben nach list.");
    const std::vector<ScheduleEntry> entries = schedules.List();
    if (entries.empty()) out << "Keine Zeitpläne eingerichtet.\n";
    for (const ScheduleEntry& entry : entries) {
      out << entry.script << ": " << entry.schedule;
      if (!entry.nextRun.empty()) out << ", nächster Lauf " << entry.nextRun;
      out << " (" << entry.unit << ")\n";
    }
    return kScheduleDone;
  }
  if (kind == "off") {
    if (words.size() != 2) return BadArguments(err, "off braucht genau eine Skriptdatei.");
    return Report(schedules.Remove(words[1]), out, err);
  }
  ScheduleRequest request;
  if (kind == "daily" || kind == "weekly") {
    const bool weekly = kind == "weekly";
    if (words.size() != (weekly ? 4U : 3U))
      return BadArguments(
          err, kind + " braucht " + (weekly ? "Wochentag, " : "") + "Uhrzeit und Skriptdatei.");
    TimerPeriod period;
    period.weekly = weekly;
    if (weekly) {
      const auto day = ParseWeekday(words[1]);
      if (!day) return BadArguments(err, "Unbekannter Wochentag: " + words[1]);
      period.weekday = *day;
    }
    const std::string& time = words[weekly ? 2 : 1];
    if (!ParseTimeOfDay(time, period)) return BadArguments(err, "Ungültige Uhrzeit: " + time);
    request.period = period;
  } else if (kind == "on-drive") {
    if (words.size() != 2) return BadArguments(err, "on-drive braucht genau eine Skriptdatei.");
    request.onDrive = true;
  } else {
    return BadArguments(err, "Unbekannte Angabe: " + kind);
  }
  request.script = words.back();
  if (request.script.empty()) return BadArguments(err, "Es fehlt die Skriptdatei.");
  return Report(schedules.Add(request), out, err);
}

int RunScheduleCommandLine(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) words.emplace_back(argv[i]);
  Schedules schedules(UserUnitFolder(ProcessEnvironment()), ProgramFile(),
                      platform::SystemUserManager(), platform::MountPointHolding);
  return RunScheduleCommand(words, schedules, std::cout, std::cerr);
}

}  // namespace zw
