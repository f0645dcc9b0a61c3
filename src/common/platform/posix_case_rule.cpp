#include "common/platform/posix_case_rule.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "common/platform/mount_info.h"

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

namespace zw::platform {

namespace {

// The folder itself when it exists, else the nearest existing folder above it.
std::string NearestExistingFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    path.resize(slash == 0 ? 1 : slash);
    if (path == "/") return path;
  }
  return "/";
}

std::string ParentOf(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos || folder == "/") return {};
  return slash == 0 ? "/" : folder.substr(0, slash);
}

// The boot sector's name of a FAT or exFAT file system on a block device (FUSE
// drivers of those mount as plain "fuseblk"): "exfat", "vfat" or empty. Needs read
// access to the device; empty without it.
std::string BootSectorKind(const std::string& device) {
  if (device.empty() || device.front() != '/') return {};
  const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  char sector[90] = {};
  const bool read = ::pread(fd, sector, sizeof sector, 0) == static_cast<ssize_t>(sizeof sector);
  ::close(fd);
  if (!read) return {};
  const std::string_view oem(sector + 3, 8), fat16(sector + 54, 5), fat32(sector + 82, 5);
  if (oem == "EXFAT   ") return "exfat";
  if (fat16 == "FAT12" || fat16 == "FAT16" || fat32 == "FAT32") return "vfat";
  return {};
}

}  // namespace

FuseMount FuseMountOf(dev_t device) {
  for (const MountInfo& info : ReadMountInfo()) {
    if (info.major != major(device) || info.minor != minor(device)) continue;
    FuseMount mount;
    mount.type = info.type;
    if (mount.type == "fuseblk") mount.fatKind = BootSectorKind(info.source);
    for (const char* kind : {"exfat", "vfat", "msdos"})
      if (mount.fatKind.empty() && mount.type.find(kind) != std::string::npos)
        mount.fatKind = kind == std::string_view("exfat") ? "exfat" : "vfat";
    return mount;
  }
  return {};
}

namespace {

char SwapAsciiCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

enum class Probe : std::uint8_t { Sensitive, Insensitive, NoCasedName };

// A name of the folder with its ASCII letters swapped: absent from the listing but
// found by a lookup means the lookup ignores case. On a case-sensitive file system
// the first lookup already fails, so the listing is read no further than the first
// name with a letter; only a lookup that succeeds needs the whole listing, to tell a
// real twin from the same file.
Probe ProbeByLookup(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Probe::NoCasedName;
  const int lookupFd = ::dup(fd);
  DIR* dir = lookupFd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    if (lookupFd >= 0) ::close(lookupFd);
    return Probe::NoCasedName;
  }
  std::unordered_set<std::string> seen;  // the names read so far
  std::string swapped;                   // case swap of the name whose lookup succeeded
  Probe answer = Probe::NoCasedName;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    seen.emplace(name);
    if (!swapped.empty()) {
      if (name == swapped) {
        // A real twin: the lookup found it, not the probed name; try another name.
        swapped.clear();
        answer = Probe::NoCasedName;
      }
      continue;
    }
    std::string flipped(name);
    for (char& c : flipped) c = SwapAsciiCase(c);
    if (flipped == name || seen.count(flipped) != 0) continue;
    struct stat st {};
    if (::fstatat(lookupFd, flipped.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      answer = Probe::Sensitive;
      break;
    }
    swapped = std::move(flipped);
    answer = Probe::Insensitive;  // unless the listing holds the twin after all
  }
  ::closedir(dir);
  ::close(lookupFd);
  return answer;
}

bool CasefoldFlagSet(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  long flags = 0;
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
  ::close(fd);
  return set;
}

}  // namespace

NameCase PosixNameCase(const std::string& path) {
  std::string folder = NearestExistingFolder(path);
  struct statfs fsInfo {};
  if (::statfs(folder.c_str(), &fsInfo) == 0) {
    const long type = static_cast<long>(fsInfo.f_type);
    if (type == kMsdosMagic || type == kExfatMagic || type == kCifsMagic || type == kSmb2Magic ||
        type == kSmbMagic)
      return NameCase::Insensitive;
    struct stat st {};
    if (type == kFuseMagic && ::stat(folder.c_str(), &st) == 0 &&
        !FuseMountOf(st.st_dev).fatKind.empty())
      return NameCase::Insensitive;
  }
  if (CasefoldFlagSet(folder)) return NameCase::Insensitive;
  // Probe this folder, else the folders above it as long as they are on the same
  // file system.
  struct stat first {};
  if (::stat(folder.c_str(), &first) != 0) return NameCase::Sensitive;
  for (std::string current = folder; !current.empty(); current = ParentOf(current)) {
    struct stat st {};
    if (::stat(current.c_str(), &st) != 0 || st.st_dev != first.st_dev) break;
    switch (ProbeByLookup(current)) {
      case Probe::Insensitive:
        return NameCase::Insensitive;
      case Probe::Sensitive:
        return NameCase::Sensitive;
      case Probe::NoCasedName:
        break;
    }
  }
  return NameCase::Sensitive;
}

std::error_code PosixResolvePath(const std::string& path, std::string& resolved) {
  std::string existing = path;
  while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
  std::string rest;
  while (true) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(existing.c_str(), nullptr),
                                                     &std::free);
    if (real) {
      resolved = real.get();
      if (!rest.empty()) {
        if (resolved.back() != '/') resolved += '/';
        resolved += rest;
      }
      return {};
    }
    const int error = errno;
    const std::size_t slash = existing.rfind('/');
    if (error != ENOENT || slash == std::string::npos || existing == "/")
      return {error, std::generic_category()};
    const std::string part = existing.substr(slash + 1);
    // Below a missing folder ".." cannot be resolved against the disk.
    if (part == ".." || part == ".") return std::make_error_code(std::errc::invalid_argument);
    if (!rest.empty()) rest.insert(0, 1, '/');
    rest.insert(0, part);
    existing.resize(slash == 0 ? 1 : slash);
  }
}

NameCase FileSystem::NameCaseOf(const std::string& path) { return PosixNameCase(path); }

std::error_code FileSystem::ResolvePath(const std::string& path, std::string& resolved) {
  return PosixResolvePath(path, resolved);
}

}  // namespace zw::platform
