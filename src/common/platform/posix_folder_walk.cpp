// Folder attributes carried over a whole tree by walking from one folder to the next
// with open handles: each step opens or leaves one folder, so a chain of any depth,
// beyond the path limit too, costs one step per level instead of a walk from the root
// for every folder.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"
#include "common/platform/posix_metadata.h"

namespace zw::platform {

namespace {

using posix::Errno;
using posix::Fd;

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};

bool IdentityOf(int fd, Identity& identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  identity = {st.st_dev, st.st_ino};
  return true;
}

// A position in the tree below a root, held by one handle (O_PATH): the folders on
// the way down are known by name and identity. Going up opens ".." and takes it only
// when it is the very folder the walk came down through; otherwise the walk begins
// again at the root, so that it never leaves the tree. Going down opens one name,
// never following a link.
class FolderCursor {
 public:
  // The root's handle, opened beneath its anchor; an error when it cannot be opened.
  std::error_code Open(const std::string& root) {
    root_.Reset(posix::OpenPlace(root, O_PATH | O_DIRECTORY));
    return root_.Valid() ? std::error_code() : Errno();
  }

  // Moves to the folder relative (below the root, ending in "/") and returns its
  // handle opened for reading, or -1 with error.
  int MoveTo(std::string_view relative, Fd& opened, std::error_code& error) {
    std::vector<std::string_view> names;
    for (std::size_t start = 0; start < relative.size();) {
      const std::size_t slash = relative.find('/', start);
      const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
      if (end > start) names.push_back(relative.substr(start, end - start));
      start = end + 1;
    }
    std::size_t common = 0;
    while (common < names.size() && common < levels_.size() &&
           levels_[common].name == names[common])
      ++common;
    while (levels_.size() > common) Up();
    for (std::size_t i = levels_.size(); i < names.size(); ++i) {
      if (!Down(std::string(names[i]))) {
        error = Errno();
        return -1;
      }
    }
    opened.Reset(::openat(Current(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.Valid()) error = Errno();
    return opened.Get();
  }

 private:
  struct Level {
    std::string name;
    Identity identity;
  };

  int Current() const { return levels_.empty() ? root_.Get() : current_.Get(); }

  void Up() {
    levels_.pop_back();
    if (levels_.empty()) {
      current_.Reset();
      return;
    }
    Fd parent(::openat(current_.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    Identity found;
    if (parent.Valid() && IdentityOf(parent.Get(), found) && found == levels_.back().identity) {
      current_.Reset(parent.Release());
      return;
    }
    // Moved meanwhile: from the root again, each name beneath the last.
    std::vector<Level> way = std::move(levels_);
    levels_.clear();
    current_.Reset();
    for (const Level& level : way)
      if (!Down(level.name)) return;
  }

  bool Down(const std::string& name) {
    Fd next(::openat(Current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Identity identity;
    if (!next.Valid() || !IdentityOf(next.Get(), identity)) return false;
    levels_.push_back({name, identity});
    current_.Reset(next.Release());
    return true;
  }

  Fd root_, current_;
  std::vector<Level> levels_;
};

}  // namespace

void PosixFileSystem::CopyFolderAttributesOf(
    const std::string& sourceRoot, const std::string& targetRoot,
    std::span<const FolderAttributePair> folders,
    const std::function<void(std::size_t, std::error_code)>& failed) {
  if (folders.empty()) return;
  FolderCursor source, target;
  const std::error_code sourceError = source.Open(sourceRoot);
  const std::error_code targetError = target.Open(targetRoot);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (sourceError || targetError) {
      failed(i, sourceError ? sourceError : targetError);
      continue;
    }
    std::error_code ec;
    Fd from, to;
    if (source.MoveTo(folders[i].source, from, ec) < 0 ||
        target.MoveTo(folders[i].target, to, ec) < 0) {
      failed(i, ec);
      continue;
    }
    if ((ec = posix::CopyFolderAttributesBetween(from.Get(), to.Get()))) failed(i, ec);
  }
}

}  // namespace zw::platform
