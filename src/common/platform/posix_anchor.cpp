// A run's roots: its chosen folders are opened once, and every path under them that a
// call through the run's RootedFileSystem names is then resolved beneath those
// handles, never through a link (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS,
// or a component-by-component openat walk with O_NOFOLLOW where the kernel lacks
// openat2). A folder of the trees swapped for a link while the run goes on makes that
// one operation fail.
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"
#include "common/platform/rooted_file_system.h"
#include "common/platform/testing/posix_call_refusals.h"

namespace zw::platform {

namespace posix {

namespace {

struct Anchor {
  std::string prefix;  // the folder as the run names it, ending in "/"
  Fd fd;               // O_PATH handle of the folder
};

std::atomic<bool> openat2Refused{false};

// openat2's path is itself limited to PATH_MAX, so longer paths are walked in chunks
// of whole components.
constexpr std::size_t kChunk = PATH_MAX - 256;

int Openat2(int dir, const std::string& path, int flags, mode_t mode = 0) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = mode;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how));
}

// The walk for kernels without openat2: every component by itself, none followed.
int WalkBeneath(int dir, std::string_view relative, int flags, mode_t mode) {
  Fd current;
  int at = dir;
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string name(relative.substr(0, slash));
    relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
    if (name.empty() || name == ".") {
      if (!relative.empty()) continue;
      return ::openat(at, ".", flags | O_CLOEXEC, mode);
    }
    if (name == "..") {
      errno = EXDEV;  // as openat2 answers an escape
      return -1;
    }
    const bool last = relative.find_first_not_of('/') == std::string_view::npos;
    const int fd = ::openat(at, name.c_str(),
                            (last ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (last) return fd;
    current.Reset(fd);
    at = fd;
  }
  return ::openat(at, ".", flags | O_CLOEXEC, mode);
}

// Opens relative (no leading "/") beneath dir with flags.
int OpenBeneath(int dir, std::string_view relative, int flags, mode_t mode) {
  if (openat2Refused.load(std::memory_order_relaxed))
    return WalkBeneath(dir, relative, flags, mode);
  const std::string_view whole = relative;
  // No openat2 (before Linux 5.6), or a filter that refuses it: the walk from now on.
  const auto refused = [&](int at) {
    if (at != dir || (errno != ENOSYS && errno != EPERM)) return false;
    openat2Refused.store(true, std::memory_order_relaxed);
    return true;
  };
  Fd current;
  int at = dir;
  while (relative.size() > kChunk) {
    std::size_t cut = relative.rfind('/', kChunk);
    if (cut == std::string_view::npos || cut == 0) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = Openat2(at, std::string(relative.substr(0, cut)), O_PATH | O_DIRECTORY);
    if (fd < 0) return refused(at) ? WalkBeneath(dir, whole, flags, mode) : -1;
    current.Reset(fd);
    at = fd;
    relative.remove_prefix(cut + 1);
  }
  const int fd =
      Openat2(at, relative.empty() ? std::string(".") : std::string(relative), flags, mode);
  if (fd < 0 && refused(at)) return WalkBeneath(dir, whole, flags, mode);
  return fd;
}

std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

class PosixRunRoots final : public RunRoots {
 public:
  // The anchor with the longest prefix of path. Made before the roots are handed out
  // and unchanged after, the anchors are read without a lock.
  bool Holds(std::string_view path, int& root, std::string_view& relative) const override {
    const Anchor* best = nullptr;
    for (const auto& anchor : own_) {
      const std::string_view prefix = anchor->prefix;
      const bool under = path.starts_with(prefix) ||
                         (path.size() + 1 == prefix.size() && prefix.starts_with(path));
      if (under && (!best || prefix.size() > best->prefix.size())) best = anchor.get();
    }
    if (!best) return false;
    root = best->fd.Get();
    relative =
        path.size() >= best->prefix.size() ? path.substr(best->prefix.size()) : std::string_view();
    return true;
  }

  // Opens folder, or its nearest existing ancestor, and anchors it.
  std::error_code Add(const std::string& folder, int& fd) {
    if (folder.find('\0') != std::string::npos) return Errno(EINVAL);
    auto anchor = std::make_unique<Anchor>();
    std::string path(WithoutTrailingSlashes(folder));
    for (;;) {
      anchor->fd.Reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (anchor->fd.Valid()) break;
      const std::size_t slash = path.rfind('/');
      if ((errno != ENOENT && errno != ENOTDIR) || slash == std::string::npos || path == "/")
        return Errno();
      path.resize(slash == 0 ? 1 : slash);
    }
    anchor->prefix = path;
    if (anchor->prefix.back() != '/') anchor->prefix.push_back('/');
    fd = anchor->fd.Get();
    own_.push_back(std::move(anchor));
    return {};
  }

  // Locks the folder of fd (flock needs a handle opened for reading). A file system
  // that keeps no locks (some FUSE mounts) runs unlocked rather than not at all.
  std::error_code Lock(int fd) {
    Fd lock(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.Valid()) return Errno();
    while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK)
        return std::make_error_code(std::errc::resource_unavailable_try_again);
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) break;
      return Errno();
    }
    // The lock held before (an ancestor's) is released only now.
    lock_.Reset(lock.Release());
    return {};
  }

  // Anchors and locks the destination folder, or, while it does not exist, its nearest
  // existing ancestor. A run that finds the folder missing and one that creates it
  // (HoldDestination) both hold that ancestor's lock in between, so once the ancestor
  // is locked, a destination that exists now was made by a run that holds its lock,
  // or by someone else: either way its own lock decides.
  std::error_code AddDestination(const std::string& folder) {
    for (int attempt = 0;; ++attempt) {
      int fd = -1;
      if (std::error_code ec = Add(folder, fd)) return ec;
      if (std::error_code ec = Lock(fd)) return ec;
      const Anchor& anchor = *own_.back();
      const std::string named(WithoutTrailingSlashes(folder));
      if (anchor.prefix.size() >= named.size() || attempt == 8) {
        destAnchor_ = fd;
        missing_ = named.substr(std::min(named.size(), anchor.prefix.size()));
        return {};
      }
      const Fd now(::open(named.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!now.Valid()) {
        destAnchor_ = fd;
        missing_ = named.substr(anchor.prefix.size());
        return {};
      }
      // Made since it was found missing: anchored afresh, on the folder itself.
      DropDestination();
    }
  }

  std::error_code HoldDestination() override {
    if (missing_.empty()) return {};
    // Made beneath the locked ancestor, component by component, no link followed.
    Fd current(::fcntl(destAnchor_, F_DUPFD_CLOEXEC, 0));
    std::string_view rest = missing_;
    while (!rest.empty() && current.Valid()) {
      const std::size_t slash = rest.find('/');
      const std::string name(rest.substr(0, slash));
      rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
      if (name.empty()) continue;
      if (::mkdirat(current.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) return Errno();
      current.Reset(
          ::openat(current.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!current.Valid()) return Errno();
    if (std::error_code ec = Lock(current.Get())) return ec;
    missing_.clear();
    return {};
  }

 private:
  // Drops the last anchor, which is the destination's.
  void DropDestination() {
    own_.pop_back();
    lock_.Reset();
  }

  std::vector<std::unique_ptr<Anchor>> own_;
  Fd lock_;              // closing it releases the lock
  int destAnchor_ = -1;  // the destination's anchor (owned by own_)
  std::string missing_;  // the destination's part below it that does not exist yet
};

}  // namespace

const std::string& Place::ProcPath() {
  ProcEntryPath(dir_, name_.c_str(), procPath_);
  return procPath_;
}

void ProcEntryPath(int dir, const char* name, std::string& out) {
  if (dir == AT_FDCWD) {
    out = name;
    return;
  }
  out = ProcFdPath(dir);
  out += '/';
  out += name;
}

std::string ProcFdPath(int fd) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return path;
}

bool SplitEntryPath(std::string_view path, std::string_view& folder, std::string_view& name) {
  if (path.find('\0') != std::string_view::npos) return false;
  path = WithoutTrailingSlashes(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path == "/") {
    folder = {};
    name = path;
    return true;
  }
  name = path.substr(slash + 1);
  folder = slash == 0 ? std::string_view("/") : path.substr(0, slash);
  return name != "." && name != "..";
}

std::error_code Locate(std::string_view path, Place& place) {
  place.owned_.Reset();
  place.dir_ = AT_FDCWD;
  std::string_view folder;
  std::string_view name;
  if (!SplitEntryPath(path, folder, name)) return Errno(EINVAL);
  place.name_.assign(name);
  if (folder.empty()) return {};
  place.owned_.Reset(OpenPlace(folder, O_PATH | O_DIRECTORY));
  if (!place.owned_.Valid()) return Errno();
  place.dir_ = place.owned_.Get();
  return {};
}

int OpenPlace(std::string_view path, int flags, mode_t mode) {
  if (path.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return -1;
  }
  path = WithoutTrailingSlashes(path);
  const RunRoots* roots = RootsOfCall();
  int root = -1;
  std::string_view relative;
  if (!roots || !roots->Holds(path, root, relative))
    return ::open(std::string(path).c_str(), flags | O_CLOEXEC, mode);
  return OpenBeneath(root, relative, flags, mode);
}

void RefuseOpenat2(bool refused) { openat2Refused.store(refused, std::memory_order_relaxed); }

}  // namespace posix

AnchorResult PosixFileSystem::AnchorRoots(const std::string& sourceFolder,
                                          const std::string& destFolder) {
  auto result = std::make_unique<posix::PosixRunRoots>();
  int sourceFd = -1;
  if (std::error_code ec = result->Add(sourceFolder, sourceFd)) return {ec, true, nullptr};
  if (std::error_code ec = result->AddDestination(destFolder)) return {ec, false, nullptr};
  return {{}, false, std::move(result)};
}

}  // namespace zw::platform
