// DOS attributes on Linux:
//  - read-only: the file has no owner write permission (symbolic links never are);
//  - hidden: the name begins with "." or the hidden bit is set in user.DOSATTRIB;
//  - system, archive: bits of user.DOSATTRIB ("0x" + hex digits, the form Samba and
//    Windows compatibility layers use; Samba may append a NUL and a binary record).
//    A file without that attribute reads archive set, as a new file does on Windows.
//    When the archive bit is cleared, the digest of the file's stamp (file system,
//    path, inode, mtime, size; see file_identity.h) goes into user.zwilling.archive;
//    if any of them differs later (a write, a rename, a copy made with its xattrs),
//    archive reads set again.
// Read-only targets are refused by the program itself, so that the refusal holds
// for root too, who passes every permission check of the kernel.
#include <sys/syscall.h>
#include <sys/xattr.h>

#include <atomic>
#include <charconv>
#include <cstdio>

#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"
#include "common/platform/testing/posix_call_refusals.h"

namespace zw::platform {

namespace posix {

namespace {

constexpr std::uint32_t kDosBits = kHidden | kSystem | kArchive;

bool IsDotName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The last component of path, trailing slashes ignored.
std::string_view NameOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The leading "0x" + hex text of a user.DOSATTRIB value.
bool ParseDosAttrib(std::string_view text, std::uint32_t& value) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  const char* first = text.data() + 2;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, 16);
  return ec == std::errc() && end != first;
}

struct StoredDos {
  int error = ENODATA;  // 0 when present; ENODATA when absent or malformed; ENOTSUP
  std::uint32_t value = 0;
};

#if defined(SYS_getxattrat)
constexpr long kGetxattratCall = SYS_getxattrat;
#elif (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetxattratCall =
    464;  // calls added since Linux 5.1 share one number on all architectures
#else
constexpr long kGetxattratCall = -1;
#endif

struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

// Whether a call by path relative to a folder's handle can be made: ENOSYS (before
// Linux 6.13) or EPERM (a seccomp filter) for a call with flags no kernel takes is
// the answer for every call; EINVAL means the kernel has it. Asked without touching
// anything, since an EPERM of a real call is one file's answer (an immutable file, a
// user xattr on a FIFO), not the call's.
bool XattratCallWorks(long call) {
  XattrArgs args{0, 0, 0};
  const long n = ::syscall(call, AT_FDCWD, "/", ~0u, kDosAttribXattr, &args, sizeof args);
  return n < 0 && errno == EINVAL;
}

CallState getxattrat{kGetxattratCall < 0 ? CallState::kRefused : CallState::kUnknown};

}  // namespace

ssize_t EntryPath::GetXattr(const char* attribute, char* buffer, std::size_t size) const {
  if (getxattrat.Usable([] { return XattratCallWorks(kGetxattratCall); })) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(buffer), static_cast<std::uint32_t>(size), 0};
    const long n = ::syscall(kGetxattratCall, dirFd_, name_, AT_SYMLINK_NOFOLLOW, attribute, &args,
                             sizeof args);
    if (n >= 0 || errno != ENOSYS) return n;
    getxattrat.Refuse(true);
  }
  return ::lgetxattr(Path(), attribute, buffer, size);
}

const char* EntryPath::Path() const {
  ProcEntryPath(dirFd_, name_, *scratch_);
  return scratch_->c_str();
}

void RefuseGetxattrat(bool refused) { getxattrat.Refuse(refused || kGetxattratCall < 0); }

bool GetxattratRefused() {
  return !getxattrat.Usable([] { return XattratCallWorks(kGetxattratCall); });
}

