#include "persistence/desktop_integration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "common/file_io.h"
#include "common/platform/services/desktop_tools.h"
#include "common/strings.h"
#include "persistence/desktop_entries.h"
#include "persistence/ini_file.h"

namespace zw {

namespace {

std::string Absolute(const char* value) {
  if (!value || value[0] != '/') return {};
  std::string path = value;
  if (path.back() != '/') path += '/';
  return path;
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The absolute folders of a colon-separated list, each ending in "/".
std::vector<std::string> AbsoluteFolders(const char* list) {
  std::vector<std::string> folders;
  std::string_view rest = list ? list : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder = Absolute(std::string(rest.substr(0, colon)).c_str());
    if (!folder.empty()) folders.push_back(folder);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return folders;
}

// The program an Exec value starts: its first word, unquoted (a double-quoted
// word loses the backslashes before its escaped characters).
std::string ExecProgram(std::string_view exec) {
  std::string program;
  if (!exec.empty() && exec.front() == '"') {
    for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      program += exec[i];
    }
    return program;
  }
  return std::string(exec.substr(0, exec.find_first_of(" \t")));
}

// The Exec value of an entry's [Desktop Entry] group, its string escapes undone;
// empty when there is none.
std::string ExecValue(const std::string& entryPath) {
  std::string text;
  if (ReadWholeFile(entryPath, text)) return {};
  std::string_view rest = text;
  bool inGroup = false;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.starts_with('[')) inGroup = line == "[Desktop Entry]";
    if (!inGroup || !line.starts_with("Exec=")) continue;
    std::string value;
    for (std::size_t i = 5; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        c = line[++i];
        c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      }
      value += c;
    }
    return value;
  }
  return {};
}

// Whether the program named by an entry's Exec is this program.
bool StartsProgram(const DesktopPlaces& places, const std::string& named,
                   const std::string& programPath) {
  if (named.empty()) return false;
  if (named.find('/') != std::string::npos) return SameFile(named, programPath);
  for (const std::string& folder : places.programSearchPath) {
    const std::string candidate = folder + named;
    if (::access(candidate.c_str(), X_OK) == 0) return SameFile(candidate, programPath);
  }
  return false;
}

// Keeps the first failure of a sequence of steps.
void Note(std::error_code& first, std::error_code error) {
  if (error && !first) first = error;
}

// The application entry and the desktop database that names it for its MIME type.
std::error_code WriteApplicationEntry(const DesktopPlaces& places, const std::string& programPath,
                                      platform::DesktopTools& tools) {
  const std::string folder = places.dataHome + "applications";
  bool written = false;
  const std::error_code error = WriteFileIfDifferent(folder + '/' + std::string(kDesktopEntryId),
                                                     DesktopEntryText(programPath), written);
  if (!error && (written || !Exists(folder + "/mimeinfo.cache"))) {
    tools.Run({"update-desktop-database", "--quiet", folder});
  }
  return error;
}

// The first entry the user's mimeapps.list names as the type's default. (GIO's own
// answer falls back to any entry that handles the type, which is no choice.)
std::string ExplicitDefault(const DesktopPlaces& places, const std::string& mimeType) {
  const auto value =
      ReadIniKey(places.configHome + "mimeapps.list", "Default Applications", mimeType);
  return value ? value->substr(0, value->find(';')) : std::string();
}

// The application entry's ID before it was the AppStream component's.
constexpr std::string_view kEarlierDesktopEntryId = "haselwerk-zwilling.desktop";

// Whether a user's file is one this program wrote: an application entry of the
// template (for job scripts, with the program's icon), or the MIME package or icon
// as the program carries them.
bool WrittenByThisProgram(const std::string& path, const std::string& expected) {
  std::string text;
  if (ReadWholeFile(path, text)) return false;
  if (!expected.empty()) return text == expected;
  return text.starts_with("[Desktop Entry]\n") &&
         text.find("\nMimeType=" + std::string(kJobMimeType) + ";\n") != std::string::npos &&
         text.find("\nIcon=" + std::string(kIconName) + "\n") != std::string::npos;
}

// Removes the registration that earlier starts wrote for the user (from a build
// folder, or by a version that always did): it would override the installed files
// and outlive the package. Files the user changed stay. A default naming the
// earlier entry ID is moved to the current one.
void RemoveUserRegistration(const DesktopPlaces& places, platform::DesktopTools& tools) {
  if (places.dataHome.empty()) return;
  const auto remove = [](const std::string& path, const std::string& expected) {
    return WrittenByThisProgram(path, expected) && ::unlink(path.c_str()) == 0;
  };
  const std::string applications = places.dataHome + "applications";
  bool entries = false;
  for (const std::string_view entry : {kDesktopEntryId, kEarlierDesktopEntryId})
    entries |= remove(applications + '/' + std::string(entry), {});
  if (entries) tools.Run({"update-desktop-database", "--quiet", applications});
  const std::string mime = places.dataHome + "mime";
  if (remove(mime + "/packages/" + std::string(kMimePackageFile), MimePackageText()))
    tools.Run({"update-mime-database", mime});
  remove(places.dataHome + "icons/hicolor/scalable/apps/" + std::string(kIconName) + ".svg",
         ProgramIconSvg());
  const std::string type(kJobMimeType);
  if (ExplicitDefault(places, type) == kEarlierDesktopEntryId)
    tools.SetDefaultApplication(type, std::string(kDesktopEntryId));
}

}  // namespace

