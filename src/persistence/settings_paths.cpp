#include "persistence/settings_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/file_io.h"
#include "common/text_encoding.h"
#include "persistence/ini_file.h"

namespace zw {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string HomeFolder(const EnvironmentLookup& env) {
  if (const char* home = env("HOME"); home && home[0] == '/') return home;
  // getpwuid_r with a buffer large enough for any sane entry.
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return "/";
}

// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state; ends in "/".
std::string StateFolder(const EnvironmentLookup& env, const std::string& home) {
  if (const char* state = env("XDG_STATE_HOME"); state && state[0] == '/') return WithSlash(state);
  return WithSlash(home) + ".local/state/";
}

std::string ConfigFolder(const EnvironmentLookup& env, const std::string& home) {
  // Relative values are invalid by the base-directory rules and ignored.
  if (const char* config = env("XDG_CONFIG_HOME"); config && config[0] == '/')
    return WithSlash(config);
  return WithSlash(home) + ".config/";
}

// XDG_DOCUMENTS_DIR="$HOME/Dokumente" or an absolute path; empty when not given.
std::string DocumentsFromUserDirs(const std::string& configFolder, const std::string& home) {
  const IniReadResult read = ReadIniBytes(configFolder + "user-dirs.dirs");
  if (read.error || !read.exists) return {};
  const std::string text = DecodeTextFile(read.bytes);
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;  // shell escape
      value += line[i];
    }
    if (value == "$HOME") return home;
    if (value.starts_with("$HOME/")) return WithSlash(home) + value.substr(6);
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

std::string WithoutExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  const bool hasExt =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  std::string result(hasExt ? path.substr(0, dot) : path);
  result += ext;
  return result;
}

SettingsPaths InitialSettingsPaths(const EnvironmentLookup& env, std::string_view programName) {
  SettingsPaths paths;
  paths.programName = std::string(programName);
  const std::string home = HomeFolder(env);
  const std::string config = ConfigFolder(env, home);
  paths.SettingsFolder = config + "Haselwerk/" + WithoutExtension(programName) + "/";
  std::error_code ignored;
  std::filesystem::create_directories(paths.SettingsFolder, ignored);
  paths.SettingsFile = paths.SettingsFolder + ChangeFileExt(programName, ".ini");

  paths.StateFile = StateFolder(env, home) + "zwilling/state.db";

  std::string documents = DocumentsFromUserDirs(config, home);
  if (!IsFolder(documents)) documents = WithSlash(home) + "Documents";
  if (!IsFolder(documents)) documents = home;
  paths.DocumentsFolder = WithSlash(documents);
  return paths;
}

void MoveSettingsFolder(SettingsPaths& paths, const std::vector<std::string>& names) {
  const std::string folder = paths.SettingsFolder + std::string(kApplicationTitle);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !IsFolder(folder)) return;
  for (const std::string& name : names) {
    // Plain file names only: a listed name never leads out of the folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return;
    const std::string from = paths.SettingsFolder + name;
    std::string to = folder;
    to.append(1, '/').append(name);
    if (!Exists(from) || Exists(to)) continue;
    // Settings files are small: read whole, written as one step, and the old file
    // goes only once the new one is complete.
    std::string bytes;
    if (ReadWholeFile(from, bytes)) return;
    if (WriteFileAtomically(to, bytes)) return;
    if (::unlink(from.c_str()) != 0) return;
  }
  paths.SettingsFolder = folder + "/";
  paths.SettingsFile = paths.SettingsFolder + ChangeFileExt(paths.programName, ".ini");
}

}  // namespace zw