namespace {

StoredDos ReadStoredDos(const EntryPath& entry) {
  char stack[256];
  std::string heap;
  std::string_view text;
  StoredDos stored;
  stored.error = ReadValue(
      [&entry](char* buffer, std::size_t size) {
        return entry.GetXattr(kDosAttribXattr, buffer, size);
      },
      stack, sizeof stack, heap, text);
  if (stored.error == 0 && !ParseDosAttrib(text, stored.value)) stored.error = ENODATA;
  return stored;
}

// The stamp digest of the entry name of the folder of base, with the identity and
// version of st.
std::string_view StampOf(const FolderStampBase& base, std::string_view name, const struct stat& st,
                         DigestBuffer& buffer) {
  StampBuffer text;
  return StampDigest(FormatStampText(base.fileSystem, EntryPathHash(base, name), st.st_ino,
                                     MtimeNs(st), st.st_size, text),
                     buffer);
}

// Whether the archive stamp of the entry still describes it; an unreadable stamp, or
// one of another form, does not.
bool StampMatches(const EntryPath& entry, std::string_view name, const struct stat& st,
                  FolderStamps& folder) {
  StampBuffer value;
  const ssize_t n = entry.GetXattr(kArchiveStampXattr, value.data(), value.size());
  if (n < 0) return errno == ENODATA;  // cleared by someone else (Samba): trust the bit
  const FolderStampBase* base = folder.Base();
  if (!base) return false;
  DigestBuffer expected;
  return std::string_view(value.data(), static_cast<std::size_t>(n)) ==
         StampOf(*base, name, st, expected);
}

std::uint32_t DefaultDos(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? 0u : std::uint32_t{kArchive};
}

// The stamp base of the folder of path, whose handle is dir: the one this thread
// worked out last, while path lies in the same folder (as named) on the same device,
// since a run clears the bits of a folder's files one after another. A base gone
// stale (the folder renamed meanwhile) only makes the stamp read as changed later: a
// copy too many, never one too few. Null when the kernel tells nothing.
const FolderStampBase* StampBaseFor(std::string_view path, dev_t device, int dir) {
  struct Last {
    std::string folder;
    dev_t device = 0;
    bool valid = false;
    FolderStampBase base;
  };
  thread_local Last last;
  std::string_view folder, name;
  if (!SplitEntryPath(path, folder, name)) return nullptr;
  // The working folder (a path without "/") may change from one call to the next.
  if (!last.valid || last.device != device || last.folder != folder || folder.empty()) {
    last.valid = StampBaseOf(dir, last.base);
    last.folder.assign(folder);
    last.device = device;
  }
  return last.valid ? &last.base : nullptr;
}

}  // namespace

// Common case: one xattr read, none when DOSATTRIB is absent.
std::uint32_t AttributesOf(const EntryPath& entry, std::string_view name, const struct stat& st,
                           XattrProbe& probe, FolderStamps& folder) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kDirectory;
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) attributes |= kReadOnly;
  if (IsDotName(name)) attributes |= kHidden;
  if (probe.skipAll) return attributes;
  if (probe.Skip(st)) return attributes | DefaultDos(st);
  const StoredDos stored = ReadStoredDos(entry);
  if (stored.error == ENOTSUP) probe.Unsupported(st);  // ENOTSUP == EOPNOTSUPP on Linux
  if (stored.error != 0) return attributes | DefaultDos(st);
  std::uint32_t dos = stored.value & kDosBits;
  // A folder's mtime moves with its entries, which is not a change of the folder itself.
  if (!(dos & kArchive) && !S_ISDIR(st.st_mode) && !StampMatches(entry, name, st, folder))
    dos |= kArchive;
  return attributes | dos;
}

namespace {

// chmod of the entry itself, never of what a link there points to (a link fails).
int ChangeMode(const Place& place, mode_t mode) {
  return ::fchmodat(place.Dir(), place.Name(), mode, AT_SYMLINK_NOFOLLOW);
}

// Calls fn; when it fails with EACCES because the file is read-only (user xattrs need
// write permission unless one is root), retries once with owner write permission
// added for the moment.
template <typename Fn>
std::error_code WithOwnerWrite(const Place& place, const struct stat& st, Fn fn) {
  std::error_code ec = fn();
  if (ec != std::errc::permission_denied || S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR))
    return ec;
  const mode_t mode = st.st_mode & 07777;
  if (ChangeMode(place, mode | S_IWUSR) != 0) return ec;
  ec = fn();
  if (ChangeMode(place, mode) != 0 && !ec) ec = Errno();
  return ec;
}

#if defined(SYS_setxattrat)
constexpr long kSetxattratCall = SYS_setxattrat;
#elif (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__) || defined(__riscv)
constexpr long kSetxattratCall = 463;
#else
constexpr long kSetxattratCall = -1;
#endif

CallState setxattrat{kSetxattratCall < 0 ? CallState::kRefused : CallState::kUnknown};

}  // namespace

void RefuseSetxattrat(bool refused) { setxattrat.Refuse(refused || kSetxattratCall < 0); }

bool SetxattratRefused() {
  return !setxattrat.Usable([] { return XattratCallWorks(kSetxattratCall); });
}

