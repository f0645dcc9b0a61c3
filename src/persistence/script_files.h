#pragma once
// Script files: numbered jobs, each the main window's options in "Optionen"+N (with
// the two folders "Source" and "Destination") and the settings dialog's options in
// "Einstellungen"+N, and the job count "Anzahl" in "Allgemein", written only by the
// save command (session/script_commands.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/format_settings.h"
#include "engine/folder_trees.h"
#include "engine/options.h"

namespace zw {

inline constexpr std::string_view kWorkingScriptName = "LastScript.zwjob";
inline constexpr std::string_view kScriptExtension = "zwjob";
inline constexpr std::string_view kScriptGeneralSection = "Allgemein";
inline constexpr std::string_view kScriptCountKey = "Anzahl";
// The file dialogs' filter: shown text and pattern.
inline constexpr std::string_view kScriptFilterText = "Einstellungen (*.zwjob)";
inline constexpr std::string_view kScriptFilterPattern = "*.zwjob";

// The main window's current script file and its number of jobs.
struct ScriptSession {
  std::string Scriptname;
  std::int32_t Nummer = 0;
};

std::string JobOptionsSection(std::int32_t number);   // "Optionen" + N
std::string JobSettingsSection(std::int32_t number);  // "Einstellungen" + N

// Makes Dateiname the current script; Nummer := its "Anzahl" (0 when the file, the
// section or the key is missing). Loads no job.
void Oeffnen(ScriptSession& script, const std::string& Dateiname);

// Stores the main window's options as job N of the script, then its two folders.
std::error_code Jobschreiben(const ScriptSession& script, std::int32_t number,
                             const MainWindowOptions& main, const std::string& sourcePath,
                             const std::string& destPath, const FormatSettings& format);
// Loads job N into the main window's options and the trees' selected paths; in
// command-line mode the "Kein Ergebnisfenster" tick is set again afterwards. False
// (nothing changed) when the job's section is missing.
bool Joblesen(const ScriptSession& script, std::int32_t number, MainWindowOptions& main,
              FolderTrees& trees, bool commandLineMode, const FormatSettings& format);

// The settings dialog's half of job N.
std::error_code Saveinfile(const std::string& Scriptname, std::int32_t Nummer,
                           const SettingsOptions& settings, const FormatSettings& format);
bool Readfromfile(const std::string& Scriptname, std::int32_t Nummer, SettingsOptions& settings,
                  const FormatSettings& format);

// The job numbers from 1 to count whose "Optionen"+N section exists, ascending: the
// jobs a batch can load, found without visiting every number up to a huge count.
std::vector<std::int32_t> ExistingJobNumbers(const std::string& Scriptname, std::int32_t count);

}  // namespace zw
