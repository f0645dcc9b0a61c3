// Writing a copy's content and carrying its metadata (user extended attributes, owner,
// mode, ACLs, times) from the open source to the open copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "common/platform/posix_copy_parts.h"
#include "common/platform/posix_metadata.h"
#include "common/platform/posix_sparse.h"
#include "common/platform/testing/posix_copy_faults.h"

namespace zw::platform {

using namespace posix;

namespace {

// One buffer's worth by read and write; returns bytes copied, 0 at end, -1 with errno.
ssize_t ReadWriteChunk(int in, int out, std::size_t want) {
  constexpr std::size_t kBufferSize = 256 * 1024;
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
  ssize_t got;
  do got = ::read(in, buffer.get(), std::min(want, kBufferSize));
  while (got < 0 && errno == EINTR);
  if (got <= 0) return got;
  for (ssize_t done = 0; done < got;) {
    const ssize_t n = ::write(out, buffer.get() + done, static_cast<std::size_t>(got - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += n;
  }
  return got;
}

// Copies size bytes (the size fstat gave; growth meanwhile is caught by the check
// after the copy), by copy_file_range where the kernel can, else by read/write.
std::error_code CopyContent(int in, int out, const struct stat& source, const CopyFaults* faults,
                            std::int64_t& copied) {
  const std::int64_t size = source.st_size;
  const std::int64_t budget = faults && faults->byteBudget >= 0
                                  ? faults->byteBudget
                                  : std::numeric_limits<std::int64_t>::max();
  // A file with holes is copied by its data ranges and stays sparse.
  if (LooksSparse(source)) {
    const std::error_code ec = CopySparse(in, out, size, budget, copied);
    if (ec == std::errc::no_space_on_device && copied >= budget && faults)
      return faults->budgetError;
    if (ec != std::errc::operation_not_supported) return ec;
  }
  // The kernel copies a request in one go (as cp asks it to); the cap only keeps the
  // size within what one call takes.
  constexpr std::int64_t kChunk = std::int64_t{1} << 40;
  // A large file is read ahead further, as cp has it read.
  constexpr std::int64_t kSequentialFrom = std::int64_t{64} << 20;
  if (size >= kSequentialFrom) (void)::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool useRange = true;
  copied = 0;
  while (copied < size) {
    if (copied >= budget) return faults->budgetError;
    const auto want = static_cast<std::size_t>(std::min({size - copied, kChunk, budget - copied}));
    ssize_t n;
    if (useRange) {
      n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Other file systems, or kernels and file systems without the call.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
          useRange = false;
          continue;
        }
        return Errno();
      }
    } else {
      n = ReadWriteChunk(in, out, want);
      if (n < 0) return Errno();
    }
    if (n == 0) break;  // shorter than fstat said: the check after the copy fails it
    copied += n;
  }
  return {};
}

// Carries every user.* extended attribute (the DOS attributes among them) from in to
// out, and tells which ACLs the source has (they are set after the mode). A target
// without user xattrs takes none, which is not a failure.
std::error_code CopyUserXattrs(int in, int out, AclNames& acls) {
  char listStack[1024];
  std::string listHeap;
  std::string_view list;
  int error =
      ReadValue([in](char* buffer, std::size_t size) { return ::flistxattr(in, buffer, size); },
                listStack, sizeof listStack, listHeap, list);
  if (error == ENOTSUP) return {};
  if (error != 0) return Errno(error);
  char valueStack[1024];
  std::string valueHeap;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('\0'), list.size());
    const std::string name(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
    if (IsAclName(name)) {
      (name.ends_with("access") ? acls.access : acls.defaults) = true;
      continue;
    }
    if (name.rfind("user.", 0) != 0) continue;
    std::string_view value;
    error = ReadValue(
        [in, &name](char* buffer, std::size_t size) {
          return ::fgetxattr(in, name.c_str(), buffer, size);
        },
        valueStack, sizeof valueStack, valueHeap, value);
    if (error == ENODATA) continue;  // removed meanwhile
    if (error != 0) return Errno(error);
    if (::fsetxattr(out, name.c_str(), value.data(), value.size(), 0) != 0) {
      if (errno == ENOTSUP) return {};
      return Errno();
    }
  }
  return {};
}

}  // namespace

mode_t posix::CreationMode(const struct stat& source) {
  const mode_t mode = source.st_mode & 07777;
  return (mode & S_IWUSR) && !(mode & (S_ISUID | S_ISGID | S_ISVTX)) ? mode : 0600;
}

namespace {

// Gives out, created with created, the mode of the source (before). The umask or a
// default ACL of the folder may have narrowed the mode it was created with; it is
// then set, as it is where it was created otherwise.
std::error_code SetCopyMode(int out, const struct stat& before, mode_t created) {
  mode_t mode = before.st_mode & 07777;
  if (mode == created) {
    struct stat made {};
    if (::fstat(out, &made) != 0) return Errno();
    if ((made.st_mode & 07777) == mode) return {};
  } else if (mode & (S_ISUID | S_ISGID)) {
    // The copy belongs to whoever runs the program; a set-id bit of another owner
    // must not come along (a copy made by root would become a set-uid-root program).
    struct stat made {};
    if (::fstat(out, &made) != 0) return Errno();
    if (made.st_uid != before.st_uid) mode &= ~S_ISUID;
    if (made.st_gid != before.st_gid) mode &= ~S_ISGID;
  }
  // A file system without permission bits (an SMB share through GVfs) refuses them all.
  if (::fchmod(out, mode) != 0 && errno != ENOTSUP) return Errno();
  return {};
}

}  // namespace

std::error_code posix::WriteCopy(int in, const struct stat& before, int out, mode_t created,
                                 const CopyFaults* faults, struct stat* after) {
  std::int64_t copied = 0;
  if (std::error_code ec = CopyContent(in, out, before, faults, copied)) return ec;
  if (faults && faults->afterContent) faults->afterContent();
  // Extended attributes before the mode: writing user xattrs needs write permission.
  AclNames acls;
  if (std::error_code ec = CopyUserXattrs(in, out, acls)) return ec;
  // The owner before the mode, since a change of owner clears set-id bits.
  if (std::error_code ec = CopyOwner(out, before)) return ec;
  if (std::error_code ec = SetCopyMode(out, before, created)) return ec;
  // The ACLs after the mode, which would set the mask from the group bits.
  if (std::error_code ec = CopyAcls(in, out, acls)) return ec;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  if (::futimens(out, times) != 0) return Errno();
  if (copied != before.st_size) return FileSystemError::SourceChanged;
  if (!after) return {};
  if (::fstat(in, after) != 0) return Errno();
  if (!SameVersion(before, *after)) return FileSystemError::SourceChanged;
  return {};
}

}  // namespace zw::platform