namespace {

// Writes the xattr of the entry at place (not followed when a link): relative to its
// open folder where the kernel has setxattrat, else through /proc, which walks procfs.
std::error_code SetXattr(Place& place, const char* name, std::string_view value) {
  if (setxattrat.Usable([] { return XattratCallWorks(kSetxattratCall); })) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(value.data()),
                   static_cast<std::uint32_t>(value.size()), 0};
    if (::syscall(kSetxattratCall, place.Dir(), place.Name(), AT_SYMLINK_NOFOLLOW, name, &args,
                  sizeof args) == 0)
      return {};
    if (errno != ENOSYS) return Errno();
    setxattrat.Refuse(true);
  }
  if (::lsetxattr(place.ProcPath().c_str(), name, value.data(), value.size(), 0) != 0)
    return Errno();
  return {};
}

}  // namespace

}  // namespace posix

using namespace posix;

std::error_code PosixFileSystem::ReadAttributes(const std::string& path,
                                                std::uint32_t& attributes) {
  Place place;
  if (std::error_code ec = Locate(path, place)) return ec;
  struct stat st {};
  if (::fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  XattrProbe probe;
  std::string scratch;
  FolderStamps folder(place.Dir());
  attributes =
      AttributesOf(EntryPath(place.Dir(), place.Name(), &scratch), NameOf(path), st, probe, folder);
  return {};
}

std::error_code PosixFileSystem::WriteAttributes(const std::string& path,
                                                 std::uint32_t attributes) {
  return WriteAttributesOf(path, attributes, nullptr);
}

std::error_code posix::WriteAttributesOf(const std::string& path, std::uint32_t attributes,
                                         const struct stat* copied) {
  Place place;
  if (std::error_code ec = Locate(path, place)) return ec;
  struct stat st {};
  if (::fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
  const bool isLink = S_ISLNK(st.st_mode);
  const bool isDir = S_ISDIR(st.st_mode);
  const bool wantReadOnly = (attributes & kReadOnly) != 0;
  // Linux keeps no permission bits of a link's own.
  if (isLink && wantReadOnly) return Errno(EOPNOTSUPP);

  // Written since it was copied, or another file now: that version was not backed up.
  if (copied && (copied->st_dev != st.st_dev || copied->st_ino != st.st_ino ||
                 copied->st_size != st.st_size || MtimeNs(*copied) != MtimeNs(st)))
    attributes |= kArchive;
  const std::uint32_t wantDos = attributes & kDosBits;
  std::string scratch;
  const StoredDos stored = ReadStoredDos(EntryPath(place.Dir(), place.Name(), &scratch));
  std::uint32_t newValue = wantDos | (wantReadOnly ? std::uint32_t{kReadOnly} : 0u);
  bool writeDos;
  if (stored.error == 0) {
    // Keep the bits this program does not manage (Samba's "normal", "temporary", ...).
    newValue |= stored.value & ~(kDosBits | kReadOnly);
    writeDos = newValue != stored.value;
  } else {
    // Nothing stored reads as the default; a dot name is hidden without the bit.
    const std::uint32_t needed = wantDos & ~(IsDotName(NameOf(path)) ? kHidden : 0u);
    writeDos = needed != DefaultDos(st);
  }
  const bool writeStamp = !isDir && !(wantDos & kArchive);
  const bool removeStamp = !isDir && (wantDos & kArchive) && stored.error == 0;
  if ((writeDos || writeStamp) && stored.error == ENOTSUP) return Errno(ENOTSUP);
  const FolderStampBase* base = writeStamp ? StampBaseFor(path, st.st_dev, place.Dir()) : nullptr;
  if (writeStamp && !base) return Errno();
  DigestBuffer stamp;

  if (!wantReadOnly && !isLink && !(st.st_mode & S_IWUSR)) {
    if (ChangeMode(place, (st.st_mode & 07777) | S_IWUSR) != 0) return Errno();
    st.st_mode |= S_IWUSR;
  }
  std::error_code ec = WithOwnerWrite(place, st, [&]() -> std::error_code {
    // The stamp goes first: a DOSATTRIB with archive cleared must never lack it.
    if (writeStamp)
      if (auto e = SetXattr(place, kArchiveStampXattr,
                            StampOf(*base, place.Name(), copied ? *copied : st, stamp)))
        return e;
    if (writeDos) {
      char text[16];
      const int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(newValue));
      if (auto e =
              SetXattr(place, kDosAttribXattr, std::string_view(text, static_cast<std::size_t>(n))))
        return e;
    }
    if (removeStamp && ::lremovexattr(place.ProcPath().c_str(), kArchiveStampXattr) != 0 &&
        errno != ENODATA)
      return Errno();
    return {};
  });
  if (ec) return ec;
  if (wantReadOnly && (st.st_mode & 0222)) {
    if (ChangeMode(place, st.st_mode & 07777 & ~static_cast<mode_t>(0222)) != 0) return Errno();
  }
  return {};
}

}  // namespace zw::platform
