#pragma once
// The POSIX answers behind FileSystem::NameCaseOf and FileSystem::ResolvePath.
#include <sys/types.h>

#include <string>
#include <system_error>

#include "common/platform/file_system.h"

namespace zw::platform {

// statfs type where it decides (vfat, exFAT, CIFS/SMB), a FUSE mount's type or its
// device's boot sector, the casefold flag of the folder, else a lookup probe that writes nothing: a
// name of the folder with its letters case-swapped that the listing does not hold but a lookup
// still finds. Inode numbers are not compared (FUSE gives case variants different
// ones). A folder without a cased name is judged by its parent on the same device.
NameCase PosixNameCase(const std::string& path);

// statfs types of the file systems whose kind decides what they keep.
inline constexpr long kMsdosMagic = 0x4d44;
inline constexpr long kExfatMagic = 0x2011BAB0;
inline constexpr long kCifsMagic = static_cast<long>(0xFF534D42u);
inline constexpr long kSmb2Magic = static_cast<long>(0xFE534D42u);
inline constexpr long kSmbMagic = 0x517B;
inline constexpr long kFuseMagic = 0x65735546;

// A FUSE mount as mountinfo describes it, found by its device number: its type
// ("fuseblk", "fuse.gvfsd-fuse", ...) and, for a FAT or exFAT driver, "vfat" or "exfat"
// (a "fuseblk" mount by its device's boot sector, which needs read access to it).
struct FuseMount {
  std::string type;
  std::string fatKind;
};
FuseMount FuseMountOf(dev_t device);

// realpath of the longest existing prefix of path, with the rest appended.
std::error_code PosixResolvePath(const std::string& path, std::string& resolved);

}  // namespace zw::platform
