// Publishing a copy: it is written where it cannot be seen and gets its name only
// when complete, so a failure or a killed process never leaves a partial target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>

#include "common/platform/posix_copy_parts.h"
#include "common/platform/testing/posix_call_refusals.h"

namespace zw::platform {

using namespace posix;

// The temporary names of a copy live beside the target, in the folder of place, and
// are named relative to it; a place named whole (no folder handle) keeps its folder
// part in front of the name.
std::string posix::TempFolderPart(const Place& place) {
  if (place.Dir() != AT_FDCWD) return {};
  const std::string_view name = place.Name();
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// Temporary names: the recognisable prefix, then 16 hex digits from a per-process
// random sequence, so that names are hard to guess in shared folders.
std::string posix::NextTempName(const std::string& folder) {
  static std::atomic<std::uint64_t> counter{
      std::random_device{}() | (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
  std::uint64_t x = counter.fetch_add(0x9e3779b97f4a7c15ull);
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(x));
  std::string name = folder;
  name += kTempFilePrefix;
  name += hex;
  return name;
}

// Whether target may be replaced: it is absent (exists false), or no folder and, unless
// ifReadOnly lets it be, not read-only. Replacing gives the name to another file and
// leaves the old one as it is.
std::error_code posix::CheckTargetReplaceable(const Place& target, IfReadOnly ifReadOnly,
                                              bool& exists) {
  struct stat st {};
  exists = false;
  if (::fstatat(target.Dir(), target.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::error_code() : Errno();
  exists = true;
  if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
  if (ifReadOnly == IfReadOnly::Refuse && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
    return Errno(EACCES);
  return {};
}

namespace {

// Whether linkat takes AT_EMPTY_PATH (kernels before 6.10 want privilege for it and
// answer ENOENT without; a filter may answer EPERM). Asked by linking the root
// folder's handle as "/", which a kernel that would link refuses with EEXIST before
// anything is made.
bool EmptyPathLinkWorks() {
  const Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return root.Valid() && ::linkat(root.Get(), "", AT_FDCWD, "/", AT_EMPTY_PATH) != 0 &&
         errno == EEXIST;
}

CallState emptyPathLink{CallState::kUnknown};

}  // namespace

void posix::RefuseEmptyPathLink(bool refused) { emptyPathLink.Refuse(refused); }

bool posix::EmptyPathLinkRefused() { return !emptyPathLink.Usable(EmptyPathLinkWorks); }

// Gives the anonymous file fd (O_TMPFILE) the name name in folder dir; 0 or the errno
// (EEXIST when the name is taken). AT_EMPTY_PATH names the file by its handle alone;
// the /proc path, the way where that is refused, costs a walk through procfs per link.
// A failure of one link (an immutable folder) leaves AT_EMPTY_PATH in use.
int posix::LinkAnonymous(int fd, int dir, const char* name) {
  if (emptyPathLink.Usable(EmptyPathLinkWorks)) {
    if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
    // ENOENT is also the answer of a kernel that does not take the flag after all.
  }
  if (::linkat(AT_FDCWD, ProcFdPath(fd).c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// No fsync in publishing: the promise is that a killed process leaves the target old
// or new, and the final link or rename gives that, since the page cache outlives the
// process. An fsync per file would guard against a power cut only, at a disk flush
// per file (measured: 0.7 ms each, some 25 times the rest of a small file's copy).

// Closes out, just linked in as target; close reports delayed write errors of some
// file systems (NFS, quota), and the target is then taken back.
std::error_code posix::CloseLinked(Fd& out, const Place& target) {
  if (::close(out.Release()) != 0) {
    const std::error_code closeError = Errno();
    ::unlinkat(target.Dir(), target.Name(), 0);
    return closeError;
  }
  return {};
}

// Gives the complete anonymous file out the name target: linked in directly when the
// target is new (a target that appeared meanwhile is left alone: it was not checked),
// else linked under a temporary name that is renamed over the target.
std::error_code posix::PublishAnonymous(Fd& out, const Place& target, bool targetExists) {
  const int dir = target.Dir();
  if (!targetExists) {
    if (const int error = LinkAnonymous(out.Get(), dir, target.Name())) return Errno(error);
    return CloseLinked(out, target);
  }
  std::string temp;
  if (std::error_code ec = CreateTemp(
          target, [&out, dir](const char* name) { return LinkAnonymous(out.Get(), dir, name); },
          temp))
    return ec;
  TempGuard guard(dir, temp);
  if (::close(out.Release()) != 0) return Errno();
  if (::renameat(dir, temp.c_str(), dir, target.Name()) != 0) return Errno();
  guard.Disarm();
  return {};
}

// The copy is written to a file without a name in the target's folder and gets its
// name only when complete: a new target by linking the anonymous file (O_TMPFILE) in
// under it, an existing target by linking it under a temporary name renamed over the
// target at once. So a killed process leaves no half-written file behind, and at most
// for the instant of a replacement a complete temporary one. Where O_TMPFILE is
// missing, a named temporary file is written and renamed.
// An anonymous file in the folder of place; the descriptor, or -1.
int posix::OpenAnonymousIn(const Place& place, mode_t mode) {
  if (place.Dir() != AT_FDCWD)
    return ::openat(place.Dir(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  const std::string folder = TempFolderPart(place);
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

bool IsCopyTempName(std::string_view name) {
  if (!name.starts_with(kTempFilePrefix)) return false;
  name.remove_prefix(kTempFilePrefix.size());
  return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace zw::platform
