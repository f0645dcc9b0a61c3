#pragma once
// The parts of a copy that the copy, the move and the copies written ahead share:
// temporary names beside the target, linking an anonymous file in, the target check,
// and writing a copy's content and metadata.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"

namespace zw::platform::posix {

// Faults a test puts into a copy (testing/posix_copy_faults.h); null in the program.
struct CopyFaults;

// Removes the temporary file (name, in folder dir) of a copy unless the copy was committed.
class TempGuard {
 public:
  TempGuard(int dir, const std::string& name) : dir_(dir), name_(name) {}
  ~TempGuard() {
    if (armed_ && !name_.empty()) ::unlinkat(dir_, name_.c_str(), 0);
  }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;
  void Disarm() { armed_ = false; }

 private:
  int dir_;
  const std::string& name_;
  bool armed_ = true;
};

// The folder part in front of a temporary name beside place (see posix_publish.cpp),
// and the next temporary name there.
std::string TempFolderPart(const Place& place);
std::string NextTempName(const std::string& folder);

// Creates a fresh temporary entry beside place through create(name) -> 0 or errno, the
// name relative to place.Dir(); an existing name is never reused (create must fail
// with EEXIST on it).
template <typename Create>
std::error_code CreateTemp(const Place& place, Create create, std::string& path) {
  const std::string folder = TempFolderPart(place);
  for (int attempt = 0; attempt < 16; ++attempt) {
    path = NextTempName(folder);
    const int error = create(path.c_str());
    if (error == 0) return {};
    if (error != EEXIST) return Errno(error);
  }
  return Errno(EEXIST);
}

// Whether target may be replaced: it is absent (exists false), or no folder and, unless
// ifReadOnly lets it be, not read-only. Replacing gives the name to another file and
// leaves the old one as it is.
std::error_code CheckTargetReplaceable(const Place& target, IfReadOnly ifReadOnly, bool& exists);

// Gives the anonymous file fd (O_TMPFILE) the name name in folder dir; 0 or the errno
// (EEXIST when the name is taken).
int LinkAnonymous(int fd, int dir, const char* name);
// Closes out, just linked in as target; close reports delayed write errors of some
// file systems (NFS, quota), and the target is then taken back.
std::error_code CloseLinked(Fd& out, const Place& target);
// Gives the complete anonymous file out the name target: linked in directly when the
// target is new (a target that appeared meanwhile is left alone: it was not checked),
// else linked under a temporary name that is renamed over the target.
std::error_code PublishAnonymous(Fd& out, const Place& target, bool targetExists);
// An anonymous file in the folder of place; the descriptor, or -1.
int OpenAnonymousIn(const Place& place, mode_t mode);

inline CopiedVersion VersionOfStat(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_mtim, st.st_size};
}

inline bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

inline bool IsVersion(const struct stat& st, const CopiedVersion& version) {
  return st.st_dev == version.device && st.st_ino == version.inode && st.st_size == version.size &&
         st.st_mtim.tv_sec == version.mtime.tv_sec && st.st_mtim.tv_nsec == version.mtime.tv_nsec;
}

// The mode an anonymous copy is created with. With the source's own mode the copy
// mostly needs no chmod afterwards, an inode update per file less; a mode without
// owner write (user xattrs are written after the content, and need it) or with
// set-id or sticky bits is set at the end instead, as the mode of a named temporary
// file always is.
mode_t CreationMode(const struct stat& source);
// Writes the copy of the source (open as in, as fstat saw it in before) into out,
// created with the mode created: content, user xattrs, mode and times. With after,
// it fails when the source changed meanwhile and after receives the source's final
// stat; without, that check is left to whoever takes the copy, which compares the
// source with before.
std::error_code WriteCopy(int in, const struct stat& before, int out, mode_t created,
                          const CopyFaults* faults, struct stat* after);

// Opened at once rather than after an lstat: O_NOFOLLOW turns a link into ELOOP, and
// O_NONBLOCK keeps a FIFO that took the file's place from hanging the open.
inline constexpr int kSourceOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// copied, when given, receives the version of a regular file copied (a link's stays
// unknown). With moved, the copy of a move, which leaves the source for the caller to
// remove and describes it in moved.
std::error_code Transfer(const std::string& source, const std::string& target,
                         IfReadOnly ifReadOnly, const CopyFaults* faults, MovedSource* moved,
                         CopiedVersion* copied = nullptr);

}  // namespace zw::platform::posix
