#include "common/platform/mount_points.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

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

std::string DecodeMountInfoField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::optional<std::string> MountPointHolding(const std::string& path) {
  const auto existing = ExistingCanonical(path);
  if (!existing) return std::nullopt;
  std::ifstream table("/proc/self/mountinfo");
  if (!table) return std::nullopt;
  // Later lines are mounted later and cover earlier ones at the same point; the
  // deepest mount point that holds the path wins.
  std::optional<std::string> best;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    const std::string decoded = DecodeMountInfoField(mountPoint);
    if (Holds(decoded, *existing) && (!best || decoded.size() >= best->size())) best = decoded;
  }
  return best;
}

}  // namespace zw::platform
