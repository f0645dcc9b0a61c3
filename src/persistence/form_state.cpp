#include "persistence/form_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "common/file_io.h"
#include "common/text_encoding.h"
#include "persistence/ini_file.h"
#include "persistence/settings_paths.h"
#include "persistence/value_codec.h"

namespace zw {

namespace {

std::span<const OptionKey<MainWindowOptions>> KeysOf(const MainWindowOptions&) {
  return MainWindowKeys();
}
std::span<const OptionKey<SettingsOptions>> KeysOf(const SettingsOptions&) {
  return SettingsKeys();
}
std::span<const OptionKey<NetworkOptions>> KeysOf(const NetworkOptions&) { return NetworkKeys(); }

template <typename Model>
std::string EncodeField(const Model& model, const OptionKey<Model>& key,
                        const FormatSettings& format) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = model.*member;
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
          return value;
        else if constexpr (std::is_same_v<T, bool>)
          return EncodeBool(value);
        else if constexpr (std::is_same_v<T, double>)
          return EncodeNumber(value, format);
        else
          return key.kind == OptionKind::Number ? EncodeNumber(value, format) : EncodeInt(value);
      },
      key.field);
}

// A whole-number field stored as a number takes the nearest integer it can hold.
std::optional<int> WholeNumber(std::optional<double> value) {
  if (!value) return std::nullopt;
  const double rounded = std::round(*value);
  if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(rounded);
}

template <typename Model>
void DecodeField(Model& model, const OptionKey<Model>& key, const std::string& text,
                 const FormatSettings& format) {
  std::visit(
      [&](auto member) {
        auto& value = model.*member;
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
          value = text;
        } else if constexpr (std::is_same_v<T, bool>) {
          if (auto v = DecodeBool(text)) value = *v;
        } else if constexpr (std::is_same_v<T, double>) {
          if (auto v = DecodeNumber(text, format)) value = *v;
        } else if (key.kind == OptionKind::Number) {
          if (auto v = WholeNumber(DecodeNumber(text, format))) value = *v;
        } else {
          if (auto v = DecodeInt(text)) value = *v;
        }
      },
      key.field);
}

// A radio group takes an index beyond its items as its last item and one below -1
// as none, so a hand-edited file cannot hand the run a rule that does not exist.
void ClampToControls(MainWindowOptions& main) {
  main.Optionen = std::clamp(main.Optionen, -1, 7);
  main.Auswahl = std::clamp(main.Auswahl, -1, 2);
}
void ClampToControls(SettingsOptions&) {}
void ClampToControls(NetworkOptions&) {}

template <typename Model>
bool IsDefault(const Model& model, const OptionKey<Model>& key) {
  return std::visit([&](auto member) { return model.*member == Model{}.*member; }, key.field);
}

template <typename Model>
void WriteFields(IniFile& ini, std::string_view section, const Model& model,
                 const FormatSettings& format) {
  for (const auto& key : KeysOf(model)) {
    if (key.presence == KeyPresence::UnlessDefault && IsDefault(model, key))
      ini.Remove(section, key.key);
    else
      ini.Set(section, key.key, EncodeField(model, key, format));
  }
  if constexpr (std::is_same_v<Model, NetworkOptions>) ini.Remove(section, kPasswordKey);
}

template <typename Model>
void ReadFields(const IniFile& ini, std::string_view section, Model& model,
                const FormatSettings& format) {
  for (const auto& key : KeysOf(model)) {
    if (auto text = ini.Get(section, key.key))
      DecodeField(model, key, *text, format);
    else if (key.presence == KeyPresence::UnlessDefault)
      std::visit([&](auto member) { model.*member = Model{}.*member; }, key.field);
  }
  if constexpr (std::is_same_v<Model, NetworkOptions>) {
    if (auto password = ini.Get(section, kPasswordKey)) model.Passwort = *password;
  }
  ClampToControls(model);
}

std::int32_t MarkerOf(const IniFile& ini) {
  const auto text = ini.Get(kCheckSection, kCheckKey);
  return text ? DecodeInt(*text).value_or(0) : 0;
}

}  // namespace

std::string BackupPath(const std::string& file) { return ChangeFileExt(file, ".bak"); }

