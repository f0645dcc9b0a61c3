// DOS attributes on Linux:
//  - read-only: the file has no owner write permission (symbolic links never are);
//  - hidden: the name begins with "." or the hidden bit is set in user.DOSATTRIB;
//  - system, archive: bits of user.DOSATTRIB ("0x" + hex digits, the form Samba and
//    Windows compatibility layers use; Samba may append a NUL and a binary record).
//    A file without that attribute reads archive set, as a new file does on Windows.
//    When the archive bit is cleared, the file's mtime and size are stamped into
//    user.zwilling.archive; if either has changed since, archive reads set again.
// Read-only targets are refused by the program itself, so that the refusal holds
// for root too, who passes every permission check of the kernel.
#include "common/platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "common/platform/parallel_for.h"

namespace zw::platform {

namespace {

constexpr std::uint32_t kDosBits = kHidden | kSystem | kArchive;

std::error_code Errno(int error) { return {error, std::generic_category()}; }
std::error_code Errno() { return Errno(errno); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Removes the temporary file of a copy unless the copy was committed.
class TempGuard {
 public:
  explicit TempGuard(const std::string& path) : path_(path) {}
  ~TempGuard() {
    if (armed_ && !path_.empty()) ::unlink(path_.c_str());
  }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;
  void Disarm() { armed_ = false; }

 private:
  const std::string& path_;
  bool armed_ = true;
};

bool IsDotName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The last component of path, trailing slashes ignored.
std::string_view NameOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder part of path, with its trailing slash.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Reads a value through read (a getxattr/listxattr-like call): first into the caller's
// stack buffer, into heap only when the value is larger. Returns 0 or the errno.
template <typename Read>
int ReadValue(Read read, char* stack, std::size_t stackSize, std::string& heap,
              std::string_view& value) {
  ssize_t n = read(stack, stackSize);
  if (n >= 0) {
    value = {stack, static_cast<std::size_t>(n)};
    return 0;
  }
  // The value may grow between asking for its size and reading it; a few tries suffice.
  for (int attempt = 0; attempt < 4 && errno == ERANGE; ++attempt) {
    n = read(nullptr, 0);
    if (n < 0) return errno;
    heap.resize(static_cast<std::size_t>(n));
    n = read(heap.data(), heap.size());
    if (n >= 0) {
      value = {heap.data(), static_cast<std::size_t>(n)};
      return 0;
    }
  }
  return errno;
}

// The leading "0x" + hex text of a user.DOSATTRIB value.
bool ParseDosAttrib(std::string_view text, std::uint32_t& value) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  const char* first = text.data() + 2;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, 16);
  return ec == std::errc() && end != first;
}

struct StoredDos {
  int error = ENODATA;  // 0 when present; ENODATA when absent or malformed; ENOTSUP
  std::uint32_t value = 0;
};

#if defined(SYS_getxattrat)
constexpr long kGetxattratCall = SYS_getxattrat;
#elif (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetxattratCall = 464;  // calls added since Linux 5.1 share one number on all architectures
#else
constexpr long kGetxattratCall = -1;
#endif

// Off once the kernel (before 6.13) or a seccomp filter has refused getxattrat.
std::atomic<bool> getxattratRefused{kGetxattratCall < 0};

// Names an entry for the xattr reads: relative to its open folder where the kernel has
// getxattrat (one name lookup, as for fstatat), else by the full path, which makes the
// kernel walk every component again.
class EntryPath {
 public:
  static EntryPath Full(const char* path) { return EntryPath(AT_FDCWD, path, nullptr, nullptr); }
  // folder ends in "/"; scratch holds the full path when one is needed.
  EntryPath(int dirFd, const char* name, const std::string* folder, std::string* scratch)
      : dirFd_(dirFd), name_(name), folder_(folder), scratch_(scratch) {}

