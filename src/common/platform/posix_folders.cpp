// Enumeration and folders: listing a folder's entries with their attributes,
// deleting files, creating and removing folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/platform/parallel_for.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"

namespace zw::platform {

using namespace posix;

namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Symlink;
  return EntryKind::Other;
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
