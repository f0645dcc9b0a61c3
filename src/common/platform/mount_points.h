#pragma once
// Which mounted filesystem holds a path: the drive a destination lives on.
#include <optional>
#include <string>

namespace zw::platform {

// The mount point (no trailing "/" except for the root) of the filesystem holding
// path, found from the nearest existing folder of it with links resolved; nullopt
// when nothing of it exists or the mount table cannot be read.
std::optional<std::string> MountPointHolding(const std::string& path);

}  // namespace zw::platform