  ssize_t GetXattr(const char* attribute, char* buffer, std::size_t size) const {
    if (folder_ && !getxattratRefused.load(std::memory_order_relaxed)) {
      struct {
        std::uint64_t value;
        std::uint32_t size;
        std::uint32_t flags;
      } args{reinterpret_cast<std::uintptr_t>(buffer), static_cast<std::uint32_t>(size), 0};
      const long n = ::syscall(kGetxattratCall, dirFd_, name_, AT_SYMLINK_NOFOLLOW, attribute, &args, sizeof args);
      if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
      getxattratRefused.store(true, std::memory_order_relaxed);
    }
    return ::lgetxattr(Path(), attribute, buffer, size);
  }

 private:
  const char* Path() const {
    if (!folder_) return name_;
    scratch_->assign(*folder_);
    scratch_->append(name_);
    return scratch_->c_str();
  }

  int dirFd_;
  const char* name_;
  const std::string* folder_;
  std::string* scratch_;
};

StoredDos ReadStoredDos(const EntryPath& entry) {
  char stack[256];
  std::string heap;
  std::string_view text;
  StoredDos stored;
  stored.error = ReadValue(
      [&entry](char* buffer, std::size_t size) { return entry.GetXattr(kDosAttribXattr, buffer, size); },
      stack, sizeof stack, heap, text);
  if (stored.error == 0 && !ParseDosAttrib(text, stored.value)) stored.error = ENODATA;
  return stored;
}

std::string FormatStamp(const struct stat& st) {
  const std::int64_t ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return std::to_string(ns) + " " + std::to_string(static_cast<std::int64_t>(st.st_size));
}

// Whether the archive stamp of path still describes the file; an unreadable stamp does not.
bool StampMatches(const EntryPath& entry, const struct stat& st) {
  char value[64];
  const ssize_t n = entry.GetXattr(kArchiveStampXattr, value, sizeof value);
  if (n < 0) return errno == ENODATA;  // cleared by someone else (Samba): trust the bit
  return std::string_view(value, static_cast<std::size_t>(n)) == FormatStamp(st);
}

std::uint32_t DefaultDos(const struct stat& st) { return S_ISDIR(st.st_mode) ? 0u : std::uint32_t{kArchive}; }

// Whether the user xattrs of the file system of an entry are worth asking for:
// after one ENOTSUP, the rest of that folder's device is skipped.
struct XattrProbe {
  bool skipAll = false;
  bool unsupportedSeen = false;
  dev_t unsupportedDev = 0;
  bool Skip(const struct stat& st) const {
    return skipAll || (unsupportedSeen && st.st_dev == unsupportedDev);
  }
  void SkipAll() { skipAll = true; }
  void Unsupported(const struct stat& st) {
    unsupportedSeen = true;
    unsupportedDev = st.st_dev;
  }
};

// Attributes of an entry (not followed when a link) named name, given its lstat.
// Common case: one xattr read, none when DOSATTRIB is absent.
std::uint32_t AttributesOf(const EntryPath& entry, std::string_view name, const struct stat& st,
                           XattrProbe& probe) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kDirectory;
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) attributes |= kReadOnly;
  if (IsDotName(name)) attributes |= kHidden;
  if (probe.skipAll) return attributes;
  if (probe.Skip(st)) return attributes | DefaultDos(st);
  const StoredDos stored = ReadStoredDos(entry);
  if (stored.error == ENOTSUP) probe.Unsupported(st);  // ENOTSUP == EOPNOTSUPP on Linux
  if (stored.error != 0) return attributes | DefaultDos(st);
  std::uint32_t dos = stored.value & kDosBits;
  // A folder's mtime moves with its entries, which is not a change of the folder itself.
  if (!(dos & kArchive) && !S_ISDIR(st.st_mode) && !StampMatches(entry, st)) dos |= kArchive;
  return attributes | dos;
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Symlink;
  return EntryKind::Other;
}

// Calls fn; when it fails with EACCES because the file is read-only (user xattrs need
// write permission unless one is root), retries once with owner write permission
// added for the moment.
template <typename Fn>
std::error_code WithOwnerWrite(const char* path, const struct stat& st, Fn fn) {
  std::error_code ec = fn();
  if (ec != std::errc::permission_denied || S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR)) return ec;
  const mode_t mode = st.st_mode & 07777;
  if (::chmod(path, mode | S_IWUSR) != 0) return ec;
  ec = fn();
  if (::chmod(path, mode) != 0 && !ec) ec = Errno();
  return ec;
}

