#pragma once
// The program's place on the freedesktop desktop: the association of the job
// scripts with the program (written at every start, only where something
// changed), the desktop icon and the "Haselwerk" folder of the program menu.
#include <string>
#include <system_error>
#include <vector>

#include "persistence/settings_paths.h"

namespace zw {
namespace platform {
class DesktopTools;
}

struct DesktopPlaces {
  std::string dataHome;    // $XDG_DATA_HOME or ~/.local/share, ends in "/"; empty: unknown
  std::string configHome;  // $XDG_CONFIG_HOME or ~/.config, ends in "/"
  std::string home;        // ends in "/"
  std::string desktop;     // the user's desktop folder as the desktop names it
  // The system's data folders ($XDG_DATA_DIRS or /usr/local/share, /usr/share), each
  // ending in "/", and the folders of $PATH, where a desktop finds a program by name.
  std::vector<std::string> dataDirs;
  std::vector<std::string> programSearchPath;
};

// The places of the environment; only absolute paths count (the base directory
// rules), so an unset or relative HOME leaves dataHome empty.
DesktopPlaces DesktopPlacesFrom(const EnvironmentLookup& env, std::string desktopFolder);

// Whether a system data folder holds the MIME package and the application entry,
// and that entry starts this program (by its path, or by a name the search path
// leads to it): the program was installed, by a package.
bool InstalledSystemWide(const DesktopPlaces& places, const std::string& programPath);

// For an installed program (InstalledSystemWide) nothing is written for the user
// but the default application, and that only when the desktop knows none for job
// scripts; the installed files serve, and nothing is left behind when the package
// is removed. What earlier starts wrote for the user (unchanged) is removed. Otherwise (a program
// started from its build folder) writes the MIME package, the icon and the application entry where
// they differ from what is there, updates the MIME and desktop databases after a change, and makes
// the entry the default for job scripts unless it is already. Goes on after a failed step; the
// first failure is returned.
std::error_code RegisterFileAssociation(const DesktopPlaces& places, const std::string& programPath,
                                        platform::DesktopTools& tools);

// The desktop icon: <desktop>/<program file name>.desktop, starting in the
// program's folder, executable and marked trusted. Nothing is created, and no
// failure returned, when there is no desktop folder (the desktop path is the home
// folder or not an existing folder).
std::error_code CreateDesktopLink(const DesktopPlaces& places, const std::string& programPath,
                                  platform::DesktopTools& tools);
// The desktop icon's path; empty when there is no desktop folder.
std::string DesktopLinkPath(const DesktopPlaces& places, const std::string& programPath);

// The program menu: the "Haselwerk" folder with the program's entry in it; a
// second call replaces what the first wrote.
std::error_code CreateProgramMenuLink(const DesktopPlaces& places, const std::string& programPath,
                                      platform::DesktopTools& tools);

// Writes content to path (creating its folders) unless the file already holds
// exactly that; written tells whether it did.
std::error_code WriteFileIfDifferent(const std::string& path, const std::string& content,
                                     bool& written);

}  // namespace zw