DesktopPlaces DesktopPlacesFrom(const EnvironmentLookup& env, std::string desktopFolder) {
  DesktopPlaces places;
  places.home = Absolute(env("HOME"));
  places.dataHome = Absolute(env("XDG_DATA_HOME"));
  if (places.dataHome.empty() && !places.home.empty())
    places.dataHome = places.home + ".local/share/";
  places.configHome = Absolute(env("XDG_CONFIG_HOME"));
  if (places.configHome.empty() && !places.home.empty())
    places.configHome = places.home + ".config/";
  places.desktop = std::move(desktopFolder);
  const char* dataDirs = env("XDG_DATA_DIRS");
  places.dataDirs =
      AbsoluteFolders(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
  places.programSearchPath = AbsoluteFolders(env("PATH"));
  return places;
}

bool InstalledSystemWide(const DesktopPlaces& places, const std::string& programPath) {
  const std::string entry = "applications/" + std::string(kDesktopEntryId);
  const std::string mime = "mime/packages/" + std::string(kMimePackageFile);
  // The first folder holding the entry is the one desktops use.
  for (const std::string& folder : places.dataDirs) {
    if (!Exists(folder + entry)) continue;
    return Exists(folder + mime) &&
           StartsProgram(places, ExecProgram(ExecValue(folder + entry)), programPath);
  }
  return false;
}

std::error_code WriteFileIfDifferent(const std::string& path, const std::string& content,
                                     bool& written) {
  written = false;
  std::string old;
  if (!ReadWholeFile(path, old) && old == content) return {};
  std::error_code error;
  std::filesystem::create_directories(FolderOf(path), error);
  if (error) return error;
  error = WriteFileAtomically(path, content);
  written = !error;
  return error;
}

std::error_code RegisterFileAssociation(const DesktopPlaces& places, const std::string& programPath,
                                        platform::DesktopTools& tools) {
  const std::string type(kJobMimeType), id(kDesktopEntryId);
  if (InstalledSystemWide(places, programPath)) {
    RemoveUserRegistration(places, tools);
    if (tools.DefaultApplication(type).empty() && !tools.SetDefaultApplication(type, id))
      return std::make_error_code(std::errc::io_error);
    return {};
  }
  if (places.dataHome.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  std::error_code first;
  const std::string mime = places.dataHome + "mime";
  bool written = false;
  const std::error_code mimeError = WriteFileIfDifferent(
      mime + "/packages/" + std::string(kMimePackageFile), MimePackageText(), written);
  Note(first, mimeError);
  // The cache is what GIO reads; a package without it names no type.
  if (!mimeError && (written || !Exists(mime + "/mime.cache")))
    tools.Run({"update-mime-database", mime});
  Note(first, WriteFileIfDifferent(places.dataHome + "icons/hicolor/scalable/apps/" +
                                       std::string(kIconName) + ".svg",
                                   ProgramIconSvg(), written));
  const std::error_code entryError = WriteApplicationEntry(places, programPath, tools);
  Note(first, entryError);
  if (!entryError && ExplicitDefault(places, type) != id &&
      !tools.SetDefaultApplication(type, id)) {
    Note(first, std::make_error_code(std::errc::io_error));
  }
  return first;
}

std::string DesktopLinkPath(const DesktopPlaces& places, const std::string& programPath) {
  std::error_code error;
  const std::filesystem::path desktop(places.desktop);
  const bool isFolder = !places.desktop.empty() && std::filesystem::is_directory(desktop, error);
  if (!isFolder || std::filesystem::equivalent(desktop, places.home, error)) return {};
  std::string link = places.desktop;
  if (link.back() != '/') link += '/';
  return link + ChangeFileExt(FileName(programPath), ".desktop");
}

std::error_code CreateDesktopLink(const DesktopPlaces& places, const std::string& programPath,
                                  platform::DesktopTools& tools) {
  const std::string link = DesktopLinkPath(places, programPath);
  if (link.empty()) return {};
  bool written = false;
  const std::error_code error =
      WriteFileIfDifferent(link, DesktopEntryText(programPath, FolderOf(programPath)), written);
  if (error) return error;
  // Desktops start only executable entries from the desktop folder.
  if (::chmod(link.c_str(), 0755) != 0) return std::error_code(errno, std::generic_category());
  tools.MarkTrusted(link);
  return {};
}

std::error_code CreateProgramMenuLink(const DesktopPlaces& places, const std::string& programPath,
                                      platform::DesktopTools& tools) {
  if (places.dataHome.empty() || places.configHome.empty()) {
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  bool written = false;
  std::error_code error = WriteFileIfDifferent(
      places.dataHome + "desktop-directories/" + std::string(kMenuDirectoryFile),
      MenuDirectoryText(), written);
  if (!error) {
    error = WriteFileIfDifferent(
        places.configHome + "menus/applications-merged/" + std::string(kMenuMergeFile),
        MenuMergeText(), written);
  }
  if (!error) error = WriteApplicationEntry(places, programPath, tools);
  return error;
}

}  // namespace zw
