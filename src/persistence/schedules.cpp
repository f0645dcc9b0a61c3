#include "persistence/schedules.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>
#include <tuple>
#include <utility>

#include "common/file_io.h"
#include "persistence/ini_file.h"
#include "persistence/script_files.h"
#include "persistence/value_codec.h"

namespace zw {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTimerPrefix = "zwilling-zeit-";
constexpr std::string_view kDrivePrefix = "zwilling-laufwerk-";
// systemd's limit of a unit name, suffix included.
constexpr std::size_t kUnitNameMax = 255;
constexpr std::size_t kLongestSuffix = sizeof(".service") - 1;
constexpr std::string_view kOnDriveRecord = "on-drive";
constexpr std::string_view kOnDriveWords = "wenn das Ziellaufwerk angeschlossen wird";

struct Weekday {
  const char* shortName;
  const char* longName;
  const char* adverb;
};
constexpr std::array<Weekday, 7> kWeekdays = {{{"Mo", "Montag", "montags"},
                                               {"Di", "Dienstag", "dienstags"},
                                               {"Mi", "Mittwoch", "mittwochs"},
                                               {"Do", "Donnerstag", "donnerstags"},
                                               {"Fr", "Freitag", "freitags"},
                                               {"Sa", "Samstag", "samstags"},
                                               {"So", "Sonntag", "sonntags"}}};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string TimeText(const TimerPeriod& period) {
  return TwoDigits(period.hour) + ":" + TwoDigits(period.minute);
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 64-bit FNV-1a: a stable short name for a path too long to spell out.
std::string PathHash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kHex[hash & 15U];
  return out;
}

// The script as an absolute path without links, "." or ".."; the lexical absolute
// form when it does not exist (a removed script's schedule can still be removed).
std::string AbsoluteScript(const std::string& script, bool& exists) {
  std::error_code error;
  const fs::path canonical = fs::canonical(script, error);
  exists = !error && fs::is_regular_file(canonical, error) && !error;
  if (!canonical.empty() && exists) return canonical.string();
  return fs::absolute(script, error).lexically_normal().string();
}

// The destination folders of the script's jobs.
std::vector<std::string> JobDestinations(const std::string& script) {
  const auto count = ReadIniKey(script, kScriptGeneralSection, kScriptCountKey);
  const auto number = count ? DecodeInt(*count) : std::nullopt;
  std::vector<std::string> destinations;
  if (!number) return destinations;
  for (const std::int32_t n : ExistingJobNumbers(script, *number)) {
    const auto dest = ReadIniKey(script, JobOptionsSection(n), "Destination");
    if (dest && !dest->empty()) destinations.push_back(*dest);
  }
  return destinations;
}

std::string NextRunText(const std::string& listTimersOutput, const std::string& unit) {
  std::istringstream lines(listTimersOutput);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    if (std::find(tokens.begin(), tokens.end(), unit) == tokens.end()) continue;
    // NEXT comes first: "Sun 2026-12-27 02:30:00 UTC", or "-"/"n/a" when none.
    if (tokens.size() < 3) return {};
    const std::string& date = tokens[1];
    const std::string& time = tokens[2];
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() < 5 || time[2] != ':')
      return {};
    return date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4) + " " +
           time.substr(0, 5);
  }
  return {};
}

std::string FailedCall(const std::vector<std::string>& arguments, int status) {
  std::string call = "systemctl --user";
  for (const std::string& a : arguments) call += " " + a;
  return call + " ist fehlgeschlagen" +
         (status < 0 ? std::string(" (nicht gefunden)")
                     : " (Status " + std::to_string(status) + ")");
}

}  // namespace