std::error_code SetXattr(const char* path, const char* name, std::string_view value) {
  if (::lsetxattr(path, name, value.data(), value.size(), 0) != 0) return Errno();
  return {};
}

// ---- copying ----

// Temporary names: the recognisable prefix, then 16 hex digits from a per-process
// random sequence, so that names are hard to guess in shared folders.
std::string NextTempName(const std::string& folder) {
  static std::atomic<std::uint64_t> counter{std::random_device{}() |
                                            (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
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

// Creates a fresh temporary entry in folder through create(path) -> 0 or errno;
// an existing name is never reused (create must fail with EEXIST on it).
template <typename Create>
std::error_code CreateTemp(const std::string& folder, Create create, std::string& path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    path = NextTempName(folder);
    const int error = create(path.c_str());
    if (error == 0) return {};
    if (error != EEXIST) return Errno(error);
  }
  return Errno(EEXIST);
}

// Whether target may be replaced: it is absent (exists false), or neither a folder nor
// read-only.
std::error_code CheckTargetReplaceable(const std::string& target, bool& exists) {
  struct stat st {};
  exists = false;
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? std::error_code() : Errno();
  exists = true;
  if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Errno(EACCES);
  return {};
}

// Gives the anonymous file fd (O_TMPFILE) the name path; 0 or the errno (EEXIST when
// the name is taken). /proc is the unprivileged way; AT_EMPTY_PATH needs privilege.
int LinkAnonymous(int fd, const char* path) {
  char procPath[40];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, procPath, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return errno;
  if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Deletes the source of a move once its copy is in place, provided the path still
// names the file that was copied, unchanged.
std::error_code DeleteMovedSource(const std::string& source, const struct stat& copied) {
  struct stat now {};
  if (::lstat(source.c_str(), &now) != 0) return Errno();
  if (now.st_dev != copied.st_dev || now.st_ino != copied.st_ino || !SameVersion(now, copied))
    return FileSystemError::SourceChanged;
  if (::unlink(source.c_str()) != 0) return Errno();
  return {};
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
std::error_code CopyContent(int in, int out, std::int64_t size, const PosixFileSystem::CopyFaults* faults,
                            std::int64_t& copied) {
  const std::int64_t budget =
      faults && faults->byteBudget >= 0 ? faults->byteBudget : std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kChunk = std::int64_t{1} << 30;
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
// out. A target without user xattrs takes none, which is not a failure.
std::error_code CopyUserXattrs(int in, int out) {
  char listStack[1024];
  std::string listHeap;
  std::string_view list;
  int error = ReadValue([in](char* buffer, std::size_t size) { return ::flistxattr(in, buffer, size); },
                        listStack, sizeof listStack, listHeap, list);
  if (error == ENOTSUP) return {};
  if (error != 0) return Errno(error);
  char valueStack[1024];
  std::string valueHeap;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('\0'), list.size());
    const std::string name(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
    if (name.rfind("user.", 0) != 0) continue;
    std::string_view value;
    error = ReadValue(
        [in, &name](char* buffer, std::size_t size) { return ::fgetxattr(in, name.c_str(), buffer, size); },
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

// Writes the copy of the source (open as in, as fstat saw it in before) into out:
// content, user xattrs, mode and times; fails when the source changed meanwhile.
// after receives the source's final stat.
std::error_code WriteCopy(int in, const struct stat& before, int out, const PosixFileSystem::CopyFaults* faults,
                          struct stat& after) {
  std::int64_t copied = 0;
  if (std::error_code ec = CopyContent(in, out, before.st_size, faults, copied)) return ec;
  if (faults && faults->afterContent) faults->afterContent();
  // Extended attributes before the mode: writing user xattrs needs write permission.
  if (std::error_code ec = CopyUserXattrs(in, out)) return ec;
  mode_t mode = before.st_mode & 07777;
  if (mode & (S_ISUID | S_ISGID)) {
    // The copy belongs to whoever runs the program; a set-id bit of another owner
    // must not come along (a copy made by root would become a set-uid-root program).
    struct stat made {};
    if (::fstat(out, &made) != 0) return Errno();
    if (made.st_uid != before.st_uid) mode &= ~S_ISUID;
    if (made.st_gid != before.st_gid) mode &= ~S_ISGID;
  }
  // A file system without permission bits (an SMB share through GVfs) refuses them all.
  if (::fchmod(out, mode) != 0 && errno != ENOTSUP) return Errno();
  const timespec times[2] = {before.st_atim, before.st_mtim};
  if (::futimens(out, times) != 0) return Errno();
  if (::fstat(in, &after) != 0) return Errno();
  if (!SameVersion(before, after) || copied != before.st_size) return FileSystemError::SourceChanged;
  return {};
}

// No fsync in publishing: the promise is that a killed process leaves the target old
// or new, and the final link or rename gives that, since the page cache outlives the
// process. An fsync per file would guard against a power cut only, at a disk flush
// per file (measured: 0.7 ms each, some 25 times the rest of a small file's copy).

// Gives the complete anonymous file out the name target: linked in directly when the
// target is new (a target that appeared meanwhile is left alone: it was not checked),
// else linked under a temporary name that is renamed over the target.
std::error_code PublishAnonymous(Fd& out, const std::string& target, bool targetExists) {
  if (!targetExists) {
    if (const int error = LinkAnonymous(out.Get(), target.c_str())) return Errno(error);
    // close reports delayed write errors of some file systems (NFS, quota).
    if (::close(out.Release()) != 0) {
      const std::error_code closeError = Errno();
      ::unlink(target.c_str());
      return closeError;
    }
    return {};
  }
  std::string temp;
  if (std::error_code ec = CreateTemp(
          FolderOf(target), [&out](const char* path) { return LinkAnonymous(out.Get(), path); }, temp))
    return ec;
  TempGuard guard(temp);
  if (::close(out.Release()) != 0) return Errno();
  if (::rename(temp.c_str(), target.c_str()) != 0) return Errno();
  guard.Disarm();
  return {};
}

// The copy is written to a file without a name in the target's folder and gets its
// name only when complete: a new target by linking the anonymous file (O_TMPFILE) in
// under it, an existing target by linking it under a temporary name renamed over the
// target at once. So a killed process leaves no half-written file behind, and at most
// for the instant of a replacement a complete temporary one. Where O_TMPFILE is
// missing, a named temporary file is written and renamed.
std::error_code CopyRegular(int in, const struct stat& before, const std::string& source,
                            const std::string& target, bool targetExists,
                            const PosixFileSystem::CopyFaults* faults, bool deleteSource) {
  const std::string folder = FolderOf(target);
  std::string temp;
  Fd out;
  out.Reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!out.Valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Errno();
  const bool anonymous = out.Valid();
  if (!anonymous) {
    if (std::error_code ec = CreateTemp(
            folder,
            [&out](const char* path) {
              out.Reset(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
              return out.Valid() ? 0 : errno;
            },
            temp))
      return ec;
  }
  TempGuard guard(temp);
  struct stat after {};
  if (std::error_code ec = WriteCopy(in, before, out.Get(), faults, after)) return ec;
  if (anonymous) {
    if (std::error_code ec = PublishAnonymous(out, target, targetExists)) return ec;
  } else {
    if (::close(out.Release()) != 0) return Errno();
    if (::rename(temp.c_str(), target.c_str()) != 0) return Errno();
    guard.Disarm();
  }
  return deleteSource ? DeleteMovedSource(source, after) : std::error_code();
}

// A symbolic link is copied as a link with its own modification time.
std::error_code CopyLink(const std::string& source, const struct stat& link, const std::string& target,
                         bool deleteSource) {
  std::string pointsTo(static_cast<std::size_t>(link.st_size) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlink(source.c_str(), pointsTo.data(), pointsTo.size());
    if (n < 0) return Errno();
    if (static_cast<std::size_t>(n) < pointsTo.size()) {
      pointsTo.resize(static_cast<std::size_t>(n));
      break;
    }
    pointsTo.resize(pointsTo.size() * 2);  // the link was replaced by a longer one
  }
  std::string temp;
  std::error_code ec = CreateTemp(
      FolderOf(target),
      [&pointsTo](const char* path) { return ::symlink(pointsTo.c_str(), path) == 0 ? 0 : errno; }, temp);
  if (ec) return ec;
  TempGuard guard(temp);
  const timespec times[2] = {link.st_atim, link.st_mtim};
  if (::utimensat(AT_FDCWD, temp.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  if (::rename(temp.c_str(), target.c_str()) != 0) return Errno();
  guard.Disarm();
  return deleteSource ? DeleteMovedSource(source, link) : std::error_code();
}

std::error_code Transfer(const std::string& source, const std::string& target,
                         const PosixFileSystem::CopyFaults* faults, bool deleteSource) {
  bool targetExists = false;
  if (std::error_code ec = CheckTargetReplaceable(target, targetExists)) return ec;
  // Opened at once rather than after an lstat: O_NOFOLLOW turns a link into ELOOP, and
  // O_NONBLOCK keeps a FIFO that took the file's place from hanging the open.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!in.Valid()) {
    if (errno != ELOOP) return Errno();
    struct stat link {};
    if (::lstat(source.c_str(), &link) != 0) return Errno();
    if (!S_ISLNK(link.st_mode)) return Errno(ELOOP);
    return CopyLink(source, link, target, deleteSource);
  }
  struct stat st {};
  if (::fstat(in.Get(), &st) != 0) return Errno();
  if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
  // FIFOs, sockets and devices: reading them would block or make no sense.
  if (!S_ISREG(st.st_mode)) return Errno(EOPNOTSUPP);
  return CopyRegular(in.Get(), st, source, target, targetExists, faults, deleteSource);
}

// A copy written ahead into an anonymous file, with the source as it was then.
class PosixPreparedCopy final : public PreparedCopy {
 public:
  Fd out;
  struct stat source {};
};

// Whether the file at path is still the one seen in then: the same inode, and no
// change of content, size, mode or xattrs (each moves the ctime) since.
bool Unchanged(const std::string& path, const struct stat& then) {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == then.st_dev && now.st_ino == then.st_ino &&
         SameVersion(now, then) && now.st_ctim.tv_sec == then.st_ctim.tv_sec &&
         now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
}

// An anonymous file in the target's folder or, while that does not exist yet, in its
// nearest existing ancestor, which normally lies on the same file system.
// Returns the descriptor, or -1.
int OpenAnonymousNear(const std::string& target) {
  std::string folder = FolderOf(target);
  for (;;) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR) || folder.size() <= 1) return fd;
    folder.pop_back();
    folder.resize(folder.rfind('/') + 1);
  }
}

}  // namespace

std::error_code PosixFileSystem::ForEachEntry(const std::string& folder,
                                              const std::function<void(const DirEntry&)>& visit) {
  return ForEachEntryWith(folder, DosBits::Read, visit);
}

std::error_code PosixFileSystem::ForEachEntryWith(const std::string& folder, DosBits dosBits,
                                                  const std::function<void(const DirEntry&)>& visit) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid()) return Errno();
  DIR* dir = ::fdopendir(fd.Get());
  if (!dir) return Errno();
  fd.Release();
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
  const int dirFd = ::dirfd(dir);
  std::string prefix = folder;  // for xattr reads by full path
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');

  // Entries are taken in batches: names first, then their fstatat and xattr reads on
  // a few threads at once (each is a wait on the kernel's caches or the disk), then
  // the visits, in the order readdir gave.
  struct Slot {
    std::size_t nameOffset;
    std::size_t nameLength;
    int error;  // of fstatat
    DirEntry entry;
  };
  constexpr std::size_t kBatch = 1024;
  std::string names;
  std::vector<Slot> slots;
  std::error_code firstError;
  for (bool more = true; more;) {
    names.clear();
    slots.clear();
    while (slots.size() < kBatch) {
      errno = 0;
      const dirent* d = ::readdir(dir);
      if (!d) {
        if (errno != 0) firstError = Errno();
        more = false;
        break;
      }
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      const std::size_t length = std::strlen(name);
      slots.push_back(Slot{names.size(), length, 0, DirEntry{}});
      names.append(name, length + 1);  // with its NUL, for the calls below
    }
    ParallelFor(slots.size(), 16, [&](std::size_t begin, std::size_t end) {
      XattrProbe probe;
      if (dosBits == DosBits::Skip) probe.SkipAll();
      std::string scratch;
      for (std::size_t i = begin; i < end; ++i) {
        Slot& slot = slots[i];
        const char* name = names.data() + slot.nameOffset;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          slot.error = errno;
          continue;
        }
        slot.entry.kind = KindOf(st.st_mode);
        slot.entry.size = st.st_size;
        slot.entry.mtime = st.st_mtim;
        slot.entry.attributes = AttributesOf(EntryPath(dirFd, name, &prefix, &scratch),
                                             std::string_view(name, slot.nameLength), st, probe);
      }
    });
    for (Slot& slot : slots) {
      if (slot.error != 0) {
        // Gone since it was listed: that is no failure of the folder.
        if (slot.error != ENOENT && !firstError) firstError = Errno(slot.error);
        continue;
      }
      slot.entry.name = std::string_view(names.data() + slot.nameOffset, slot.nameLength);
      visit(slot.entry);
    }
  }
  return firstError;
}

std::error_code PosixFileSystem::ReadAttributes(const std::string& path, std::uint32_t& attributes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Errno();
  XattrProbe probe;
  attributes = AttributesOf(EntryPath::Full(path.c_str()), NameOf(path), st, probe);
  return {};
}

std::error_code PosixFileSystem::WriteAttributes(const std::string& path, std::uint32_t attributes) {
  const char* p = path.c_str();
  struct stat st {};
  if (::lstat(p, &st) != 0) return Errno();
  const bool isLink = S_ISLNK(st.st_mode);
  const bool isDir = S_ISDIR(st.st_mode);
  const bool wantReadOnly = (attributes & kReadOnly) != 0;
  // Linux keeps no permission bits of a link's own.
  if (isLink && wantReadOnly) return Errno(EOPNOTSUPP);

  const std::uint32_t wantDos = attributes & kDosBits;
  const StoredDos stored = ReadStoredDos(EntryPath::Full(p));
  std::uint32_t newValue = wantDos | (wantReadOnly ? std::uint32_t{kReadOnly} : 0u);
  bool writeDos;
  if (stored.error == 0) {
    // Keep the bits this program does not manage (Samba's "normal", "temporary", ...).
    newValue |= stored.value & ~(kDosBits | kReadOnly);
    writeDos = newValue != stored.value;
  } else {
    // Nothing stored reads as the default; a dot name is hidden without the bit.
    const std::uint32_t needed = wantDos & ~(IsDotName(NameOf(path)) ? kHidden : 0u);
    writeDos = needed != DefaultDos(st);
  }
  const bool writeStamp = !isDir && !(wantDos & kArchive);
  const bool removeStamp = !isDir && (wantDos & kArchive) && stored.error == 0;
  if ((writeDos || writeStamp) && stored.error == ENOTSUP) return Errno(ENOTSUP);

  if (!wantReadOnly && !isLink && !(st.st_mode & S_IWUSR)) {
    if (::chmod(p, (st.st_mode & 07777) | S_IWUSR) != 0) return Errno();
    st.st_mode |= S_IWUSR;
  }
  std::error_code ec = WithOwnerWrite(p, st, [&]() -> std::error_code {
    // The stamp goes first: a DOSATTRIB with archive cleared must never lack it.
    if (writeStamp)
      if (auto e = SetXattr(p, kArchiveStampXattr, FormatStamp(st))) return e;
    if (writeDos) {
      char text[16];
      const int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(newValue));
      if (auto e = SetXattr(p, kDosAttribXattr, std::string_view(text, static_cast<std::size_t>(n)))) return e;
    }
    if (removeStamp && ::lremovexattr(p, kArchiveStampXattr) != 0 && errno != ENODATA) return Errno();
    return {};
  });
  if (ec) return ec;
  if (wantReadOnly && (st.st_mode & 0222)) {
    if (::chmod(p, st.st_mode & 07777 & ~static_cast<mode_t>(0222)) != 0) return Errno();
  }
  return {};
}

std::error_code PosixFileSystem::CopyFile(const std::string& source, const std::string& target) {
  return Transfer(source, target, nullptr, false);
}

std::error_code PosixFileSystem::CopyFileWithFaults(const std::string& source, const std::string& target,
                                                    const CopyFaults& faults) {
  return Transfer(source, target, &faults, false);
}

std::error_code PosixFileSystem::MoveFile(const std::string& source, const std::string& target) {
  // rename would replace a read-only target without asking (it needs only the folder's permission).
  bool targetExists = false;
  if (std::error_code ec = CheckTargetReplaceable(target, targetExists)) return ec;
  if (::rename(source.c_str(), target.c_str()) == 0) return {};
  if (errno != EXDEV) return Errno();
  return Transfer(source, target, nullptr, true);
}

std::error_code PosixFileSystem::MoveByCopy(const std::string& source, const std::string& target,
                                            const CopyFaults* faults) {
  return Transfer(source, target, faults, true);
}

PrepareResult PosixFileSystem::PrepareCopy(const std::string& source, const std::string& target) {
  // Links and anything but a regular file are left to the commit, which copies them.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!in.Valid()) return {errno == ELOOP ? std::error_code() : Errno(), nullptr};
  auto prepared = std::make_unique<PosixPreparedCopy>();
  struct stat before {};
  if (::fstat(in.Get(), &before) != 0) return {Errno(), nullptr};
  if (!S_ISREG(before.st_mode)) return {};
  prepared->out.Reset(OpenAnonymousNear(target));
  if (!prepared->out.Valid()) return {};  // no O_TMPFILE here: the commit copies
  if (std::error_code ec = WriteCopy(in.Get(), before, prepared->out.Get(), nullptr, prepared->source))
    return {ec, nullptr};
  return {{}, std::move(prepared)};
}

std::error_code PosixFileSystem::CommitCopy(std::unique_ptr<PreparedCopy> prepared, const std::string& source,
                                            const std::string& target) {
  auto* copy = dynamic_cast<PosixPreparedCopy*>(prepared.get());
  // Whatever changed since the preparation, the commit does what CopyFile does now.
  if (!copy || !Unchanged(source, copy->source)) return CopyFile(source, target);
  bool targetExists = false;
  if (std::error_code ec = CheckTargetReplaceable(target, targetExists)) return ec;
  std::error_code ec = PublishAnonymous(copy->out, target, targetExists);
  // The anonymous file lies on another file system than the target's folder (a mount
  // point on the way), or the folder is gone.
  if (ec == std::errc::cross_device_link) return CopyFile(source, target);
  return ec;
}

std::error_code PosixFileSystem::DeleteFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Errno();
  if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Errno(EACCES);
  if (::unlink(path.c_str()) != 0) return Errno();
  return {};
}

std::error_code PosixFileSystem::RemoveFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return Errno();
  return {};
}

std::error_code PosixFileSystem::CreateFolders(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return Errno(ENOENT);
  if (FolderExists(folder)) return {};
  // Each missing component in turn; existing ones answer EEXIST.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const bool last = slash == std::string::npos;
    if (!last) folder[slash] = '\0';
    const bool made = ::mkdir(folder.c_str(), 0777) == 0;
    const int error = errno;
    if (!last) folder[slash] = '/';
    if (!made && error != EEXIST) return Errno(error);
    if (last) break;
  }
  return FolderExists(folder) ? std::error_code() : Errno(ENOTDIR);
}

bool PosixFileSystem::FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::FileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

FileSystem& RealFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace zw::platform
