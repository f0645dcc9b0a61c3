#pragma once
// Where the program keeps its state: the settings folder and file under the user's
// configuration folder, and the documents folder for the working script and the log.
// On Linux the configuration folder is $XDG_CONFIG_HOME (default ~/.config) and the
// documents folder XDG_DOCUMENTS_DIR of user-dirs.dirs (default ~/Documents, or the
// home folder when that does not exist).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zw {

// The application title: the name of the settings subfolder.
inline constexpr std::string_view kApplicationTitle = "Zwilling";
// The program file's name. Fixed rather than taken from argv[0], so that a renamed
// copy or a link still finds its settings.
inline constexpr std::string_view kProgramFileName = "zwilling";

struct SettingsPaths {
  std::string SettingsFolder;   // ends in "/"
  std::string SettingsFile;     // SettingsFolder + program name + ".ini"
  std::string DocumentsFolder;  // ends in "/"
  // The state database of the runs: $XDG_STATE_HOME (default ~/.local/state) +
  // "/zwilling/state.db", created on first use. Empty: the runs remember nothing.
  std::string StateFile;
  std::string programName{kProgramFileName};
};

// Environment variables by name, nullptr when unset; tests pass their own.
using EnvironmentLookup = std::function<const char*(const char*)>;
EnvironmentLookup ProcessEnvironment();

// The paths at program start: the settings folder is
// <config>/Haselwerk/<program>/ and is created when missing (failures ignored).
SettingsPaths InitialSettingsPaths(const EnvironmentLookup& env = ProcessEnvironment(),
                                   std::string_view programName = kProgramFileName);

// Moves the listed files of SettingsFolder into its subfolder kApplicationTitle
// (a file already there is not overwritten; the old one is deleted only after a
// complete copy) and points SettingsFolder and SettingsFile there. Any failure ends
// the operation silently and leaves both paths as they were.
void MoveSettingsFolder(SettingsPaths& paths, const std::vector<std::string>& names);

// path with the extension of its last component replaced by ext (".bak", ".log"),
// or ext appended when it has none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

}  // namespace zw
