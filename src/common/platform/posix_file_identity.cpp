// File identities for the archive stamp: which file system holds a folder, and the
// folder's path relative to that file system's root, whatever path or mount point a
// run reaches it by. Worked out once per folder from its handle (statx for the mount,
// /proc for the path), with what /proc/self/mountinfo says of each mount kept for the
// life of the process, so that a scan pays two calls per folder and nothing per file.
#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "common/platform/file_identity.h"
#include "common/platform/mount_info.h"
#include "common/platform/posix_internal.h"

namespace zw::platform {

namespace posix {

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

std::uint64_t Fnv(std::uint64_t hash, std::string_view text) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

// The kernel's FS_IOC_GETFSUUID (Linux 6.5), not in every distribution's headers yet.
struct FsUuid {
  std::uint8_t length;
  std::uint8_t bytes[16];
};
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid);

// A mount, with the identity of its file system once worked out.
struct Mount : MountInfo {
  std::string identity;
};

std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  for (MountInfo& info : ReadMountInfo()) mounts.push_back({std::move(info), {}});
  return mounts;
}

std::string UuidText(const std::uint8_t* bytes, std::size_t length) {
  std::string text = "uuid:";
  for (std::size_t i = 0; i < length; ++i) {
    if (length == 16 && (i == 4 || i == 6 || i == 8 || i == 10)) text.push_back('-');
    constexpr const char* kHex = "0123456789abcdef";
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 15]);
  }
  return text;
}

// The UUID that udev names the block device source by, or empty.
std::string UuidLinkOf(const std::string& source) {
  struct stat device {};
  if (source.empty() || source.front() != '/' || ::stat(source.c_str(), &device) != 0 ||
      !S_ISBLK(device.st_mode))
    return {};
  const std::unique_ptr<DIR, int (*)(DIR*)> links(::opendir("/dev/disk/by-uuid"), &::closedir);
  if (!links) return {};
  while (const dirent* d = ::readdir(links.get())) {
    struct stat linked {};
    if (d->d_name[0] != '.' && ::fstatat(::dirfd(links.get()), d->d_name, &linked, 0) == 0 &&
        S_ISBLK(linked.st_mode) && linked.st_rdev == device.st_rdev)
      return std::string("uuid:") + d->d_name;
  }
  return {};
}

// The identity of the file system of the open folder dir mounted as mount (null when
// the mount is unknown): the UUID the kernel keeps for it, else the one udev links
// its device by, else the device number. An all-zero UUID (an image made without
// one) is none.
std::string IdentityOf(int dir, const Mount* mount, unsigned major, unsigned minor) {
  const Fd readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  FsUuid uuid{};
  uuid.length = sizeof uuid.bytes;
  if (readable.Valid() && ::ioctl(readable.Get(), kGetFsUuid, &uuid) == 0 && uuid.length > 0 &&
      uuid.length <= sizeof uuid.bytes &&
      std::any_of(uuid.bytes, uuid.bytes + uuid.length, [](std::uint8_t b) { return b != 0; }))
    return UuidText(uuid.bytes, uuid.length);
  if (mount) {
    std::string linked = UuidLinkOf(mount->source);
    if (!linked.empty()) return linked;
  }
  return "dev:" + std::to_string(major) + ":" + std::to_string(minor);
}

// Whether path lies at or beneath folder.
bool AtOrBeneath(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.starts_with('/');
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::mutex mountsMutex;
std::vector<Mount>* knownMounts = nullptr;  // guarded by mountsMutex; never freed

// The known mount with id (when hasId), else the deepest one of device major:minor
// that holds path.
Mount* FindMount(bool hasId, std::uint64_t id, unsigned major, unsigned minor,
                 std::string_view path) {
  Mount* best = nullptr;
  for (Mount& mount : *knownMounts) {
    if (hasId) {
      if (mount.id == id) return &mount;
    } else if (mount.major == major && mount.minor == minor && AtOrBeneath(path, mount.point) &&
               (!best || mount.point.size() > best->point.size())) {
      best = &mount;
    }
  }
  return best;
}

// The folder's path as the kernel names it, or false (a path longer than a page).
bool FolderPath(int dir, std::string& path) {
  const std::string link = dir == AT_FDCWD ? std::string("/proc/self/cwd") : ProcFdPath(dir);
  path.resize(256);
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return !path.empty() && path.front() == '/';
    }
    if (path.size() >= 65536) return false;
    path.resize(path.size() * 2);
  }
}

}  // namespace

