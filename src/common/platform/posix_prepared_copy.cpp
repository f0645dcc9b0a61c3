// Copies written ahead: the content of a later file is written into an anonymous file
// on a worker thread, and the copy gets its name at its turn, or before it as a new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/platform/posix_copy_parts.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"
#include "common/platform/posix_metadata.h"

namespace zw::platform {

using namespace posix;

namespace {

// An open folder that preparations share: the copies prepared from it (each keeps
// its source's folder for the check where it is taken) and the preparation scope.
struct HeldFolder {
  std::string path;
  Fd fd;
};
using HeldFolderRef = std::shared_ptr<const HeldFolder>;

// A thread's consecutive copies mostly come from one folder and go into one: the
// scope keeps both open, so that a copy costs no path walk beneath the root for
// either. A handle opened beneath the root reaches that folder even when it is moved
// meanwhile, never what a link put in its place points to. A folder is reused for a
// bounded number of copies, so that one renamed aside and replaced meanwhile is read
// from no longer than the copies run ahead anyway; whatever was read there is checked
// against that folder where it is taken.
class PosixPreparationScope final : public PreparationScope {
 public:
  using PreparationScope::PreparationScope;
  struct Kept {
    HeldFolderRef folder;
    unsigned uses = 0;
  };
  Kept source, target;
};

constexpr unsigned kHeldFolderUses = 64;

// folder, open: the one kept (when given) if it is that folder and not used up, else
// opened anew beneath the root and kept; null with errno set on failure. reused
// tells which it was.
HeldFolderRef OpenFolder(std::string_view folder, PosixPreparationScope::Kept* kept, bool& reused) {
  reused = kept && kept->folder && kept->folder->path == folder && kept->uses < kHeldFolderUses;
  if (reused) {
    ++kept->uses;
    return kept->folder;
  }
  auto opened = std::make_shared<HeldFolder>();
  opened->fd.Reset(OpenPlace(folder, O_PATH | O_DIRECTORY));
  if (!opened->fd.Valid()) return nullptr;
  opened->path.assign(folder);
  if (kept) *kept = {opened, 1};
  return opened;
}

// Opens name in the folder (scope-kept or not) with open(dirfd, name) -> fd or -1; a
// kept folder that fails with ENOENT (removed meanwhile, or another put in its place)
// is opened anew once. held receives the folder used.
template <typename Open>
int OpenInFolder(std::string_view folder, PosixPreparationScope::Kept* kept, HeldFolderRef& held,
                 Open open) {
  bool reused = false;
  held = OpenFolder(folder, kept, reused);
  if (!held) return -1;
  int fd = open(held->fd.Get());
  if (fd < 0 && errno == ENOENT && reused) {
    kept->folder.reset();
    held = OpenFolder(folder, kept, reused);
    if (!held) return -1;
    fd = open(held->fd.Get());
  }
  return fd;
}

// A copy written ahead into an anonymous file, with the source as it was then and
// the folder and name it was read from (kept, so that whoever takes the copy checks
// the source with one call).
class PosixPreparedCopy final : public PreparedCopy {
 public:
  using PreparedCopy::PreparedCopy;
  Fd out;
  HeldFolderRef folder;  // the source's
  std::string name;
  struct stat source {};
  // Once published ahead: the file as linked in (inode, and the change time its link
  // gave it, since an inode number freed by someone deleting it is soon reused).
  bool published = false;
  struct stat linked {};

  int FromDir() const { return folder->fd.Get(); }
};

// Whether the entry name in the open folder dir is still the file seen in then: the
// same inode, and no change of content, size, mode or xattrs (each moves the ctime).
bool Unchanged(int dir, const char* name, const struct stat& then) {
  struct stat now {};
  return ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == then.st_dev &&
         now.st_ino == then.st_ino && SameVersion(now, then) &&
         now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
}

// An anonymous file in the target's folder or, while that does not exist yet, in its
// nearest existing ancestor, which normally lies on the same file system.
// Returns the descriptor, or -1.
int OpenAnonymousNear(const std::string& target, mode_t mode) {
  std::string_view folder = target;
  for (;;) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string_view::npos) return -1;
    folder = slash == 0 ? std::string_view("/") : folder.substr(0, slash);
    const int fd = OpenPlace(folder, O_TMPFILE | O_WRONLY, mode);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR) || folder.size() <= 1) return fd;
  }
}

}  // namespace

std::unique_ptr<PreparationScope> PosixCopyPreparation::NewScope() {
  return std::make_unique<PosixPreparationScope>(*this);
}

PrepareResult PosixCopyPreparation::Prepare(const std::string& source, const std::string& target,
                                            PreparationScope* scope) {
  // Links and anything but a regular file are left to the commit, which copies them,
  // and so is a path that names no entry of a folder.
  std::string_view sourceFolder, sourceName, targetFolder, targetName;
  if (!SplitEntryPath(source, sourceFolder, sourceName) || sourceFolder.empty() ||
      !SplitEntryPath(target, targetFolder, targetName) || targetFolder.empty())
    return {};
  auto prepared = std::make_unique<PosixPreparedCopy>(*this);
  prepared->name.assign(sourceName);
  auto* kept = Own<PosixPreparationScope>(scope);
  Fd in(OpenInFolder(sourceFolder, kept ? &kept->source : nullptr, prepared->folder,
                     [&prepared](int dir) {
                       return ::openat(dir, prepared->name.c_str(), kSourceOpenFlags | O_CLOEXEC);
                     }));
  if (!in.Valid()) return {errno == ELOOP ? std::error_code() : Errno(), nullptr};
  struct stat before {};
  if (::fstat(in.Get(), &before) != 0) return {Errno(), nullptr};
  if (!S_ISREG(before.st_mode)) return {};
  const mode_t created = CreationMode(before);
  // The anonymous file has no name until it is published, and publishing opens the
  // target's folder beneath the root anew: the folder it is made in decides no more
  // than where its inode is allocated.
  HeldFolderRef madeIn;
  prepared->out.Reset(
      OpenInFolder(targetFolder, kept ? &kept->target : nullptr, madeIn, [created](int dir) {
        return ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, created);
      }));
  // A folder not made yet: its nearest existing ancestor.
  if (!prepared->out.Valid() && (errno == ENOENT || errno == ENOTDIR))
    prepared->out.Reset(OpenAnonymousNear(target, created));
  if (!prepared->out.Valid()) return {};  // no O_TMPFILE here: the commit copies
  // Whoever takes the copy checks the source against before (Unchanged), which also
  // sees a change while it was read.
  if (std::error_code ec =
          WriteCopy(in.Get(), before, prepared->out.Get(), created, nullptr, nullptr))
    return {ec, nullptr};
  prepared->source = before;
  return {{}, std::move(prepared)};
}

