#include "persistence/unit_files.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace zw {

namespace {

constexpr std::array<const char*, 7> kCalendarDays = {"Mon", "Tue", "Wed", "Thu",
                                                      "Fri", "Sat", "Sun"};

bool KeptByEscape(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || c == '.';
}

void AppendHexEscape(std::string& out, char c) {
  std::array<char, 5> hex{};
  std::snprintf(hex.data(), hex.size(), "\\x%02x", static_cast<unsigned char>(c));
  out += hex.data();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// The [Service] section both services share.
std::string ServiceSection(const UnitTexts& texts) {
  return "[Service]\nType=oneshot\nExecStart=" + QuoteUnitWord(texts.program) + " " +
         QuoteUnitWord(texts.script) +
         "\n"
         "Nice=10\n"
         "IOSchedulingClass=idle\n";
}

// The [Unit] section with this program's record of the schedule, for listing it again.
std::string UnitSection(const UnitTexts& texts, const std::string& description) {
  return "[Unit]\nDescription=" + UnitLineText(description) +
         "\nX-Zwilling-Skript=" + QuoteUnitWord(texts.script) +
         "\nX-Zwilling-Zeitplan=" + UnitLineText(texts.schedule) + "\n";
}

constexpr const char* kHeader = "# Geschrieben von Zwilling (Zeitplan einer Skriptdatei).\n";

}  // namespace

std::string SystemdEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/') {
      out += '-';
    } else if (KeptByEscape(c) && !(i == 0 && c == '.')) {
      out += c;
    } else {
      AppendHexEscape(out, c);
    }
  }
  return out;
}

std::string SystemdEscapePath(const std::string& path) {
  std::string simplified;
  std::istringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    if (part == "." || part == "..") return {};
    if (!simplified.empty()) simplified += '/';
    simplified += part;
  }
  if (simplified.empty()) return "-";
  return SystemdEscape(simplified);
}

std::string MountUnitName(const std::string& mountPoint) {
  return SystemdEscapePath(mountPoint) + ".mount";
}

std::string QuoteUnitWord(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '%' || c == '$') {
      out += c;
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      AppendHexEscape(out, c);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool UnquoteUnitWord(const std::string& text, std::string& out) {
  out.clear();
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if ((c == '%' || c == '$') && i + 2 < text.size() && text[i + 1] == c) {
      out += c;
      ++i;
    } else if (c == '\\') {
      if (i + 2 >= text.size()) return false;
      const char next = text[i + 1];
      if (next == '\\' || next == '"') {
        out += next;
        ++i;
      } else if (next == 'x' && i + 4 < text.size() && HexDigit(text[i + 2]) >= 0 &&
                 HexDigit(text[i + 3]) >= 0) {
        out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
        i += 3;
      } else {
        return false;
      }
    } else if (c == '"') {
      return false;
    } else {
      out += c;
    }
  }
  return true;
}

std::string UnitLineText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += '?';
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  // A line ending in "\" would continue on the next one.
  if (!out.empty() && out.back() == '\\') out += ' ';
  return out;
}

std::string OnCalendarValue(const TimerPeriod& period) {
  std::string value = period.weekly ? std::string(kCalendarDays.at(period.weekday)) + " " : "";
  return value + "*-*-* " + TwoDigits(period.hour) + ":" + TwoDigits(period.minute) + ":00";
}

std::string TimerServiceUnit(const UnitTexts& texts) {
  return kHeader + UnitSection(texts, texts.description) + "\n" + ServiceSection(texts);
}

std::string TimerUnit(const UnitTexts& texts, const TimerPeriod& period) {
  return kHeader + UnitSection(texts, texts.description) +
         "\n[Timer]\nOnCalendar=" + OnCalendarValue(period) +
         "\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n";
}

std::string DriveServiceUnit(const UnitTexts& texts, const std::vector<std::string>& mountUnits) {
  std::string units;
  for (const std::string& unit : mountUnits) units += (units.empty() ? "" : " ") + unit;
  return kHeader + UnitSection(texts, texts.description) + "After=" + units + "\n\n" +
         ServiceSection(texts) + "\n[Install]\nWantedBy=" + units + "\n";
}

std::string UnitKeyValue(const std::string& unitText, const std::string& key) {
  std::istringstream lines(unitText);
  std::string line;
  const std::string prefix = key + "=";
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return {};
}

}  // namespace zw
