// What a copy carries over besides content and user xattrs: the owner (as root), the
// POSIX ACLs, and a time that survives the file system closing the file.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/platform/posix_file_system.h"
#include "common/platform/posix_fs_properties.h"
#include "common/platform/posix_metadata.h"

namespace zw::platform::posix {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// Errors that mean the target's file system keeps no such thing.
bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS || error == EINVAL; }

std::int64_t StepOf(const timespec& t, std::int64_t resolution) {
  const std::int64_t ns = static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  return ns >= 0 ? ns / resolution : -((-ns + resolution - 1) / resolution);
}

}  // namespace

bool IsAclName(std::string_view name) { return name == kAccessAcl || name == kDefaultAcl; }

std::error_code CopyAcls(int in, int out, const AclNames& names) {
  // The ACL's own bytes: the named users' and groups' entries and the mask come
  // along as they are, and the group bits of the mode follow the mask, as with cp -a.
  if (!names.access && !names.defaults) return {};
  char stack[512];
  std::string heap;
  for (const char* name : {kAccessAcl, kDefaultAcl}) {
    if ((name == kAccessAcl ? !names.access : !names.defaults)) continue;
    std::string_view value;
    const int error = ReadValue(
        [in, name](char* buffer, std::size_t size) { return ::fgetxattr(in, name, buffer, size); },
        stack, sizeof stack, heap, value);
    if (error == ENODATA) continue;
    if (error != 0) return Errno(error);
    if (::fsetxattr(out, name, value.data(), value.size(), 0) != 0 && !Unsupported(errno))
      return Errno();
  }
  return {};
}

std::error_code CopyOwner(int out, const struct stat& source) {
  // Only root may give a file away; everyone else's copies are theirs, as with cp -a.
  static const uid_t user = ::geteuid();
  static const gid_t group = ::getegid();
  if (user != 0) return {};
  // A copy is made with root's own ids (a folder's set-group-id bit aside), so a source
  // of root's needs no call.
  if (source.st_uid == user && source.st_gid == group) return {};
  // A file system without owners (FAT, most shares) refuses or ignores it.
  if (::fchown(out, source.st_uid, source.st_gid) != 0 && errno != EPERM && !Unsupported(errno))
    return Errno();
  return {};
}

TimeCheck TimeCheckFor(int out) {
  TimeCheck check;
  check.needed = ResetsTimeOnClose(out);
  if (check.needed) check.resolution = TimeResolutionOf(out);
  return check;
}

std::error_code KeepTimeAfterClose(const TimeCheck& check, int dir, const char* name,
                                   const struct stat& source) {
  if (!check.needed) return {};
  struct stat now {};
  if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  if (StepOf(now.st_mtim, check.resolution) == StepOf(source.st_mtim, check.resolution)) return {};
  const timespec times[2] = {source.st_atim, source.st_mtim};
  if (::utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  return {};
}

std::error_code CopyFolderAttributesBetween(int from, int to) {
  struct stat st {};
  if (::fstat(from, &st) != 0) return Errno();
  if (std::error_code ec = CopyOwner(to, st)) return ec;
  // A file system without modes (FAT, a share through GVfs) refuses or ignores them.
  if (::fchmod(to, st.st_mode & 07777) != 0 && errno != EPERM && !Unsupported(errno))
    return Errno();
  if (std::error_code ec = CopyAcls(from, to, {true, true})) return ec;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(to, times) != 0 && errno != EPERM && !Unsupported(errno)) return Errno();
  return {};
}

}  // namespace zw::platform::posix

namespace zw::platform {

std::error_code PosixFileSystem::CopyFolderAttributes(const std::string& source,
                                                      const std::string& target) {
  using namespace posix;
  const Fd from(OpenPlace(source, O_RDONLY | O_DIRECTORY));
  if (!from.Valid()) return Errno();
  const Fd to(OpenPlace(target, O_RDONLY | O_DIRECTORY));
  if (!to.Valid()) return Errno();
  return CopyFolderAttributesBetween(from.Get(), to.Get());
}

}  // namespace zw::platform
