// Renaming an entry in its folder, a change of case on a case-insensitive file
// system included.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/case_fold.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"

namespace zw::platform {

using namespace posix;

namespace {

bool Resolves(int dir, const char* name) {
  struct stat st {};
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the folder lists an entry spelt exactly name. A lookup cannot tell: on a
// case-insensitive file system every spelling of a name resolves.
bool Lists(int dir, const char* name) {
  Fd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* stream = listing.Valid() ? ::fdopendir(listing.Get()) : nullptr;
  if (!stream) return false;
  listing.Release();
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, &::closedir);
  while (const dirent* entry = ::readdir(stream))
    if (std::strcmp(entry->d_name, name) == 0) return true;
  return false;
}

// renameat onto a name that nothing resolves to, refused should one appear meanwhile.
// FUSE file systems may not take RENAME_NOREPLACE (EINVAL): there the name is
// checked just before.
int RenameOntoFreeName(int dir, const char* from, const char* to) {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (Resolves(dir, to)) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(dir, from, dir, to);
}

// A name of its own in the folder for the step between two spellings. Not a copy's
// temporary name: the scan removes those, and after a move this may be the only copy.
std::string PassingName() {
  static std::atomic<unsigned> counter{0};
  return ".zwilling-rename-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

std::error_code PosixFileSystem::RenameEntry(const std::string& path, std::string_view newName) {
  if (newName.empty() || newName == "." || newName == ".." ||
      newName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return Errno(EINVAL);
  Place place;
  if (std::error_code ec = Locate(path, place)) return ec;
  if (place.Dir() == AT_FDCWD) return Errno(EINVAL);
  const std::string name(newName);
  if (name == place.Name()) return {};
  if (!Resolves(place.Dir(), name.c_str()))
    return RenameOntoFreeName(place.Dir(), place.Name(), name.c_str()) == 0 ? std::error_code()
                                                                            : Errno();
  // The new name resolves: to another entry listed under it or under another
  // spelling, which must stay, or to this one under another spelling.
  if (!EqualSimpleFold(name, place.Name()) || Lists(place.Dir(), name.c_str()))
    return Errno(EEXIST);
  if (::renameat(place.Dir(), place.Name(), place.Dir(), name.c_str()) != 0) return Errno();
  if (Lists(place.Dir(), name.c_str())) return {};
  // Some file systems take a rename onto another spelling of the same name for one
  // onto itself and change nothing: the entry goes through a free name.
  const std::string passing = PassingName();
  if (RenameOntoFreeName(place.Dir(), place.Name(), passing.c_str()) != 0) return Errno();
  if (RenameOntoFreeName(place.Dir(), passing.c_str(), name.c_str()) != 0) {
    const std::error_code ec = Errno();
    (void)::renameat(place.Dir(), passing.c_str(), place.Dir(), place.Name());
    return ec;
  }
  return {};
}

}  // namespace zw::platform
