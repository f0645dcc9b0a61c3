#include "persistence/script_files.h"

#include <algorithm>
#include <limits>

#include "common/file_io.h"
#include "persistence/form_state.h"
#include "persistence/ini_file.h"
#include "persistence/value_codec.h"

namespace zw {

namespace {

constexpr std::string_view kOptionsPrefix = "Optionen";
constexpr std::string_view kSettingsPrefix = "Einstellungen";

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// N of a section named "Optionen"+N (any letter case, N without leading zeros).
std::optional<std::int32_t> OptionsJobNumber(std::string_view name) {
  if (name.size() <= kOptionsPrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kOptionsPrefix.size(); ++i)
    if (AsciiLower(name[i]) != AsciiLower(kOptionsPrefix[i])) return std::nullopt;
  const std::string_view digits = name.substr(kOptionsPrefix.size());
  if (digits.front() == '0' || digits.size() > 10) return std::nullopt;
  std::int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(n);
}

}  // namespace

std::string JobOptionsSection(std::int32_t number) {
  return std::string(kOptionsPrefix) + std::to_string(number);
}

std::string JobSettingsSection(std::int32_t number) {
  return std::string(kSettingsPrefix) + std::to_string(number);
}

void Oeffnen(ScriptSession& script, const std::string& Dateiname) {
  const auto count = ReadIniKey(Dateiname, kScriptGeneralSection, kScriptCountKey);
  // A negative count names no job; taking it as 0 keeps appended jobs numbered from 1.
  script.Nummer = std::max(count ? DecodeInt(*count).value_or(0) : 0, 0);
  script.Scriptname = Dateiname;
}

std::error_code Jobschreiben(const ScriptSession& script, std::int32_t number,
                             const MainWindowOptions& main, const std::string& sourcePath,
                             const std::string& destPath, const FormatSettings& format) {
  const std::string section = JobOptionsSection(number);
  if (auto error = SaveControls(main, script.Scriptname, section, format)) return error;
  if (auto error = WriteIniKey(script.Scriptname, section, "Source", sourcePath)) return error;
  return WriteIniKey(script.Scriptname, section, "Destination", destPath);
}

bool Joblesen(const ScriptSession& script, std::int32_t number, MainWindowOptions& main,
              FolderTrees& trees, bool commandLineMode, const FormatSettings& format) {
  const std::string section = JobOptionsSection(number);
  if (!LoadControls(main, script.Scriptname, section, format)) return false;
  if (commandLineMode) main.Keinergebnisfenster1 = true;
  const std::string source =
      ReadIniKey(script.Scriptname, section, "Source").value_or(trees.SelectedPath(Side::Source));
  const std::string dest = ReadIniKey(script.Scriptname, section, "Destination")
                               .value_or(trees.SelectedPath(Side::Dest));
  trees.SetSelectedPath(Side::Source, source);
  trees.SetSelectedPath(Side::Dest, dest);
  return true;
}

std::error_code Saveinfile(const std::string& Scriptname, std::int32_t Nummer,
                           const SettingsOptions& settings, const FormatSettings& format) {
  return SaveControls(settings, Scriptname, JobSettingsSection(Nummer), format);
}

bool Readfromfile(const std::string& Scriptname, std::int32_t Nummer, SettingsOptions& settings,
                  const FormatSettings& format) {
  return LoadControls(settings, Scriptname, JobSettingsSection(Nummer), format);
}

std::vector<std::int32_t> ExistingJobNumbers(const std::string& Scriptname, std::int32_t count) {
  std::vector<std::int32_t> numbers;
  if (count <= 0) return numbers;
  for (const std::string& name : IniFile::Load(Scriptname).SectionNames())
    if (auto n = OptionsJobNumber(name); n && *n >= 1 && *n <= count) numbers.push_back(*n);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace zw
