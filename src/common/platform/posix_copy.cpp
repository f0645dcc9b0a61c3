// Copying and publishing: a copy is written where it cannot be seen and gets its
// name only when complete, so a failure or a killed process never leaves a partial target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/platform/posix_copy_parts.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"
#include "common/platform/posix_metadata.h"
#include "common/platform/testing/posix_copy_faults.h"

namespace zw::platform {

using namespace posix;

namespace {

// With moved (a move), moved receives the versions of the source as copied and of
// the copy as it got the target's name; the source stays.
std::error_code CopyRegular(int in, const struct stat& before, const Place& target,
                            bool targetExists, const CopyFaults* faults, MovedSource* moved,
                            CopiedVersion* copied) {
  const int dir = target.Dir();
  std::string temp;
  Fd out;
  mode_t created = CreationMode(before);
  out.Reset(OpenAnonymousIn(target, created));
  if (!out.Valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Errno();
  const bool anonymous = out.Valid();
  if (!anonymous) created = 0600;
  if (!anonymous) {
    if (std::error_code ec = CreateTemp(
            target,
            [&out, dir](const char* name) {
              out.Reset(
                  ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
              return out.Valid() ? 0 : errno;
            },
            temp))
      return ec;
  }
  TempGuard guard(dir, temp);
  struct stat after {};
  if (std::error_code ec = WriteCopy(in, before, out.Get(), created, faults, &after)) return ec;
  struct stat placed {};
  if (moved && ::fstat(out.Get(), &placed) != 0) return Errno();
  const TimeCheck timeCheck = TimeCheckFor(out.Get());
  if (anonymous) {
    if (std::error_code ec = PublishAnonymous(out, target, targetExists)) return ec;
  } else {
    if (::close(out.Release()) != 0) return Errno();
    if (::renameat(dir, temp.c_str(), dir, target.Name()) != 0) return Errno();
    guard.Disarm();
  }
  if (std::error_code ec = KeepTimeAfterClose(timeCheck, dir, target.Name(), before)) return ec;
  // Its time set again: the copy as it is now is the one placed.
  if (moved && timeCheck.needed && ::fstatat(dir, target.Name(), &placed, AT_SYMLINK_NOFOLLOW) != 0)
    return Errno();
  if (copied) *copied = VersionOfStat(after);
  if (moved) {
    moved->copied = VersionOfStat(after);
    moved->placed = VersionOfStat(placed);
  }
  return {};
}

// A symbolic link is copied as a link with its own modification time; moved as in
// CopyRegular.
std::error_code CopyLink(const Place& from, const struct stat& link, const Place& target,
                         MovedSource* moved) {
  std::string pointsTo(static_cast<std::size_t>(link.st_size) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(from.Dir(), from.Name(), pointsTo.data(), pointsTo.size());
    if (n < 0) return Errno();
    if (static_cast<std::size_t>(n) < pointsTo.size()) {
      pointsTo.resize(static_cast<std::size_t>(n));
      break;
    }
    pointsTo.resize(pointsTo.size() * 2);  // the link was replaced by a longer one
  }
  const int dir = target.Dir();
  std::string temp;
  std::error_code ec = CreateTemp(
      target,
      [&pointsTo, dir](const char* name) {
        return ::symlinkat(pointsTo.c_str(), dir, name) == 0 ? 0 : errno;
      },
      temp);
  if (ec) return ec;
  TempGuard guard(dir, temp);
  const timespec times[2] = {link.st_atim, link.st_mtim};
  if (::utimensat(dir, temp.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  struct stat placed {};
  if (moved && ::fstatat(dir, temp.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  if (::renameat(dir, temp.c_str(), dir, target.Name()) != 0) return Errno();
  guard.Disarm();
  if (moved) {
    moved->copied = VersionOfStat(link);
    moved->placed = VersionOfStat(placed);
  }
  return {};
}

}  // namespace

std::error_code posix::Transfer(const std::string& source, const std::string& target,
                                IfReadOnly ifReadOnly, const CopyFaults* faults, MovedSource* moved,
                                CopiedVersion* copied) {
  if (copied) *copied = {};
  Place to;
  if (std::error_code ec = Locate(target, to)) return ec;
  bool targetExists = false;
  if (std::error_code ec = CheckTargetReplaceable(to, ifReadOnly, targetExists)) return ec;
  Fd in(OpenPlace(source, kSourceOpenFlags));
  if (!in.Valid()) {
    if (errno != ELOOP) return Errno();
    // A link, or a link on the way beneath an anchor, which Locate then refuses.
    Place from;
    if (std::error_code ec = Locate(source, from)) return ec;
    struct stat link {};
    if (::fstatat(from.Dir(), from.Name(), &link, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
    if (!S_ISLNK(link.st_mode)) return Errno(ELOOP);
    if (std::error_code ec = CopyLink(from, link, to, moved)) return ec;
  } else {
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) return Errno();
    if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
    // FIFOs, sockets and devices: reading them would block or make no sense.
    if (!S_ISREG(st.st_mode)) return Errno(EOPNOTSUPP);
    if (std::error_code ec = CopyRegular(in.Get(), st, to, targetExists, faults, moved, copied))
      return ec;
  }
  if (moved) {
    moved->source = source;
    moved->target = target;
  }
  return {};
}

std::error_code PosixFileSystem::CopyFile(const std::string& source, const std::string& target,
                                          IfReadOnly ifReadOnly) {
  return Transfer(source, target, ifReadOnly, nullptr, nullptr);
}

std::error_code PosixFileSystem::CopyFileWithVersion(const std::string& source,
                                                     const std::string& target,
                                                     IfReadOnly ifReadOnly, CopiedVersion& copied) {
  return Transfer(source, target, ifReadOnly, nullptr, nullptr, &copied);
}

std::error_code posix::CopyFileWithFaults(const std::string& source, const std::string& target,
                                          const CopyFaults& faults, IfReadOnly ifReadOnly,
                                          CopiedVersion* copied) {
  return Transfer(source, target, ifReadOnly, &faults, nullptr, copied);
}

std::error_code PosixFileSystem::WriteCopiedSourceAttributes(const std::string& source,
                                                             std::uint32_t attributes,
                                                             const CopiedVersion& copied) {
  if (!copied.known) return WriteAttributes(source, attributes);
  struct stat version {};
  version.st_dev = static_cast<dev_t>(copied.device);
  version.st_ino = static_cast<ino_t>(copied.inode);
  version.st_mtim = copied.mtime;
  version.st_size = static_cast<off_t>(copied.size);
  return WriteAttributesOf(source, attributes, &version);
}

std::error_code PosixFileSystem::MoveFile(const std::string& source, const std::string& target,
                                          IfReadOnly ifReadOnly, MovedSource* deferred) {
  if (deferred) *deferred = {};
  // rename would replace a read-only target without asking (it needs only the folder's permission).
  Place from;
  Place to;
  if (std::error_code ec = Locate(source, from)) return ec;
  if (std::error_code ec = Locate(target, to)) return ec;
  bool targetExists = false;
  if (std::error_code ec = CheckTargetReplaceable(to, ifReadOnly, targetExists)) return ec;
  if (::renameat(from.Dir(), from.Name(), to.Dir(), to.Name()) == 0) return {};
  if (errno != EXDEV) return Errno();
  return posix::MoveByCopy(source, target, nullptr, ifReadOnly, deferred);
}

std::error_code PosixFileSystem::VersionOf(const std::string& path, CopiedVersion& version) {
  version = {};
  Place place;
  if (std::error_code ec = Locate(path, place)) return ec;
  struct stat st {};
  if (::fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  if (S_ISREG(st.st_mode)) version = VersionOfStat(st);
  return {};
}

std::error_code PosixFileSystem::LinkFile(const std::string& existing, const CopiedVersion& version,
                                          const std::string& target, IfReadOnly ifReadOnly) {
  Place from;
  Place to;
  if (std::error_code ec = Locate(existing, from)) return ec;
  if (std::error_code ec = Locate(target, to)) return ec;
  struct stat st {};
  if (::fstatat(from.Dir(), from.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  const CopiedVersion now = VersionOfStat(st);
  if (!S_ISREG(st.st_mode) || !version.known || now.device != version.device ||
      now.inode != version.inode || now.size != version.size ||
      now.mtime.tv_sec != version.mtime.tv_sec || now.mtime.tv_nsec != version.mtime.tv_nsec)
    return FileSystemError::SourceChanged;
  bool targetExists = false;
  if (std::error_code ec = CheckTargetReplaceable(to, ifReadOnly, targetExists)) return ec;
  const int dir = to.Dir();
  if (!targetExists) {
    if (::linkat(from.Dir(), from.Name(), dir, to.Name(), 0) == 0) return {};
    if (errno != EEXIST) return Errno();
    // Made meanwhile: checked as any target.
    if (std::error_code ec = CheckTargetReplaceable(to, ifReadOnly, targetExists)) return ec;
  }
  std::string temp;
  if (std::error_code ec = CreateTemp(
          to,
          [&from, dir](const char* name) {
            return ::linkat(from.Dir(), from.Name(), dir, name, 0) == 0 ? 0 : errno;
          },
          temp))
    return ec;
  TempGuard guard(dir, temp);
  if (::renameat(dir, temp.c_str(), dir, to.Name()) != 0) return Errno();
  guard.Disarm();
  return {};
}

std::error_code posix::MoveByCopy(const std::string& source, const std::string& target,
                                  const CopyFaults* faults, IfReadOnly ifReadOnly,
                                  MovedSource* deferred) {
  MovedSource moved;
  MovedSource& left = deferred ? *deferred : moved;
  left = {};
  if (std::error_code ec = Transfer(source, target, ifReadOnly, faults, &left)) {
    left = {};
    return ec;
  }
  if (deferred) return {};
  std::string_view folder, name;
  if (!SplitEntryPath(target, folder, name)) return Errno(EINVAL);
  PosixFileSystem fs;
  if (std::error_code ec = fs.SyncFileSystemOf(std::string(folder))) return ec;
  return fs.RemoveMovedSource(moved);
}

std::error_code PosixFileSystem::RemoveMovedSource(const MovedSource& moved) {
  Place to;
  if (std::error_code ec = Locate(moved.target, to)) return ec;
  struct stat placed {};
  if (::fstatat(to.Dir(), to.Name(), &placed, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? FileSystemError::MovedCopyGone : Errno();
  // A copy deleted, cut short or unmounted meanwhile. Inode numbers are not asked:
  // FUSE file systems may number a file anew once the kernel has forgotten it, and
  // the time may be reset on a share when the file is closed.
  if (placed.st_dev != moved.placed.device || placed.st_size != moved.placed.size)
    return FileSystemError::MovedCopyGone;
  Place from;
  if (std::error_code ec = Locate(moved.source, from)) return ec;
  struct stat now {};
  if (::fstatat(from.Dir(), from.Name(), &now, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  if (!IsVersion(now, moved.copied)) return FileSystemError::SourceChanged;
  if (::unlinkat(from.Dir(), from.Name(), 0) != 0) return Errno();
  return {};
}

// The sync goes through a handle of the folder opened for reading (syncfs refuses
// an O_PATH handle), beneath the anchored root like every other access.
std::error_code PosixFileSystem::SyncFileSystemOf(const std::string& path) {
  const Fd folder(OpenPlace(path, O_RDONLY | O_DIRECTORY));
  if (!folder.Valid()) return Errno();
  if (::syncfs(folder.Get()) != 0) return Errno();
  return {};
}

}  // namespace zw::platform