std::error_code PosixCopyPreparation::CommitWithVersion(std::unique_ptr<PreparedCopy> prepared,
                                                        const std::string& source,
                                                        const std::string& target,
                                                        IfReadOnly ifReadOnly,
                                                        CopiedVersion& copied) {
  auto* copy = Own<PosixPreparedCopy>(prepared.get());
  // Whatever changed since the preparation, the commit does what CopyFile does now.
  if (!copy || !Unchanged(copy->FromDir(), copy->name.c_str(), copy->source))
    return Transfer(source, target, ifReadOnly, nullptr, nullptr, &copied);
  copied = VersionOfStat(copy->source);
  Place to;
  if (std::error_code ec = Locate(target, to)) return ec;
  // Linked in at once, the common case of a new target: the link fails on a name
  // that exists, and that target is then checked as any other.
  std::error_code ec;
  const TimeCheck timeCheck = TimeCheckFor(copy->out.Get());
  if (const int error = LinkAnonymous(copy->out.Get(), to.Dir(), to.Name()); error == 0) {
    ec = CloseLinked(copy->out, to);
  } else if (error != EEXIST) {
    ec = Errno(error);
  } else {
    bool targetExists = false;
    if ((ec = CheckTargetReplaceable(to, ifReadOnly, targetExists))) return ec;
    ec = PublishAnonymous(copy->out, to, targetExists);
  }
  // The anonymous file lies on another file system than the target's folder (a mount
  // point on the way), or the folder is gone.
  if (ec == std::errc::cross_device_link)
    return Transfer(source, target, ifReadOnly, nullptr, nullptr, &copied);
  if (!ec) ec = KeepTimeAfterClose(timeCheck, to.Dir(), to.Name(), copy->source);
  if (ec) copied = {};
  return ec;
}

std::error_code PosixCopyPreparation::Publish(PreparedCopy& prepared, const std::string& source,
                                              const std::string& target, bool& published) {
  published = false;
  auto* copy = Own<PosixPreparedCopy>(&prepared);
  // The source is checked where the copy is taken (IsCurrent), which sees
  // any change since it was copied.
  if (!copy || !copy->out.Valid()) return {};
  Place to;
  if (std::error_code ec = Locate(target, to)) return ec;
  const int error = LinkAnonymous(copy->out.Get(), to.Dir(), to.Name());
  // A name that exists is left to the commit, which checks it as any target; so is
  // a folder on another file system than the anonymous file.
  if (error == EEXIST || error == EXDEV) return {};
  if (error != 0) return Errno(error);
  const bool known = ::fstat(copy->out.Get(), &copy->linked) == 0;
  const TimeCheck timeCheck = TimeCheckFor(copy->out.Get());
  if (std::error_code ec = CloseLinked(copy->out, to)) return ec;
  if (std::error_code ec = KeepTimeAfterClose(timeCheck, to.Dir(), to.Name(), copy->source))
    return ec;
  // Its time set again: the file as it is now is the one published.
  if (timeCheck.needed) (void)::fstatat(to.Dir(), to.Name(), &copy->linked, AT_SYMLINK_NOFOLLOW);
  copy->published = known;
  published = true;
  return {};
}

bool PosixCopyPreparation::IsCurrent(PreparedCopy& prepared) {
  auto* copy = Own<PosixPreparedCopy>(&prepared);
  return copy && copy->published && Unchanged(copy->FromDir(), copy->name.c_str(), copy->source);
}

std::error_code PosixCopyPreparation::WriteSourceAttributes(PreparedCopy& prepared,
                                                            const std::string& source,
                                                            std::uint32_t attributes) {
  auto* copy = Own<PosixPreparedCopy>(&prepared);
  if (!copy) return WriteAttributesOf(source, attributes, nullptr);
  const std::error_code ec = WriteAttributesOf(source, attributes, &copy->source);
  // The write moved the change time; a change by anyone else in between shows in the
  // content or size, or the next one moves it again.
  struct stat now {};
  if (::fstatat(copy->FromDir(), copy->name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_ino == copy->source.st_ino && SameVersion(now, copy->source))
    copy->source = now;
  return ec;
}

std::error_code PosixCopyPreparation::Withdraw(PreparedCopy& prepared, const std::string& target) {
  auto* copy = Own<PosixPreparedCopy>(&prepared);
  if (!copy || !copy->published) return {};
  Place to;
  if (std::error_code ec = Locate(target, to)) return ec;
  // Someone else's file took the name meanwhile, or ours was changed: it stays.
  if (!Unchanged(to.Dir(), to.Name(), copy->linked)) return {};
  if (::unlinkat(to.Dir(), to.Name(), 0) != 0) return Errno();
  copy->published = false;
  return {};
}

}  // namespace zw::platform
