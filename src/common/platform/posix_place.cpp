// Stamps and places of the real file system, for archive states kept outside the files.
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/platform/file_identity.h"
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
  return FileSystemIdentityOf(existing, place.identity);
}

}  // namespace zw::platform