template <typename Model>
std::error_code SaveControls(const Model& model, const std::string& file, std::string_view section,
                             const FormatSettings& format) {
  std::error_code error;
  IniFile ini = IniFile::Load(file, &error);
  if (error) return error;  // never replace a file we could not read
  ini.Set(section, kSectionMarkerKey, "1");
  ini.Set(kCheckSection, kCheckKey, "1");
  WriteFields(ini, section, model, format);
  if (std::error_code saved = ini.Save(file)) return saved;
  if constexpr (std::is_same_v<Model, NetworkOptions>) {
    // A password an older version kept in the file lives on in the backup copy: it goes there too.
    std::error_code unreadable;
    IniFile copy = IniFile::Load(BackupPath(file), &unreadable);
    if (!unreadable && copy.Remove(section, kPasswordKey)) copy.Save(BackupPath(file));
  }
  return {};
}

std::optional<IniFile> LoadWithBackup(const std::string& file, bool* restored) {
  if (restored) *restored = false;
  IniReadResult read = ReadIniBytes(file);
  if (read.error) return std::nullopt;  // unreadable: neither the file nor its copy is touched
  IniFile ini = IniFile::Parse(DecodeTextFile(read.bytes));
  const std::string backup = BackupPath(file);
  if (MarkerOf(ini) != 0) {
    const IniReadResult old = ReadIniBytes(backup);
    if (old.error || !old.exists || old.bytes != read.bytes)
      WriteFileAtomically(backup, read.bytes, AtLink::Replace);
    return ini;
  }
  const IniReadResult saved = ReadIniBytes(backup);
  if (saved.exists && !saved.error && !WriteFileAtomically(file, saved.bytes) && restored)
    *restored = true;
  std::error_code error;
  ini = IniFile::Load(file, &error);
  if (error) return std::nullopt;
  return ini;
}

template <typename Model>
bool LoadControls(Model& model, const std::string& file, std::string_view section,
                  const FormatSettings& format) {
  const std::optional<IniFile> ini = LoadWithBackup(file, nullptr);
  if (!ini) return false;
  const auto marker = ini->Get(section, kSectionMarkerKey);
  if (!marker || !DecodeBool(*marker).value_or(false)) return false;
  ReadFields(*ini, section, model, format);
  return true;
}

template std::error_code SaveControls(const MainWindowOptions&, const std::string&,
                                      std::string_view, const FormatSettings&);
template std::error_code SaveControls(const SettingsOptions&, const std::string&, std::string_view,
                                      const FormatSettings&);
template std::error_code SaveControls(const NetworkOptions&, const std::string&, std::string_view,
                                      const FormatSettings&);
template bool LoadControls(MainWindowOptions&, const std::string&, std::string_view,
                           const FormatSettings&);
template bool LoadControls(SettingsOptions&, const std::string&, std::string_view,
                           const FormatSettings&);
template bool LoadControls(NetworkOptions&, const std::string&, std::string_view,
                           const FormatSettings&);

std::error_code SaveFormPosition(const std::string& settingsFile, std::string_view formName,
                                 const WindowGeometry& window) {
  std::error_code error;
  IniFile ini = IniFile::Load(settingsFile, &error);
  if (error) return error;
  ini.Set(formName, "Width", EncodeInt(window.width));
  ini.Set(formName, "Height", EncodeInt(window.height));
  ini.Set(formName, "Left", EncodeInt(window.left));
  ini.Set(formName, "Top", EncodeInt(window.top));
  return ini.Save(settingsFile);
}

WindowGeometry RestoreFormPosition(const std::string& settingsFile, std::string_view formName,
                                   const WindowGeometry& current, ScreenSize screen) {
  const IniFile ini = IniFile::Load(settingsFile);
  auto read = [&](std::string_view key, int fallback) {
    const auto text = ini.Get(formName, key);
    return text ? DecodeInt(*text).value_or(fallback) : fallback;
  };
  // Width clamps min then max, height max then min: on a screen under 64 pixels the
  // two orders give different sizes, and these are the orders the window applies.
  WindowGeometry g = current;
  g.width = std::max(std::min(read("Width", current.width), screen.width - 32), 32);
  g.height = std::min(std::max(read("Height", current.height), 32), screen.height - 32);
  g.left = std::min(std::max(read("Left", current.left), 0), screen.width - 32);
  g.top = std::min(std::max(read("Top", current.top), 0), screen.height - 32);
  return g;
}

}  // namespace zw
