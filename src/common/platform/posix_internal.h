#pragma once
// Pieces shared by the POSIX file system's files: descriptors, errno results, value
// reads, and the DOS attributes of an entry as enumeration reads them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/platform/file_system.h"

namespace zw::platform::posix {

inline std::error_code Errno(int error) { return {error, std::generic_category()}; }
inline std::error_code Errno() { return Errno(errno); }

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

// ---- places: where an operation acts ----

// The handle of the folder that holds an entry, and the entry's name in it: every
// operation on an entry acts through the two (fstatat, unlinkat, renameat, ...). Under
// one of the roots of the call (RootsOfCall) the folder is opened beneath the root's
// handle without following any link, so a folder swapped for a link makes the
// operation fail instead of acting outside the tree; elsewhere it is opened by its path. "/" and a
// path without "/" are named whole, with dir AT_FDCWD.
class Place {
 public:
  int Dir() const { return dir_; }
  const char* Name() const { return name_.c_str(); }
  // A path naming the entry for calls that take no folder handle (the l*xattr calls):
  // the folder's handle through /proc, then the name.
  const std::string& ProcPath();

 private:
  friend std::error_code Locate(std::string_view path, Place& place);
  Fd owned_;
  int dir_ = AT_FDCWD;
  std::string name_;
  std::string procPath_;
};

// Splits path (trailing slashes ignored) into the folder that holds the entry and the
// entry's name; false for a path holding NUL and for a name "." or "..". folder is
// empty for "/" and for a path without "/", which then is the name.
bool SplitEntryPath(std::string_view path, std::string_view& folder, std::string_view& name);
// Fills place for path (trailing slashes ignored). Fails for a path holding NUL, for a
// name "." or "..", and when the folder beneath its root cannot be opened.
std::error_code Locate(std::string_view path, Place& place);
// Opens path itself with open flags (O_CLOEXEC added), beneath its root when one of
// the roots of the call holds it; a link as the last component is opened as itself with O_PATH |
// O_NOFOLLOW and fails (ELOOP) otherwise. Returns the descriptor or -1 with errno set.
int OpenPlace(std::string_view path, int flags, mode_t mode = 0);
// "/proc/self/fd/N" for fd, the way to name an open file for calls that take a path.
std::string ProcFdPath(int fd);
// Writes into out a path naming the entry name of the open folder dir for calls that
// take no folder handle: the folder through /proc, then the name (the name alone for
// AT_FDCWD). The l* calls follow the handle to the folder, not the name when a link.
void ProcEntryPath(int dir, const char* name, std::string& out);

// Names an entry for the xattr reads: relative to its open folder where the kernel has
// getxattrat (one name lookup, as for fstatat), else through /proc by the folder's
// handle and the name, so that no full path is walked again.
class EntryPath {
 public:
  // scratch holds the path of the fallback.
  EntryPath(int dirFd, const char* name, std::string* scratch)
      : dirFd_(dirFd), name_(name), scratch_(scratch) {}

  ssize_t GetXattr(const char* attribute, char* buffer, std::size_t size) const;

 private:
  const char* Path() const;

  int dirFd_;
  const char* name_;
  std::string* scratch_;
};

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

// ---- archive stamps (see file_identity.h) ----

// What the archive stamps of one folder's entries share: the identity of its file
// system and the digest state after the folder's path relative to that file system's
// root.
struct FolderStampBase {
  std::string fileSystem;
  std::uint64_t folderHash = 0;
};
// Fills base for the open folder dir (any handle, O_PATH too; AT_FDCWD for the
// working folder); false when the kernel tells nothing of it.
bool StampBaseOf(int dir, FolderStampBase& base);
// The digest of the path of the entry name in the folder of base.
std::uint64_t EntryPathHash(const FolderStampBase& base, std::string_view name);
std::int64_t MtimeNs(const struct stat& st);

// Longest identity kept in a stamp, and room for a stamp's text.
inline constexpr std::size_t kMaxIdentity = 64;
using StampBuffer = std::array<char, 160>;
// The text form of ArchiveStamp, written into buffer.
std::string_view FormatStampText(std::string_view fileSystem, std::uint64_t pathHash,
                                 std::uint64_t inode, std::int64_t mtimeNs, std::int64_t size,
                                 StampBuffer& buffer);
// ArchiveStamp's digest of the text form text, written into buffer.
using DigestBuffer = std::array<char, 18>;
std::string_view StampDigest(std::string_view text, DigestBuffer& buffer);

// The stamp base of one open folder, worked out on first use from any thread: a
// folder whose entries all read archive set needs none.
class FolderStamps {
 public:
  explicit FolderStamps(int dir) : dir_(dir) {}
  // Null when it cannot be had.
  const FolderStampBase* Base();

 private:
  int dir_;
  std::once_flag once_;
  FolderStampBase base_;
  bool valid_ = false;
};

// Whether a system call that older kernels or a seccomp filter refuse can be made:
// found out once by a probe that touches nothing, or told by a refusal met on the way.
class CallState {
 public:
  enum State : std::uint8_t { kUnknown, kUsable, kRefused };
  constexpr explicit CallState(State state) : state_(state) {}
  // probe() tells whether the call works; asked on first use.
  template <typename Probe>
  bool Usable(Probe probe) {
    State now = state_.load(std::memory_order_relaxed);
    if (now == kUnknown) {
      now = probe() ? kUsable : kRefused;
      state_.store(now, std::memory_order_relaxed);
    }
    return now == kUsable;
  }
  // Refused from now on, or (false) found out again on next use.
  void Refuse(bool refused) {
    state_.store(refused ? kRefused : kUnknown, std::memory_order_relaxed);
  }

 private:
  std::atomic<State> state_;
};

// WriteAttributes of path; with copied (the source's fstat when a copy read it), the
// archive bit of a file cleared for that version: its stamp is taken from copied, and
// a file that is no longer that version keeps the bit set.
std::error_code WriteAttributesOf(const std::string& path, std::uint32_t attributes,
                                  const struct stat* copied);

// Attributes of an entry (not followed when a link) named name, given its lstat.
// Common case: one xattr read, none when DOSATTRIB is absent.
// folder is the stamp base of the entry's folder, for an archive bit found cleared.
std::uint32_t AttributesOf(const EntryPath& entry, std::string_view name, const struct stat& st,
                           XattrProbe& probe, FolderStamps& folder);

}  // namespace zw::platform::posix
