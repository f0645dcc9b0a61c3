#pragma once
// Pieces shared by the POSIX file system's files: descriptors, errno results, value
// reads, and the DOS attributes of an entry as enumeration reads them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Names an entry for the xattr reads: relative to its open folder where the kernel has
// getxattrat (one name lookup, as for fstatat), else by the full path, which makes the
// kernel walk every component again.
class EntryPath {
 public:
  static EntryPath Full(const char* path) { return EntryPath(AT_FDCWD, path, nullptr, nullptr); }
  // folder ends in "/"; scratch holds the full path when one is needed.
  EntryPath(int dirFd, const char* name, const std::string* folder, std::string* scratch)
      : dirFd_(dirFd), name_(name), folder_(folder), scratch_(scratch) {}

  ssize_t GetXattr(const char* attribute, char* buffer, std::size_t size) const;

 private:
  const char* Path() const;

  int dirFd_;
  const char* name_;
  const std::string* folder_;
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

// Attributes of an entry (not followed when a link) named name, given its lstat.
// Common case: one xattr read, none when DOSATTRIB is absent.

// Attributes of an entry (not followed when a link) named name, given its lstat.
std::uint32_t AttributesOf(const EntryPath& entry, std::string_view name, const struct stat& st,
                           XattrProbe& probe);

}  // namespace zw::platform::posix
