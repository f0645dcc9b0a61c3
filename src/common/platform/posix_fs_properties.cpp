// What a file system keeps, by the kind the kernel reports for it: native Linux file
// systems keep nanoseconds, extended attributes and ACLs; FAT kinds, SMB and GVfs less.
#include <sys/stat.h>
#include <sys/statfs.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "common/platform/file_system.h"
#include "common/platform/posix_case_rule.h"
#include "common/platform/posix_fs_properties.h"

namespace zw::platform {

namespace {

// FAT stores local times from 1980 to 2107.
FileSystemProperties FatKind(const char* type, std::int64_t resolutionNs) {
  FileSystemProperties p;
  p.type = type;
  p.timeResolutionNs = resolutionNs;
  p.earliestYear = 1980;
  p.latestYear = 2107;
  p.userXattrs = false;
  p.acls = false;
  return p;
}

FileSystemProperties ShareKind(const char* type, std::int64_t resolutionNs) {
  FileSystemProperties p;
  p.type = type;
  p.timeResolutionNs = resolutionNs;
  p.userXattrs = false;
  p.acls = false;
  return p;
}

// The properties by statfs type and, for FUSE, the mount's type; the case rule is
// NameCaseOf's.
FileSystemProperties KindOf(long type, dev_t device) {
  switch (type) {
    case kMsdosMagic:
      return FatKind("vfat", 2'000'000'000);
    case kExfatMagic:
      return FatKind("exfat", 10'000'000);
    case kCifsMagic:
    case kSmb2Magic:
    case kSmbMagic:
      return ShareKind("smb", 100);
    default:
      break;
  }
  if (type == kFuseMagic) {
    const FuseMount mount = FuseMountOf(device);
    // exfat-fuse keeps whole seconds (measured), FAT drivers two.
    if (mount.fatKind == "exfat") return FatKind("exfat (FUSE)", 1'000'000'000);
    if (mount.fatKind == "vfat") return FatKind("vfat (FUSE)", 2'000'000'000);
    // GVfs shows an SMB share's times in whole seconds (measured).
    if (mount.type == "fuse.gvfsd-fuse") return ShareKind("GVfs", 1'000'000'000);
  }
  return {};
}

}  // namespace

bool IsNative(const FileSystemProperties& properties) {
  FileSystemProperties native;
  native.type = properties.type;
  return properties == native;
}

FileSystemProperties PosixPropertiesOf(const std::string& folder) {
  // The folder, else its nearest existing ancestor.
  std::string path = folder;
  struct statfs fs {};
  struct stat st {};
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (::statfs(path.c_str(), &fs) == 0 && ::stat(path.c_str(), &st) == 0) break;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path == "/") return {};
    path.resize(slash == 0 ? 1 : slash);
  }
  return KindOf(static_cast<long>(fs.f_type), st.st_dev);
}

std::int64_t posix::TimeResolutionOf(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return 1;
  const long type = static_cast<long>(fs.f_type);
  if (type != kFuseMagic) return KindOf(type, 0).timeResolutionNs;
  // A FUSE mount's kind needs a read of mountinfo: once per device.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 1;
  static std::mutex mutex;
  static std::unordered_map<dev_t, std::int64_t> known;
  std::lock_guard lock(mutex);
  const auto found = known.find(st.st_dev);
  if (found != known.end()) return found->second;
  const std::int64_t resolution = KindOf(type, st.st_dev).timeResolutionNs;
  known.emplace(st.st_dev, resolution);
  return resolution;
}

bool posix::ResetsTimeOnClose(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  return type == kFuseMagic || type == kCifsMagic || type == kSmb2Magic || type == kSmbMagic;
}

FileSystemProperties FileSystem::PropertiesOf(const std::string& folder) {
  FileSystemProperties p = PosixPropertiesOf(folder);
  p.nameCase = NameCaseOf(folder);
  return p;
}

}  // namespace zw::platform
