#include "persistence/desktop_integration.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "common/file_io.h"
#include "common/platform/desktop_tools.h"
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
  return places;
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
  const std::string type(kJobMimeType), id(kDesktopEntryId);
  if (!entryError && ExplicitDefault(places, type) != id &&
      !tools.SetDefaultApplication(type, id)) {
    Note(first, std::make_error_code(std::errc::io_error));
  }
  return first;
}

std::error_code CreateDesktopLink(const DesktopPlaces& places, const std::string& programPath,
                                  platform::DesktopTools& tools) {
  std::error_code error;
  const std::filesystem::path desktop(places.desktop);
  const bool isFolder = !places.desktop.empty() && std::filesystem::is_directory(desktop, error);
  if (!isFolder || std::filesystem::equivalent(desktop, places.home, error)) return {};
  std::string link = places.desktop;
  if (link.back() != '/') link += '/';
  link += ChangeFileExt(FileName(programPath), ".desktop");
  bool written = false;
  error = WriteFileIfDifferent(link, DesktopEntryText(programPath, FolderOf(programPath)), written);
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
