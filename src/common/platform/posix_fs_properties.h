#pragma once
// The POSIX answers behind FileSystem::PropertiesOf, and what a copy asks of the file
// system it writes into.
#include <cstdint>
#include <string>

#include "common/platform/file_system.h"

namespace zw::platform {

// The properties of the file system holding folder (or its nearest existing
// ancestor) by its kind, the case rule left at its default.
FileSystemProperties PosixPropertiesOf(const std::string& folder);

namespace posix {

// The time resolution, in nanoseconds, of the file system of the open file fd.
std::int64_t TimeResolutionOf(int fd);
// Whether the file system of fd may set a file's modification time to the moment it
// is closed (FUSE drivers, SMB), so that a copy's time must be checked after closing.
bool ResetsTimeOnClose(int fd);

}  // namespace posix
}  // namespace zw::platform
