// Stamps and places of the real file system, for archive states kept outside the files.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/platform/file_system.h"

namespace zw::platform {

namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kFuseMagic = 0x65735546;

std::error_code LastErrno() { return {errno, std::generic_category()}; }

// Whether the file system holding path numbers its files afresh at every mount.
bool InodesAreFleeting(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  const auto type = static_cast<long>(fs.f_type);
  return type == kMsdosMagic || type == kExfatMagic || type == kFuseMagic;
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The UUID under which the system lists the block device dev, or empty.
std::string UuidOf(dev_t dev) {
  constexpr const char* kFolder = "/dev/disk/by-uuid/";
  DIR* dir = ::opendir(kFolder);
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    const std::string link = std::string(kFolder) + entry->d_name;
    if (::stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::error_code FileSystem::StampOf(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return LastErrno();
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.size = st.st_size;
  stamp.inode = InodesAreFleeting(path) ? 0 : st.st_ino;
  return {};
}

std::error_code FileSystem::PlaceOf(const std::string& path, FileSystemPlace& place) {
  std::string resolved;
  if (std::error_code ec = ResolvePath(path, resolved)) return ec;
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  // The nearest existing folder, then up to the root of its file system.
  std::string existing = resolved;
  struct stat st {};
  while (::stat(existing.c_str(), &st) != 0) {
    if (existing == "/") return LastErrno();
    existing = ParentOf(existing);
  }
  std::string root = existing;
  while (root != "/") {
    const std::string parent = ParentOf(root);
    struct stat up {};
    if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    root = parent;
  }
  std::string_view below = std::string_view(resolved).substr(root == "/" ? 1 : root.size());
  if (!below.empty() && below.front() == '/') below.remove_prefix(1);
  place.folder = std::string(below);
  const std::string uuid = UuidOf(st.st_dev);
  place.identity = !uuid.empty() ? "uuid:" + uuid
                                 : "dev:" + std::to_string(major(st.st_dev)) + ":" +
                                       std::to_string(minor(st.st_dev));
  return {};
}

}  // namespace zw::platform
