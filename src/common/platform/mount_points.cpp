#include "common/platform/mount_points.h"

#include "common/platform/mount_info.h"

#include <cstdlib>
#include <memory>

namespace zw::platform {

namespace {

// The canonical form of path's nearest existing ancestor (path itself when it exists).
std::optional<std::string> ExistingCanonical(std::string path) {
  while (!path.empty()) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (real) return std::string(real.get());
    const auto slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash == std::string::npos) return std::nullopt;
    path.resize(slash == 0 ? 1 : slash);
  }
  return std::nullopt;
}

bool Holds(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return true;
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

std::optional<std::string> MountPointHolding(const std::string& path) {
  const auto existing = ExistingCanonical(path);
  if (!existing) return std::nullopt;
  // Later lines are mounted later and cover earlier ones at the same point; the
  // deepest mount point that holds the path wins.
  std::optional<std::string> best;
  for (const MountInfo& mount : ReadMountInfo())
    if (Holds(mount.point, *existing) && (!best || mount.point.size() >= best->size()))
      best = mount.point;
  return best;
}

}  // namespace zw::platform
