#pragma once
// The text of systemd unit files: names escaped as systemd-escape does, command
// lines quoted as ExecStart= reads them, and the timer and services of a schedule.
#include <string>
#include <vector>

namespace zw {

// systemd-escape STRING: "/" becomes "-"; letters, digits, ":", "_" and "." stay
// (a leading "." does not); every other byte becomes "\xNN".
std::string SystemdEscape(const std::string& text);
// systemd-escape --path PATH: the path without its leading and trailing "/" and
// with repeated "/" folded, escaped; the root is "-". Paths with "." or ".."
// components are refused (empty result), as systemd refuses them.
std::string SystemdEscapePath(const std::string& path);
// The mount unit of a mount point: systemd-escape --path --suffix=mount.
std::string MountUnitName(const std::string& mountPoint);

// One word of an ExecStart= command line that systemd reads back as exactly text:
// double-quoted, with "\" and "\"" escaped, control bytes as "\xNN", and "%" and
// "$" doubled so that neither specifiers nor variables are expanded.
std::string QuoteUnitWord(const std::string& text);
// QuoteUnitWord's inverse for the words this program writes; false when text is not
// such a word.
bool UnquoteUnitWord(const std::string& text, std::string& out);
// A one-line value for keys such as Description=: control bytes replaced by "?",
// "%" doubled.
std::string UnitLineText(const std::string& text);

// The period of a timer.
struct TimerPeriod {
  bool weekly = false;
  int weekday = 0;  // 0 Monday .. 6 Sunday, when weekly
  int hour = 0;
  int minute = 0;
};

// OnCalendar= of the period: "*-*-* 02:30:00" or "Mon *-*-* 02:30:00".
std::string OnCalendarValue(const TimerPeriod& period);

// What the units of one schedule say.
struct UnitTexts {
  std::string description;  // what the schedule does, in words
  std::string program;      // absolute path of the program
  std::string script;       // absolute path of the script
  std::string schedule;     // this program's own record of the schedule (X-Zwilling-Zeitplan)
};

// The service the timer starts: one unattended run, at low CPU and idle I/O priority.
std::string TimerServiceUnit(const UnitTexts& texts);
// The timer: Persistent=true, so a time missed while the computer was off is made
// up for at the next start.
std::string TimerUnit(const UnitTexts& texts, const TimerPeriod& period);
// The service started when one of the mount units appears.
std::string DriveServiceUnit(const UnitTexts& texts, const std::vector<std::string>& mountUnits);

// The value of key in a unit file's text ("" when missing); the first occurrence.
std::string UnitKeyValue(const std::string& unitText, const std::string& key);

}  // namespace zw
