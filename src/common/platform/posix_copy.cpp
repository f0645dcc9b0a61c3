// Copying and publishing: a copy is written where it cannot be seen and gets its
// name only when complete, so a failure or a killed process never leaves a partial target.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"
#include "common/platform/posix_metadata.h"
#include "common/platform/posix_sparse.h"

namespace zw::platform {

using namespace posix;

namespace {

// Removes the temporary file (name, in folder dir) of a copy unless the copy was committed.
class TempGuard {
 public:
  TempGuard(int dir, const std::string& name) : dir_(dir), name_(name) {}
  ~TempGuard() {
    if (armed_ && !name_.empty()) ::unlinkat(dir_, name_.c_str(), 0);
  }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;
  void Disarm() { armed_ = false; }

 private:
  int dir_;
  const std::string& name_;
  bool armed_ = true;
};

// The temporary names of a copy live beside the target, in the folder of place, and
// are named relative to it; a place named whole (no folder handle) keeps its folder
// part in front of the name.
std::string TempFolderPart(const Place& place) {
  if (place.Dir() != AT_FDCWD) return {};
  const std::string_view name = place.Name();
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// Temporary names: the recognisable prefix, then 16 hex digits from a per-process
// random sequence, so that names are hard to guess in shared folders.
std::string NextTempName(const std::string& folder) {
  static std::atomic<std::uint64_t> counter{
      std::random_device{}() | (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
  std::uint64_t x = counter.fetch_add(0x9e3779b97f4a7c15ull);
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(x));
  std::string name = folder;
  name += kTempFilePrefix;
  name += hex;
  return name;
}

// Creates a fresh temporary entry beside place through create(name) -> 0 or errno, the
// name relative to place.Dir(); an existing name is never reused (create must fail
// with EEXIST on it).
template <typename Create>
std::error_code CreateTemp(const Place& place, Create create, std::string& path) {
  const std::string folder = TempFolderPart(place);
  for (int attempt = 0; attempt < 16; ++attempt) {
    path = NextTempName(folder);
    const int error = create(path.c_str());
    if (error == 0) return {};
    if (error != EEXIST) return Errno(error);
  }
  return Errno(EEXIST);
}

// Whether target may be replaced: it is absent (exists false), or no folder and, unless
// ifReadOnly lets it be, not read-only. Replacing gives the name to another file and
// leaves the old one as it is.
std::error_code CheckTargetReplaceable(const Place& target, IfReadOnly ifReadOnly, bool& exists) {
  struct stat st {};
  exists = false;
  if (::fstatat(target.Dir(), target.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::error_code() : Errno();
  exists = true;
  if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
  if (ifReadOnly == IfReadOnly::Refuse && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
    return Errno(EACCES);
  return {};
}

// Whether linkat takes AT_EMPTY_PATH (kernels before 6.10 want privilege for it and
// answer ENOENT without; a filter may answer EPERM). Asked by linking the root
// folder's handle as "/", which a kernel that would link refuses with EEXIST before
// anything is made.
bool EmptyPathLinkWorks() {
  const Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return root.Valid() && ::linkat(root.Get(), "", AT_FDCWD, "/", AT_EMPTY_PATH) != 0 &&
         errno == EEXIST;
}

CallState emptyPathLink{CallState::kUnknown};

}  // namespace

void posix::RefuseEmptyPathLink(bool refused) { emptyPathLink.Refuse(refused); }

bool posix::EmptyPathLinkRefused() { return !emptyPathLink.Usable(EmptyPathLinkWorks); }

namespace {

// Gives the anonymous file fd (O_TMPFILE) the name name in folder dir; 0 or the errno
// (EEXIST when the name is taken). AT_EMPTY_PATH names the file by its handle alone;
// the /proc path, the way where that is refused, costs a walk through procfs per link.
// A failure of one link (an immutable folder) leaves AT_EMPTY_PATH in use.
int LinkAnonymous(int fd, int dir, const char* name) {
  if (emptyPathLink.Usable(EmptyPathLinkWorks)) {
    if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
    // ENOENT is also the answer of a kernel that does not take the flag after all.
  }
  if (::linkat(AT_FDCWD, ProcFdPath(fd).c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

CopiedVersion VersionOfStat(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_mtim, st.st_size};
}

bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool IsVersion(const struct stat& st, const CopiedVersion& version) {
  return st.st_dev == version.device && st.st_ino == version.inode && st.st_size == version.size &&
         st.st_mtim.tv_sec == version.mtime.tv_sec && st.st_mtim.tv_nsec == version.mtime.tv_nsec;
}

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
std::error_code CopyContent(int in, int out, const struct stat& source,
                            const PosixFileSystem::CopyFaults* faults, std::int64_t& copied) {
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

// The mode an anonymous copy is created with. With the source's own mode the copy
// mostly needs no chmod afterwards, an inode update per file less; a mode without
// owner write (user xattrs are written after the content, and need it) or with
// set-id or sticky bits is set at the end instead, as the mode of a named temporary
// file always is.
mode_t CreationMode(const struct stat& source) {
  const mode_t mode = source.st_mode & 07777;
  return (mode & S_IWUSR) && !(mode & (S_ISUID | S_ISGID | S_ISVTX)) ? mode : 0600;
}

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

// Writes the copy of the source (open as in, as fstat saw it in before) into out,
// created with the mode created: content, user xattrs, mode and times. With after,
// it fails when the source changed meanwhile and after receives the source's final
// stat; without, that check is left to whoever takes the copy, which compares the
// source with before.
std::error_code WriteCopy(int in, const struct stat& before, int out, mode_t created,
                          const PosixFileSystem::CopyFaults* faults, struct stat* after) {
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

// No fsync in publishing: the promise is that a killed process leaves the target old
// or new, and the final link or rename gives that, since the page cache outlives the
// process. An fsync per file would guard against a power cut only, at a disk flush
// per file (measured: 0.7 ms each, some 25 times the rest of a small file's copy).

// Closes out, just linked in as target; close reports delayed write errors of some
// file systems (NFS, quota), and the target is then taken back.
std::error_code CloseLinked(Fd& out, const Place& target) {
  if (::close(out.Release()) != 0) {
    const std::error_code closeError = Errno();
    ::unlinkat(target.Dir(), target.Name(), 0);
    return closeError;
  }
  return {};
}

// Gives the complete anonymous file out the name target: linked in directly when the
// target is new (a target that appeared meanwhile is left alone: it was not checked),
// else linked under a temporary name that is renamed over the target.
std::error_code PublishAnonymous(Fd& out, const Place& target, bool targetExists) {
  const int dir = target.Dir();
  if (!targetExists) {
    if (const int error = LinkAnonymous(out.Get(), dir, target.Name())) return Errno(error);
    return CloseLinked(out, target);
  }
  std::string temp;
  if (std::error_code ec = CreateTemp(
          target, [&out, dir](const char* name) { return LinkAnonymous(out.Get(), dir, name); },
          temp))
    return ec;
  TempGuard guard(dir, temp);
  if (::close(out.Release()) != 0) return Errno();
  if (::renameat(dir, temp.c_str(), dir, target.Name()) != 0) return Errno();
  guard.Disarm();
  return {};
}

// The copy is written to a file without a name in the target's folder and gets its
// name only when complete: a new target by linking the anonymous file (O_TMPFILE) in
// under it, an existing target by linking it under a temporary name renamed over the
// target at once. So a killed process leaves no half-written file behind, and at most
// for the instant of a replacement a complete temporary one. Where O_TMPFILE is
// missing, a named temporary file is written and renamed.
// An anonymous file in the folder of place; the descriptor, or -1.
int OpenAnonymousIn(const Place& place, mode_t mode) {
  if (place.Dir() != AT_FDCWD)
    return ::openat(place.Dir(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  const std::string folder = TempFolderPart(place);
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// With moved (a move), moved receives the versions of the source as copied and of
// the copy as it got the target's name; the source stays.
std::error_code CopyRegular(int in, const struct stat& before, const Place& target,
                            bool targetExists, const PosixFileSystem::CopyFaults* faults,
                            MovedSource* moved, CopiedVersion* copied) {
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

// Opened at once rather than after an lstat: O_NOFOLLOW turns a link into ELOOP, and
// O_NONBLOCK keeps a FIFO that took the file's place from hanging the open.
constexpr int kSourceOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// copied, when given, receives the version of a regular file copied (a link's stays
// unknown). With moved, the copy of a move, which leaves the source for the caller to
// remove and describes it in moved.
std::error_code Transfer(const std::string& source, const std::string& target,
                         IfReadOnly ifReadOnly, const PosixFileSystem::CopyFaults* faults,
                         MovedSource* moved, CopiedVersion* copied = nullptr) {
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

// An open folder that preparations share: the copies prepared from it (each keeps
// its source's folder for the check where it is taken) and the preparation scope.
struct HeldFolder {
  std::string path;
  Fd fd;
};
using HeldFolderRef = std::shared_ptr<const HeldFolder>;

// A thread's consecutive copies mostly come from one folder and go into one: the
// scope keeps both open, so that a copy costs no path walk beneath the root for
// either. A handle opened beneath the root reaches that folder even when it is moved
// meanwhile, never what a link put in its place points to. A folder is reused for a
// bounded number of copies, so that one renamed aside and replaced meanwhile is read
// from no longer than the copies run ahead anyway; whatever was read there is checked
// against that folder where it is taken.
class PosixPreparationScope final : public PreparationScope {
 public:
  struct Kept {
    HeldFolderRef folder;
    unsigned uses = 0;
  };
  Kept source, target;
};

constexpr unsigned kHeldFolderUses = 64;

// folder, open: the one kept (when given) if it is that folder and not used up, else
// opened anew beneath the root and kept; null with errno set on failure. reused
// tells which it was.
HeldFolderRef OpenFolder(std::string_view folder, PosixPreparationScope::Kept* kept, bool& reused) {
  reused = kept && kept->folder && kept->folder->path == folder && kept->uses < kHeldFolderUses;
  if (reused) {
    ++kept->uses;
    return kept->folder;
  }
  auto opened = std::make_shared<HeldFolder>();
  opened->fd.Reset(OpenPlace(folder, O_PATH | O_DIRECTORY));
  if (!opened->fd.Valid()) return nullptr;
  opened->path.assign(folder);
  if (kept) *kept = {opened, 1};
  return opened;
}

// Opens name in the folder (scope-kept or not) with open(dirfd, name) -> fd or -1; a
// kept folder that fails with ENOENT (removed meanwhile, or another put in its place)
// is opened anew once. held receives the folder used.
template <typename Open>
int OpenInFolder(std::string_view folder, PosixPreparationScope::Kept* kept, HeldFolderRef& held,
                 Open open) {
  bool reused = false;
  held = OpenFolder(folder, kept, reused);
  if (!held) return -1;
  int fd = open(held->fd.Get());
  if (fd < 0 && errno == ENOENT && reused) {
    kept->folder.reset();
    held = OpenFolder(folder, kept, reused);
    if (!held) return -1;
    fd = open(held->fd.Get());
  }
  return fd;
}

// A copy written ahead into an anonymous file, with the source as it was then and
// the folder and name it was read from (kept, so that whoever takes the copy checks
// the source with one call).
class PosixPreparedCopy final : public PreparedCopy {
 public:
  Fd out;
  HeldFolderRef folder;  // the source's
  std::string name;
  struct stat source {};
  // Once published ahead: the file as linked in (inode, and the change time its link
  // gave it, since an inode number freed by someone deleting it is soon reused).
  bool published = false;
  struct stat linked {};

  int FromDir() const { return folder->fd.Get(); }
};

// Whether the entry name in the open folder dir is still the file seen in then: the
// same inode, and no change of content, size, mode or xattrs (each moves the ctime).
bool Unchanged(int dir, const char* name, const struct stat& then) {
  struct stat now {};
  return ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == then.st_dev &&
         now.st_ino == then.st_ino && SameVersion(now, then) &&
         now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
}

// An anonymous file in the target's folder or, while that does not exist yet, in its
// nearest existing ancestor, which normally lies on the same file system.
// Returns the descriptor, or -1.
int OpenAnonymousNear(const std::string& target, mode_t mode) {
  std::string_view folder = target;
  for (;;) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string_view::npos) return -1;
    folder = slash == 0 ? std::string_view("/") : folder.substr(0, slash);
    const int fd = OpenPlace(folder, O_TMPFILE | O_WRONLY, mode);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR) || folder.size() <= 1) return fd;
  }
}

}  // namespace

bool IsCopyTempName(std::string_view name) {
  if (!name.starts_with(kTempFilePrefix)) return false;
  name.remove_prefix(kTempFilePrefix.size());
  return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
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

std::error_code PosixFileSystem::CopyFileWithFaults(const std::string& source,
                                                    const std::string& target,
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
  return MoveByCopy(source, target, nullptr, ifReadOnly, deferred);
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

std::error_code PosixFileSystem::MoveByCopy(const std::string& source, const std::string& target,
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
  if (std::error_code ec = SyncFileSystemOf(std::string(folder))) return ec;
  return RemoveMovedSource(moved);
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

std::unique_ptr<PreparationScope> PosixFileSystem::NewPreparationScope() {
  return std::make_unique<PosixPreparationScope>();
}

PrepareResult PosixFileSystem::PrepareCopy(const std::string& source, const std::string& target,
                                           PreparationScope* scope) {
  // Links and anything but a regular file are left to the commit, which copies them,
  // and so is a path that names no entry of a folder.
  std::string_view sourceFolder, sourceName, targetFolder, targetName;
  if (!SplitEntryPath(source, sourceFolder, sourceName) || sourceFolder.empty() ||
      !SplitEntryPath(target, targetFolder, targetName) || targetFolder.empty())
    return {};
  auto prepared = std::make_unique<PosixPreparedCopy>();
  prepared->name.assign(sourceName);
  auto* kept = dynamic_cast<PosixPreparationScope*>(scope);
  Fd in(OpenInFolder(sourceFolder, kept ? &kept->source : nullptr, prepared->folder,
                     [&prepared](int dir) {
                       return ::openat(dir, prepared->name.c_str(), kSourceOpenFlags | O_CLOEXEC);
                     }));
  if (!in.Valid()) return {errno == ELOOP ? std::error_code() : Errno(), nullptr};
  struct stat before {};
  if (::fstat(in.Get(), &before) != 0) return {Errno(), nullptr};
  if (!S_ISREG(before.st_mode)) return {};
  const mode_t created = CreationMode(before);
  // The anonymous file has no name until it is published, and publishing opens the
  // target's folder beneath the root anew: the folder it is made in decides no more
  // than where its inode is allocated.
  HeldFolderRef madeIn;
  prepared->out.Reset(
      OpenInFolder(targetFolder, kept ? &kept->target : nullptr, madeIn, [created](int dir) {
        return ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, created);
      }));
  // A folder not made yet: its nearest existing ancestor.
  if (!prepared->out.Valid() && (errno == ENOENT || errno == ENOTDIR))
    prepared->out.Reset(OpenAnonymousNear(target, created));
  if (!prepared->out.Valid()) return {};  // no O_TMPFILE here: the commit copies
  // Whoever takes the copy checks the source against before (Unchanged), which also
  // sees a change while it was read.
  if (std::error_code ec =
          WriteCopy(in.Get(), before, prepared->out.Get(), created, nullptr, nullptr))
    return {ec, nullptr};
  prepared->source = before;
  return {{}, std::move(prepared)};
}

std::error_code PosixFileSystem::CommitCopy(std::unique_ptr<PreparedCopy> prepared,
                                            const std::string& source, const std::string& target,
                                            IfReadOnly ifReadOnly) {
  CopiedVersion copied;
  return CommitCopyWithVersion(std::move(prepared), source, target, ifReadOnly, copied);
}

std::error_code PosixFileSystem::CommitCopyWithVersion(std::unique_ptr<PreparedCopy> prepared,
                                                       const std::string& source,
                                                       const std::string& target,
                                                       IfReadOnly ifReadOnly,
                                                       CopiedVersion& copied) {
  auto* copy = dynamic_cast<PosixPreparedCopy*>(prepared.get());
  // Whatever changed since the preparation, the commit does what CopyFile does now.
  if (!copy || !Unchanged(copy->FromDir(), copy->name.c_str(), copy->source))
    return CopyFileWithVersion(source, target, ifReadOnly, copied);
  copied = VersionOfStat(copy->source);
  Place to;
  if (std::error_code ec = Locate(target, to)) return ec;
  // Linked in at once, the common case of a new target: the link fails on a name
  // that exists, and that target is then checked as any other.
  std::error_code ec;
  const TimeCheck timeCheck = TimeCheckFor(copy->out.Get());
  if (const int error = LinkAnonymous(copy->out.Get(), to.Dir(), to.Name()); error == 0) {
    ec = CloseLinked(copy->out, to);
  } else if (error != EEXIST) {
    ec = Errno(error);
  } else {
    bool targetExists = false;
    if ((ec = CheckTargetReplaceable(to, ifReadOnly, targetExists))) return ec;
    ec = PublishAnonymous(copy->out, to, targetExists);
  }
  // The anonymous file lies on another file system than the target's folder (a mount
  // point on the way), or the folder is gone.
  if (ec == std::errc::cross_device_link)
    return CopyFileWithVersion(source, target, ifReadOnly, copied);
  if (!ec) ec = KeepTimeAfterClose(timeCheck, to.Dir(), to.Name(), copy->source);
  if (ec) copied = {};
  return ec;
}

std::error_code PosixFileSystem::PublishPrepared(PreparedCopy& prepared, const std::string& source,
                                                 const std::string& target, bool& published) {
  published = false;
  auto* copy = dynamic_cast<PosixPreparedCopy*>(&prepared);
  // The source is checked where the copy is taken (PublishedIsCurrent), which sees
  // any change since it was copied.
  if (!copy || !copy->out.Valid()) return {};
  Place to;
  if (std::error_code ec = Locate(target, to)) return ec;
  const int error = LinkAnonymous(copy->out.Get(), to.Dir(), to.Name());
  // A name that exists is left to the commit, which checks it as any target; so is
  // a folder on another file system than the anonymous file.
  if (error == EEXIST || error == EXDEV) return {};
  if (error != 0) return Errno(error);
  const bool known = ::fstat(copy->out.Get(), &copy->linked) == 0;
  const TimeCheck timeCheck = TimeCheckFor(copy->out.Get());
  if (std::error_code ec = CloseLinked(copy->out, to)) return ec;
  if (std::error_code ec = KeepTimeAfterClose(timeCheck, to.Dir(), to.Name(), copy->source))
    return ec;
  // Its time set again: the file as it is now is the one published.
  if (timeCheck.needed) (void)::fstatat(to.Dir(), to.Name(), &copy->linked, AT_SYMLINK_NOFOLLOW);
  copy->published = known;
  published = true;
  return {};
}

bool PosixFileSystem::PublishedIsCurrent(PreparedCopy& prepared) {
  auto* copy = dynamic_cast<PosixPreparedCopy*>(&prepared);
  return copy && copy->published && Unchanged(copy->FromDir(), copy->name.c_str(), copy->source);
}

std::error_code PosixFileSystem::WritePublishedSourceAttributes(PreparedCopy& prepared,
                                                                const std::string& source,
                                                                std::uint32_t attributes) {
  auto* copy = dynamic_cast<PosixPreparedCopy*>(&prepared);
  if (!copy) return WriteAttributes(source, attributes);
  const std::error_code ec = WriteAttributesOf(source, attributes, &copy->source);
  // The write moved the change time; a change by anyone else in between shows in the
  // content or size, or the next one moves it again.
  struct stat now {};
  if (::fstatat(copy->FromDir(), copy->name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_ino == copy->source.st_ino && SameVersion(now, copy->source))
    copy->source = now;
  return ec;
}

std::error_code PosixFileSystem::WithdrawPublished(PreparedCopy& prepared,
                                                   const std::string& target) {
  auto* copy = dynamic_cast<PosixPreparedCopy*>(&prepared);
  if (!copy || !copy->published) return {};
  Place to;
  if (std::error_code ec = Locate(target, to)) return ec;
  // Someone else's file took the name meanwhile, or ours was changed: it stays.
  if (!Unchanged(to.Dir(), to.Name(), copy->linked)) return {};
  if (::unlinkat(to.Dir(), to.Name(), 0) != 0) return Errno();
  copy->published = false;
  return {};
}

}  // namespace zw::platform
