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

std::error_code PosixFileSystem::ForEachEntry(const std::string& folder, DosBits dosBits,
                                              const std::function<void(const DirEntry&)>& visit) {
  Fd fd(OpenPlace(folder, O_RDONLY | O_DIRECTORY));
  if (!fd.Valid()) return Errno();
  DIR* dir = ::fdopendir(fd.Get());
  if (!dir) return Errno();
  fd.Release();
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
  const int dirFd = ::dirfd(dir);

  // Entries are taken in batches: names first, then their fstatat and xattr reads,
  // then the visits, in the order readdir gave. A folder that fills a batch has its
  // reads done on a few threads at once (each is a wait on the kernel's caches or the
  // disk); for a smaller one the wake-ups would cost more than they save, the more so
  // as a scan walks many folders at once anyway.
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
  bool large = false;
  FolderStamps stamps(dirFd);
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
    large = large || slots.size() == kBatch;
    const std::size_t minChunk = large ? 16 : slots.size();  // one chunk: no other thread
    ParallelFor(slots.size(), minChunk, [&](std::size_t begin, std::size_t end) {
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
        slot.entry.attributes =
            AttributesOf(EntryPath(dirFd, name, &scratch), std::string_view(name, slot.nameLength),
                         st, probe, stamps);
        if (S_ISREG(st.st_mode) && st.st_nlink > 1) slot.entry.attributes |= kSeveralLinks;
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

std::error_code PosixFileSystem::DeleteFile(const std::string& path, IfReadOnly ifReadOnly) {
  Place place;
  if (std::error_code ec = Locate(path, place)) return ec;
  struct stat st {};
  if (::fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
  // Unlinking takes the name only (it needs the folder's permission, not the file's):
  // a file linked elsewhere too keeps its mode there.
  if (ifReadOnly == IfReadOnly::Refuse && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
    return Errno(EACCES);
  if (::unlinkat(place.Dir(), place.Name(), 0) != 0) return Errno();
  return {};
}

std::error_code PosixFileSystem::RemoveFolder(const std::string& path) {
  Place place;
  if (std::error_code ec = Locate(path, place)) return ec;
  if (::unlinkat(place.Dir(), place.Name(), AT_REMOVEDIR) != 0) return Errno();
  return {};
}

std::error_code PosixFileSystem::CreateFolders(const std::string& path) {
  std::string_view folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) return Errno(ENOENT);
  // Up to the nearest existing folder, then each missing one in turn downwards; one
  // made meanwhile by someone else answers EEXIST, which is fine.
  std::vector<std::size_t> missing;  // lengths of the missing folders' paths
  for (std::string_view probe = folder;;) {
    const Fd existing(OpenPlace(probe, O_PATH | O_DIRECTORY));
    if (existing.Valid()) break;
    if (errno != ENOENT) return Errno();
    missing.push_back(probe.size());
    const std::size_t slash = probe.rfind('/');
    if (slash == std::string_view::npos || slash == 0) break;
    probe = probe.substr(0, slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    Place place;
    if (std::error_code ec = Locate(folder.substr(0, *it), place)) return ec;
    if (::mkdirat(place.Dir(), place.Name(), 0777) != 0 && errno != EEXIST) return Errno();
  }
  const Fd made(OpenPlace(folder, O_PATH | O_DIRECTORY));
  return made.Valid() ? std::error_code() : Errno();
}

bool PosixFileSystem::FolderExists(const std::string& path) {
  const Fd folder(OpenPlace(path, O_PATH | O_DIRECTORY));
  return folder.Valid();
}

bool PosixFileSystem::FileExists(const std::string& path) {
  Place place;
  struct stat st {};
  return !Locate(path, place) &&
         ::fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         !S_ISDIR(st.st_mode);
}

FileSystem& RealFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace zw::platform