std::string ScheduleUnitStem(const std::string& script, ScheduleKind kind) {
  const std::string prefix(kind == ScheduleKind::Timer ? kTimerPrefix : kDrivePrefix);
  std::string full = prefix + SystemdEscapePath(script);
  if (full.size() + kLongestSuffix <= kUnitNameMax) return full;
  // The file name, cut to fit, and the hash of the whole path.
  const std::string hash = "-" + PathHash(script);
  std::string name = FileNameOf(script);
  std::string escaped = SystemdEscape(name);
  while (!name.empty() &&
         prefix.size() + escaped.size() + hash.size() + kLongestSuffix > kUnitNameMax) {
    name.pop_back();
    escaped = SystemdEscape(name);
  }
  return prefix + escaped + hash;
}

std::string PeriodInWords(const TimerPeriod& period) {
  const std::string day =
      period.weekly ? kWeekdays.at(static_cast<std::size_t>(period.weekday)).adverb : "täglich";
  return day + std::string(" um ") + TimeText(period);
}

std::string PeriodRecord(const TimerPeriod& period) {
  if (!period.weekly) return "daily " + TimeText(period);
  return std::string("weekly ") + kWeekdays.at(static_cast<std::size_t>(period.weekday)).shortName +
         " " + TimeText(period);
}

std::optional<TimerPeriod> ParsePeriodRecord(const std::string& record) {
  std::istringstream words(record);
  std::string kind, day, time;
  words >> kind;
  TimerPeriod period;
  if (kind == "weekly") {
    words >> day;
    const auto weekday = ParseWeekday(day);
    if (!weekday) return std::nullopt;
    period.weekly = true;
    period.weekday = *weekday;
  } else if (kind != "daily") {
    return std::nullopt;
  }
  words >> time;
  if (!ParseTimeOfDay(time, period)) return std::nullopt;
  return period;
}

std::optional<int> ParseWeekday(const std::string& text) {
  const std::string lower = Lower(text);
  for (std::size_t i = 0; i < kWeekdays.size(); ++i) {
    if (lower == Lower(kWeekdays.at(i).shortName) || lower == Lower(kWeekdays.at(i).longName))
      return static_cast<int>(i);
  }
  return std::nullopt;
}

bool ParseTimeOfDay(const std::string& text, TimerPeriod& period) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
    return false;
  const std::string hours = text.substr(0, colon);
  const std::string minutes = text.substr(colon + 1);
  const auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(hours) || !digits(minutes)) return false;
  const int h = std::stoi(hours);
  const int m = std::stoi(minutes);
  if (h > 23 || m > 59) return false;
  period.hour = h;
  period.minute = m;
  return true;
}

