// Where a folder stands, by identity: the device and inode of the folder and of every
// folder that holds it, and of every folder mounted beneath it. Read through handles
// (the run's anchors where they apply), never by resolving a path a second time.
//
// Going up by ".." from the root of a bind mount leads to the folder the mount was
// made on, not to the folder that holds the mounted one on its own file system; that
// folder is reached through another mount of the same file system (from
// /proc/self/mountinfo), so that a bind mount of a folder inside the other tree is
// seen as inside it.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "common/platform/file_system.h"
#include "common/platform/mount_info.h"
#include "common/platform/posix_internal.h"

namespace zw::platform {

namespace {

using posix::Fd;

// Whether path is folder or lies beneath it ("/" holds everything).
bool Beneath(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

FolderId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The path of an open folder as the process sees it.
std::string PathOf(int fd) {
  char buffer[PATH_MAX + 1];
  const ssize_t n = ::readlink(posix::ProcFdPath(fd).c_str(), buffer, PATH_MAX);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

class PlaceReader {
 public:
  // Adds fd's folder and every folder above it, on both ways up, to holders.
  void AddHolders(int fd, std::vector<FolderId>& holders) {
    // Handles still to visit; each is closed by the Fd that takes it.
    std::vector<int> pending{::fcntl(fd, F_DUPFD_CLOEXEC, 0)};
    // A bound on the folders visited, against a loop through odd mounts.
    for (int steps = 0; !pending.empty(); ++steps) {
      const Fd current(pending.back());
      pending.pop_back();
      struct stat st {};
      if (steps > 4096 || !current.Valid() || ::fstat(current.Get(), &st) != 0) continue;
      const FolderId id = IdOf(st);
      if (std::find(holders.begin(), holders.end(), id) != holders.end()) continue;
      holders.push_back(id);
      // The root of a mount (of the same file system or another) may be held by a
      // folder of its own file system too.
      if (const int above = OnItsFileSystemAbove(current.Get(), st); above >= 0)
        pending.push_back(above);
      Fd parent(::openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat up {};
      if (!parent.Valid() || ::fstat(parent.Get(), &up) != 0) continue;
      if (IdOf(up) != id) pending.push_back(parent.Release());  // else the root of all
    }
  }

  // Adds to reach every folder mounted beneath the folder of fd.
  void AddMountedBeneath(int fd, std::vector<FolderId>& reach) {
    const std::string path = PathOf(fd);
    if (path.empty() || path.front() != '/') return;
    for (const MountInfo& m : Mounts()) {
      if (m.point == path || !Beneath(m.point, path)) continue;
      const Fd mounted(::open(m.point.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat st {};
      if (mounted.Valid() && ::fstat(mounted.Get(), &st) == 0) reach.push_back(IdOf(st));
    }
  }

 private:
  const std::vector<MountInfo>& Mounts() {
    if (!mountsRead_) mounts_ = ReadMountInfo();
    mountsRead_ = true;
    return mounts_;
  }

  // The folder that holds the mounted folder at fd on its own file system, opened
  // through another mount of that file system that shows it; -1 when none does.
  int OnItsFileSystemAbove(int fd, const struct stat& st) {
    const std::string path = PathOf(fd);
    const MountInfo* own = nullptr;
    for (const MountInfo& m : Mounts())
      if (m.point == path && makedev(m.major, m.minor) == st.st_dev) own = &m;
    if (!own || own->root == "/") return -1;
    const std::size_t slash = own->root.rfind('/');
    const std::string above = slash == 0 ? "/" : own->root.substr(0, slash);
    for (const MountInfo& m : Mounts()) {
      if (&m == own || makedev(m.major, m.minor) != st.st_dev || !Beneath(above, m.root)) continue;
      const std::string rest = above.substr(m.root == "/" ? 0 : m.root.size());
      const std::string where = (m.point == "/" ? "" : m.point) + rest;
      const int opened = ::open(where.empty() ? "/" : where.c_str(),
                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (opened >= 0) return opened;
    }
    return -1;
  }

  std::vector<MountInfo> mounts_;
  bool mountsRead_ = false;
};

}  // namespace

std::error_code FileSystem::PlaceOf(const std::string& folder, FolderPlace& place) {
  place = {};
  // A folder that does not exist yet stands where its nearest existing folder does.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  bool exists = true;
  Fd fd;
  for (;;) {
    fd.Reset(posix::OpenPlace(path, O_PATH | O_DIRECTORY));
    if (fd.Valid()) break;
    const std::size_t slash = path.rfind('/');
    if (errno != ENOENT || slash == std::string::npos || path == "/") return posix::Errno();
    path.resize(slash == 0 ? 1 : slash);
    exists = false;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return posix::Errno();
  PlaceReader reader;
  reader.AddHolders(fd.Get(), place.holders);
  if (exists) {
    place.reach.push_back(IdOf(st));
    reader.AddMountedBeneath(fd.Get(), place.reach);
  }
  return {};
}

}  // namespace zw::platform
