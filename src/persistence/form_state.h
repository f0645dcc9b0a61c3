#pragma once
// Window state kept from one program run to the next: positions, and the persisted
// controls of a window (its option model) in an INI section, with the integrity
// marker "Check"/"WroteSuccesful" and the ".bak" copy that stands in for a file that
// was not completely written. Nothing here reports to the user; a missing file,
// section or value leaves the model as it is.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/format_settings.h"
#include "engine/options.h"
#include "persistence/ini_file.h"
#include "persistence/network_options.h"

namespace zw {

// Section names of the windows in the settings file (their form names).
inline constexpr std::string_view kMainWindowForm = "Anwendungsfenster";
inline constexpr std::string_view kResultWindowForm = "Ergebnisform2";
inline constexpr std::string_view kNetworkDialogForm = "Netzwerklaufwerksform";
inline constexpr std::string_view kSettingsDialogForm = "Einstellungsformular";

inline constexpr std::string_view kSectionMarkerKey = "SektionVorhanden";
inline constexpr std::string_view kCheckSection = "Check";
inline constexpr std::string_view kCheckKey = "WroteSuccesful";

// Outer size and screen position of a window, in pixels.
struct WindowGeometry {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowGeometry&) const = default;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// The file's backup copy: its extension replaced by ".bak".
std::string BackupPath(const std::string& file);

// SaveControls: the section's marker, the integrity marker and every persisted
// field of the model, written into file (read whole, changed, written back). A file
// that exists but cannot be read is not overwritten; the error is returned.
// Defined for MainWindowOptions, SettingsOptions and NetworkOptions.
template <typename Model>
std::error_code SaveControls(const Model& model, const std::string& file, std::string_view section,
                             const FormatSettings& format);

// The file as LoadControls reads it: a file with the integrity marker refreshes its
// backup copy, one without it (a save that did not finish) is restored from the copy
// first, and restored (when given) tells whether it was. nullopt when the file cannot
// be read.
std::optional<IniFile> LoadWithBackup(const std::string& file, bool* restored);

// LoadControls: keeps the backup copy current when the file carries the integrity
// marker, otherwise restores the file from its backup copy first; then, when the
// section holds "SektionVorhanden" set, reads every persisted field into the model.
// True when it did.
template <typename Model>
bool LoadControls(Model& model, const std::string& file, std::string_view section,
                  const FormatSettings& format);

// The settings-file shorthands with the window's form name as the section.
template <typename Model>
std::error_code SaveFormControls(const Model& model, const std::string& settingsFile,
                                 std::string_view formName, const FormatSettings& format) {
  return SaveControls(model, settingsFile, formName, format);
}
template <typename Model>
bool RestoreFormControls(Model& model, const std::string& settingsFile, std::string_view formName,
                         const FormatSettings& format) {
  return LoadControls(model, settingsFile, formName, format);
}

// "Width", "Height", "Left", "Top" in the window's section; no marker.
std::error_code SaveFormPosition(const std::string& settingsFile, std::string_view formName,
                                 const WindowGeometry& window);
// The stored position with the window's current values as defaults, clamped so the
// window stays on a screen of the given size (at least 32 pixels of it visible).
WindowGeometry RestoreFormPosition(const std::string& settingsFile, std::string_view formName,
                                   const WindowGeometry& current, ScreenSize screen);

}  // namespace zw
