#pragma once
// The process's mount table, /proc/self/mountinfo, one struct per line with its
// fields decoded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zw::platform {

struct MountInfo {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  unsigned major = 0;  // of the device ("major:minor")
  unsigned minor = 0;
  std::string root;    // the folder of the file system mounted here ("/", deeper for a bind mount)
  std::string point;   // where it is mounted
  std::string type;    // "ext4", "fuseblk", "fuse.gvfsd-fuse", ...
  std::string source;  // the device, or whatever the file system names as its source
};

// One line: "id parent major:minor root point options [optional fields] - type source
// super-options". False when it is not of that form.
bool ParseMountInfoLine(std::string_view line, MountInfo& mount);

// Every mount, in the table's order (later lines are mounted later); empty when the
// table cannot be read.
std::vector<MountInfo> ReadMountInfo();

// A field decoded: the table writes space, tab, newline and backslash as \ooo ("\040"
// is a space).
std::string DecodeMountInfoField(std::string_view field);

}  // namespace zw::platform