std::string UserUnitFolder(const std::function<const char*(const char*)>& env) {
  const auto absolute = [&env](const char* name) -> std::string {
    const char* value = env(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
  };
  std::string config = absolute("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = absolute("HOME");
    if (home.empty()) return {};
    config = home + (home.back() == '/' ? "" : "/") + ".config";
  }
  if (config.back() != '/') config += '/';
  return config + "systemd/user/";
}

Schedules::Schedules(std::string unitFolder, std::string program, platform::UserManager& manager,
                     MountLookup mountOf)
    : folder_(std::move(unitFolder)),
      program_(std::move(program)),
      manager_(manager),
      mountOf_(std::move(mountOf)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

bool Schedules::ManagerAnswers() {
  const platform::ManagerAnswer answer = manager_.Systemctl({"show", "--property=Version"});
  return answer.status == 0 && answer.output.compare(0, 8, "Version=") == 0;
}

ScheduleOutcome Schedules::Add(const ScheduleRequest& request) {
  ScheduleOutcome outcome;
  bool exists = false;
  const std::string script = AbsoluteScript(request.script, exists);
  if (!exists) {
    outcome.messages.push_back("Skriptdatei nicht gefunden: " + request.script);
    return outcome;
  }
  if (!request.period && !request.onDrive) {
    outcome.messages.emplace_back("Kein Zeitplan gewählt.");
    return outcome;
  }
  if (program_.empty() || program_.front() != '/') {
    outcome.messages.emplace_back("Der Pfad des Programms ist nicht bekannt.");
    return outcome;
  }
  if (folder_.empty()) {
    outcome.messages.emplace_back("Kein Ordner für Benutzerdienste (HOME ist nicht gesetzt).");
    return outcome;
  }
  if (!ManagerAnswers()) {
    outcome.messages.emplace_back(
        "Kein systemd-Benutzerdienst erreichbar (systemctl --user): der Zeitplan wurde nicht "
        "eingerichtet.");
    return outcome;
  }
  std::vector<std::string> mountUnits;
  if (request.onDrive) {
    std::set<std::string> seen;
    for (const std::string& dest : JobDestinations(script)) {
      const auto mountPoint = mountOf_ ? mountOf_(dest) : std::nullopt;
      if (!mountPoint || *mountPoint == "/") continue;
      const std::string unit = MountUnitName(*mountPoint);
      if (unit != ".mount" && seen.insert(unit).second) mountUnits.push_back(unit);
    }
    if (mountUnits.empty()) {
      outcome.messages.push_back(
          "Das Ziel der Skriptdatei liegt auf keinem eigenen, angeschlossenen Laufwerk: " +
          FileNameOf(script));
      return outcome;
    }
  }

  const std::string name = FileNameOf(script);
  std::vector<std::pair<std::string, std::string>> files;  // unit name, text
  std::vector<std::vector<std::string>> enables;
  std::vector<std::string> done;
  if (request.period) {
    const std::string stem = ScheduleUnitStem(script, ScheduleKind::Timer);
    UnitTexts texts{"Zwilling: " + name + " " + PeriodInWords(*request.period), program_, script,
                    PeriodRecord(*request.period)};
    files.emplace_back(stem + ".timer", TimerUnit(texts, *request.period));
    texts.description = "Zwilling: " + name + " ausführen";
    files.emplace_back(stem + ".service", TimerServiceUnit(texts));
    enables.push_back({"enable", "--now", stem + ".timer"});
    done.push_back("Zeitplan eingerichtet: " + name + " " + PeriodInWords(*request.period) + " (" +
                   stem + ".timer)");
  }
  if (request.onDrive) {
    const std::string stem = ScheduleUnitStem(script, ScheduleKind::Drive);
    const UnitTexts texts{"Zwilling: " + name + ", " + std::string(kOnDriveWords), program_, script,
                          std::string(kOnDriveRecord)};
    files.emplace_back(stem + ".service", DriveServiceUnit(texts, mountUnits));
    // Enabled without --now: the run follows the next connection, not the scheduling.
    enables.push_back({"enable", stem + ".service"});
    done.push_back("Zeitplan eingerichtet: " + name + " " + std::string(kOnDriveWords) + " (" +
                   stem + ".service)");
  }

  std::error_code error;
  fs::create_directories(folder_, error);
  for (const auto& [unit, text] : files) {
    if (!error) error = WriteFileAtomically(folder_ + unit, text, AtLink::Replace);
    if (error) {
      outcome.messages.push_back("Unit-Datei kann nicht geschrieben werden (" + error.message() +
                                 "): " + folder_ + unit);
      return outcome;
    }
  }
  std::vector<std::vector<std::string>> calls{{"daemon-reload"}};
  calls.insert(calls.end(), enables.begin(), enables.end());
  for (const auto& call : calls) {
    const platform::ManagerAnswer answer = manager_.Systemctl(call);
    if (answer.status != 0) {
      outcome.messages.push_back(FailedCall(call, answer.status));
      return outcome;
    }
  }
  outcome.ok = true;
  outcome.messages = std::move(done);
  return outcome;
}

ScheduleOutcome Schedules::Remove(const std::string& script, const std::string& onlyUnit) {
  ScheduleOutcome outcome;
  bool exists = false;
  const std::string absolute = AbsoluteScript(script, exists);
  std::vector<ScheduleEntry> mine;
  for (ScheduleEntry& entry : List())
    if (entry.script == absolute && (onlyUnit.empty() || entry.unit == onlyUnit))
      mine.push_back(std::move(entry));
  if (mine.empty()) {
    outcome.messages.push_back("Kein Zeitplan für " + absolute);
    return outcome;
  }
  if (!ManagerAnswers()) {
    outcome.messages.emplace_back(
        "Kein systemd-Benutzerdienst erreichbar (systemctl --user): der Zeitplan wurde nicht "
        "entfernt.");
    return outcome;
  }
  outcome.ok = true;
  for (const ScheduleEntry& entry : mine) {
    const std::vector<std::string> call{"disable", "--now", entry.unit};
    const platform::ManagerAnswer answer = manager_.Systemctl(call);
    if (answer.status != 0) {
      outcome.messages.push_back(FailedCall(call, answer.status));
      outcome.ok = false;
      continue;
    }
    std::vector<std::string> units{entry.unit};
    if (entry.period) units.push_back(ScheduleUnitStem(absolute, ScheduleKind::Timer) + ".service");
    for (const std::string& unit : units) {
      std::error_code error;
      fs::remove(folder_ + unit, error);
      if (error) {
        outcome.messages.push_back("Unit-Datei kann nicht gelöscht werden (" + error.message() +
                                   "): " + folder_ + unit);
        outcome.ok = false;
      }
    }
    outcome.messages.push_back("Zeitplan entfernt: " + FileNameOf(absolute) + " " + entry.schedule +
                               " (" + entry.unit + ")");
  }
  const platform::ManagerAnswer reload = manager_.Systemctl({"daemon-reload"});
  if (reload.status != 0) {
    outcome.messages.push_back(FailedCall({"daemon-reload"}, reload.status));
    outcome.ok = false;
  }
  return outcome;
}

std::vector<ScheduleEntry> WrittenSchedules(const std::string& unitFolder) {
  std::vector<ScheduleEntry> entries;
  std::error_code error;
  for (fs::directory_iterator it(unitFolder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string unit = it->path().filename().string();
    const bool timer = unit.starts_with(kTimerPrefix) && unit.ends_with(".timer");
    const bool drive = unit.starts_with(kDrivePrefix) && unit.ends_with(".service");
    if (!timer && !drive) continue;
    std::string text;
    if (ReadWholeFile(it->path().string(), text)) continue;
    ScheduleEntry entry;
    if (!UnquoteUnitWord(UnitKeyValue(text, "X-Zwilling-Skript"), entry.script)) continue;
    entry.unit = unit;
    const std::string record = UnitKeyValue(text, "X-Zwilling-Zeitplan");
    if (timer) {
      entry.period = ParsePeriodRecord(record);
      if (!entry.period) continue;
      entry.schedule = PeriodInWords(*entry.period);
    } else {
      if (record != kOnDriveRecord) continue;
      entry.schedule = std::string(kOnDriveWords);
    }
    struct stat st {};
    if (::stat(it->path().c_str(), &st) == 0) entry.since = st.st_mtim.tv_sec;
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const ScheduleEntry& a, const ScheduleEntry& b) {
    return std::tie(a.script, a.unit) < std::tie(b.script, b.unit);
  });
  return entries;
}

std::vector<ScheduleEntry> Schedules::List() {
  std::vector<ScheduleEntry> entries = WrittenSchedules(folder_);
  std::vector<std::string> timers{"list-timers", "--all", "--no-legend"};
  for (const ScheduleEntry& entry : entries)
    if (entry.period) timers.push_back(entry.unit);
  if (timers.size() > 3) {
    const platform::ManagerAnswer answer = manager_.Systemctl(timers);
    if (answer.status == 0)
      for (ScheduleEntry& entry : entries)
        if (entry.period) entry.nextRun = NextRunText(answer.output, entry.unit);
  }
  return entries;
}

}  // namespace zw
