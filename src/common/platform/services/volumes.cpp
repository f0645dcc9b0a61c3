#include "common/platform/services/volumes.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/platform/mount_info.h"
#include "common/platform/services/network_drive.h"

namespace zw::platform {

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The folders directly below folder, sorted by name; none when it cannot be read.
std::vector<fs::path> Children(const fs::path& folder, bool linksToo) {
  std::vector<fs::path> children;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::file_status status = linksToo ? it->status(error) : it->symlink_status(error);
    if (!error && (fs::is_directory(status) || (linksToo && it->is_symlink(error))))
      children.push_back(it->path());
  }
  std::sort(children.begin(), children.end());
  return children;
}

// GVfs names a mount "smb-share:server=nas,share=daten"; the share and server read better.
std::string GvfsLabel(const std::string& name) {
  const auto value = [&](const std::string& key) -> std::string {
    const std::size_t at = name.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t begin = at + key.size() + 1;
    return name.substr(begin, name.find(',', begin) - begin);
  };
  const std::string share = value("share");
  std::string host = value("host").empty() ? value("server") : value("host");
  if (!share.empty() && !host.empty()) return share + " auf " + host;
  if (!host.empty()) return host;
  return name;
}

}  // namespace

VolumeSources VolumeSources::System() {
  VolumeSources sources;
  sources.home = Env("HOME");
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    sources.user = entry.pw_name;
  sources.runtimeDir = Env("XDG_RUNTIME_DIR");
  sources.mediaRoots = {"/media", "/run/media", "/mnt"};
  sources.mountPoints = MountedPoints();
  return sources;
}

std::vector<Volume> ListVolumes(const VolumeSources& sources) {
  std::vector<Volume> volumes;
  if (!sources.home.empty()) volumes.push_back({"Persönlicher Ordner", sources.home});
  const auto mounted = [&](const fs::path& path) {
    return std::find(sources.mountPoints.begin(), sources.mountPoints.end(), path.string()) !=
           sources.mountPoints.end();
  };
  for (const std::string& root : sources.mediaRoots) {
    // /media and /run/media hold one folder per user; /mnt holds the volumes itself.
    const bool perUser = fs::path(root).filename() == "media";
    if (perUser && sources.user.empty()) continue;
    const fs::path folder = perUser ? fs::path(root) / sources.user : fs::path(root);
    for (const fs::path& child : Children(folder, false))
      if (mounted(child)) volumes.push_back({child.filename().string(), child.string()});
  }
  if (!sources.runtimeDir.empty()) {
    for (const fs::path& child : Children(fs::path(sources.runtimeDir) / "gvfs", false))
      volumes.push_back({GvfsLabel(child.filename().string()), child.string()});
    for (const fs::path& link : Children(fs::path(sources.runtimeDir) / "zwilling", true)) {
      std::error_code error;
      if (fs::read_symlink(link, error) == kUnconnectedTarget) continue;
      volumes.push_back({link.filename().string() + ":", link.string()});
    }
  }
  volumes.push_back({"/", "/"});
  return volumes;
}

std::vector<std::string> MountedPoints() {
  std::vector<std::string> points;
  for (MountInfo& mount : ReadMountInfo()) points.push_back(std::move(mount.point));
  return points;
}

}  // namespace zw::platform
