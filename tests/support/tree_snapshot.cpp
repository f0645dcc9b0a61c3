#include "support/tree_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zw::test {

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// FNV-1a over the file's bytes: enough to tell any two versions a test writes apart.
std::string ContentDigest(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return "unreadable";
  std::uint64_t hash = 1469598103934665603ull;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  }
  ::close(fd);
  return std::to_string(hash);
}

std::string Describe(int dirFd, const char* name, const struct stat& st) {
  std::string d = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                  std::to_string(st.st_mtim.tv_nsec);
  if (S_ISREG(st.st_mode)) {
    d += " size " + std::to_string(st.st_size) + " content " + ContentDigest(dirFd, name);
  } else if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlinkat(dirFd, name, target.data(), target.size());
    target.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    d += " -> " + target;
  }
  return d;
}

}  // namespace

TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot snapshot;
  std::vector<std::pair<int, std::string>> stack;  // open folder, its relative path
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return snapshot;
  stack.emplace_back(rootFd, "");
  while (!stack.empty()) {
    auto [fd, relative] = std::move(stack.back());
    stack.pop_back();
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      continue;
    }
    while (const dirent* e = ::readdir(dir)) {
      if (IsDotOrDotDot(e->d_name)) continue;
      struct stat st {};
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      std::string path = relative + e->d_name;
      if (S_ISDIR(st.st_mode)) {
        path += '/';
        const int child = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) stack.emplace_back(child, path);
      }
      snapshot[path] = Describe(fd, e->d_name, st);
    }
    ::closedir(dir);
  }
  return snapshot;
}

bool RemoveTreeDeep(const std::string& folder) {
  // One descriptor at a time: down into the first subfolder found, back up through
  // "..", so that neither the depth nor the length of the paths matters.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ::unlink(folder.c_str()) == 0;
  std::vector<std::string> names;  // the way down from folder
  for (;;) {
    ::fchmod(fd, 0700);  // a folder without write permission would keep its entries
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir) break;
    std::string down;
    while (const dirent* e = ::readdir(dir)) {
      if (IsDotOrDotDot(e->d_name)) continue;
      struct stat st {};
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        down = e->d_name;
        break;
      }
      ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
    if (!down.empty()) {
      const int child = ::openat(fd, down.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) break;
      ::close(fd);
      fd = child;
      names.push_back(std::move(down));
      continue;
    }
    if (names.empty()) break;
    const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    if (parent < 0) return false;
    fd = parent;
    if (::unlinkat(fd, names.back().c_str(), AT_REMOVEDIR) != 0) break;
    names.pop_back();
  }
  ::close(fd);
  return ::rmdir(folder.c_str()) == 0;
}

}  // namespace zw::test
