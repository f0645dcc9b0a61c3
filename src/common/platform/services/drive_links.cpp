// The letters' links in $XDG_RUNTIME_DIR/zwilling.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/platform/services/network_drive.h"

namespace zw::platform {

std::optional<std::string> DriveFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  std::string folder(runtime);
  if (folder.back() != '/') folder += '/';
  return folder + "zwilling";
}

std::optional<std::string> DrivePath(std::string_view localName) {
  const auto folder = DriveFolder();
  const auto name = DriveLinkName(localName);
  if (!folder || !name) return std::nullopt;
  return *folder + "/" + *name;
}

NetworkResult MakeDriveLink(std::string_view localName, const std::string& target) {
  const auto folder = DriveFolder();
  const auto path = DrivePath(localName);
  if (!DriveLinkName(localName)) return {NetworkFailure::InvalidLetter, ""};
  if (!folder || !path) return {NetworkFailure::NoDriveFolder, "XDG_RUNTIME_DIR fehlt"};
  if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST)
    return {NetworkFailure::NoDriveFolder, std::generic_category().message(errno)};
  struct stat info {};
  if (::lstat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return {NetworkFailure::NoDriveFolder, *folder};
  if (::lstat(path->c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
    return {NetworkFailure::LinkFailed, *path + " ist kein Link"};
  // A new link beside the old one, renamed over it: the letter never names nothing.
  const std::string temporary = *path + ".zwilling-new";
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0)
    return {NetworkFailure::LinkFailed, std::generic_category().message(errno)};
  if (::rename(temporary.c_str(), path->c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return {NetworkFailure::LinkFailed, std::generic_category().message(error)};
  }
  return {};
}

bool MarkDriveUnconnected(std::string_view localName) {
  return MakeDriveLink(localName, kUnconnectedTarget).Ok();
}

bool UnlinkDrive(std::string_view localName) {
  const auto path = DrivePath(localName);
  struct stat info {};
  if (!path || ::lstat(path->c_str(), &info) != 0) return true;  // no letter, nothing to remove
  return MarkDriveUnconnected(localName);
}

}  // namespace zw::platform