bool StampBaseOf(int dir, FolderStampBase& base) {
  struct statx stx {};
  if (::statx(dir, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0) return false;
  const bool hasId = (stx.stx_mask & STATX_MNT_ID) != 0;
  std::string path;
  const bool named = FolderPath(dir, path);
  std::string relative;
  {
    const std::lock_guard lock(mountsMutex);
    if (!knownMounts)
      knownMounts = new std::vector<Mount>();  // NOLINT(cppcoreguidelines-owning-memory)
    const std::string_view where = named ? std::string_view(path) : std::string_view("/");
    Mount* mount = FindMount(hasId, stx.stx_mnt_id, stx.stx_dev_major, stx.stx_dev_minor, where);
    // A mount made since the table was read, or one that took the id of an earlier one.
    if (!mount || !AtOrBeneath(where, mount->point)) {
      *knownMounts = ReadMounts();
      mount = FindMount(hasId, stx.stx_mnt_id, stx.stx_dev_major, stx.stx_dev_minor, where);
    }
    if (mount && mount->identity.empty())
      mount->identity = IdentityOf(dir, mount, stx.stx_dev_major, stx.stx_dev_minor);
    base.fileSystem =
        mount ? mount->identity : IdentityOf(dir, nullptr, stx.stx_dev_major, stx.stx_dev_minor);
    // Beyond a page the kernel names no path: such a folder's entries share one digest,
    // so their stamps still tell changes of content, size and inode.
    if (mount && named && AtOrBeneath(path, mount->point)) {
      if (mount->root != "/") relative = mount->root;
      relative.append(path, mount->point == "/" ? 0 : mount->point.size());
    } else if (named) {
      relative = path;
    }
  }
  if (relative == "/") relative.clear();
  base.folderHash = Fnv(kFnvOffset, relative);
  return true;
}

std::uint64_t EntryPathHash(const FolderStampBase& base, std::string_view name) {
  return Fnv(Fnv(base.folderHash, "/"), name);
}

std::string_view FormatStampText(std::string_view fileSystem, std::uint64_t pathHash,
                                 std::uint64_t inode, std::int64_t mtimeNs, std::int64_t size,
                                 StampBuffer& buffer) {
  // to_chars rather than printf: the scan formats one stamp per file it compares.
  char* out = buffer.data();
  char* const end = buffer.data() + buffer.size();
  *out++ = '2';
  *out++ = ' ';
  out = std::copy_n(fileSystem.data(), std::min(fileSystem.size(), kMaxIdentity), out);
  *out++ = ' ';
  char hex[16];
  const auto digits =
      static_cast<std::size_t>(std::to_chars(hex, hex + 16, pathHash, 16).ptr - hex);
  out = std::fill_n(out, 16 - digits, '0');
  out = std::copy_n(hex, digits, out);
  *out++ = ' ';
  out = std::to_chars(out, end, inode).ptr;
  *out++ = ' ';
  out = std::to_chars(out, end, mtimeNs).ptr;
  *out++ = ' ';
  out = std::to_chars(out, end, size).ptr;
  return {buffer.data(), static_cast<std::size_t>(out - buffer.data())};
}

std::string_view StampDigest(std::string_view text, DigestBuffer& buffer) {
  buffer[0] = '2';
  buffer[1] = ' ';
  const std::uint64_t digest = Fnv(kFnvOffset, text);
  for (std::size_t i = 0; i < 16; ++i)
    buffer[2 + i] = "0123456789abcdef"[(digest >> (60 - 4 * i)) & 15];
  return {buffer.data(), buffer.size()};
}

std::int64_t MtimeNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

const FolderStampBase* FolderStamps::Base() {
  std::call_once(once_, [this] { valid_ = StampBaseOf(dir_, base_); });
  return valid_ ? &base_ : nullptr;
}

}  // namespace posix

using namespace posix;

std::string ArchiveStamp::Text() const {
  StampBuffer buffer;
  return std::string(FormatStampText(fileSystem, pathHash, inode, mtimeNs, size, buffer));
}

std::string ArchiveStamp::Digest() const {
  StampBuffer text;
  DigestBuffer digest;
  return std::string(
      StampDigest(FormatStampText(fileSystem, pathHash, inode, mtimeNs, size, text), digest));
}

std::error_code FileSystemIdentityOf(const std::string& path, std::string& identity) {
  const Fd folder(OpenPlace(path, O_PATH));
  if (!folder.Valid()) return Errno();
  FolderStampBase base;
  if (!StampBaseOf(folder.Get(), base)) return Errno();
  identity = std::move(base.fileSystem);
  return {};
}

std::error_code ArchiveStampOf(const std::string& path, ArchiveStamp& stamp) {
  Place place;
  if (std::error_code ec = Locate(path, place)) return ec;
  struct stat st {};
  if (::fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  FolderStampBase base;
  if (!StampBaseOf(place.Dir(), base)) return Errno();
  stamp.fileSystem = std::move(base.fileSystem);
  stamp.pathHash = EntryPathHash(base, place.Name());
  stamp.inode = st.st_ino;
  stamp.mtimeNs = MtimeNs(st);
  stamp.size = st.st_size;
  return {};
}

}  // namespace zw::platform
