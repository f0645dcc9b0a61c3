#pragma once
// Which file a version of a file is, independent of the path a run reaches it by and
// of where its disk is mounted: the file system's identity, the inode, the path
// relative to that file system's root, and the modification time and size. The
// archive stamp compares them all, so that a file renamed, moved or duplicated reads
// as changed.
#include <cstdint>
#include <string>
#include <system_error>

namespace zw::platform {

struct ArchiveStamp {
  // "uuid:" + the file system's UUID where the system knows one, else "dev:" +
  // major:minor of its device (which may change from one boot or plug-in to the next:
  // the stamp then reads as changed, a copy too many, never one too few).
  std::string fileSystem;
  // 64-bit FNV-1a of the path relative to the file system's root ("/" + ...): a
  // digest rather than the path, so that the stamp has a small fixed size whatever
  // the depth.
  std::uint64_t pathHash = 0;
  std::uint64_t inode = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t size = 0;

  // "2 " + fileSystem, then pathHash (16 hex digits), inode, mtime and size, separated
  // by single spaces.
  std::string Text() const;
  // "2 " + 16 hex digits of the 64-bit FNV-1a of Text(): the form user.zwilling.archive
  // holds. Small, so that with DOSATTRIB it stays inside an ext4 inode (measured: the
  // whole text took a 4 KiB block per file, and a scan read it). The leading "2" tells
  // it from the earlier form "mtime size".
  std::string Digest() const;
  bool operator==(const ArchiveStamp&) const = default;
};

// The identity of the file system holding path (links followed), as in ArchiveStamp.
std::error_code FileSystemIdentityOf(const std::string& path, std::string& identity);
// The stamp of the entry at path (not followed when a link) as it is now.
std::error_code ArchiveStampOf(const std::string& path, ArchiveStamp& stamp);

}  // namespace zw::platform
