#pragma once
// The places a folder tree offers as starting points: the home folder, the mounted
// volumes of the user, the program's network drive letters, and the root.
#include <string>
#include <vector>

namespace zw::platform {

struct Volume {
  std::string label;  // what the user reads: the volume's name, "Z:", "Persönlicher Ordner"
  std::string path;
};

// Where the volumes are looked for; the defaults are the running system's.
struct VolumeSources {
  std::string home;                      // $HOME
  std::string user;                      // the login name, for /media/USER and /run/media/USER
  std::string runtimeDir;                // $XDG_RUNTIME_DIR: GVfs mounts and the drive letters
  std::vector<std::string> mediaRoots;   // folders holding one mount point per volume
  std::vector<std::string> mountPoints;  // the mounted file systems' mount points

  static VolumeSources System();
};

// The home folder first, then the removable and fixed volumes (the mount points below
// /media/USER, /run/media/USER and /mnt, each named by its folder, which is its label),
// the GVfs mounts, the drive letters and "/" last. A folder below a media root that is
// not mounted is left out: it is an empty mount point, not a drive.
std::vector<Volume> ListVolumes(const VolumeSources& sources);

// The mount points of /proc/self/mountinfo.
std::vector<std::string> MountedPoints();

}  // namespace zw::platform
