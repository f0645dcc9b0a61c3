// The mount table's lines: each field where it belongs, with its escapes decoded,
// whatever number of optional fields precede the separator; other lines are refused.
#include "common/platform/mount_info.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zw::platform {
namespace {

TEST(MountInfoTest, ParsesEachFieldOfALine) {
  const struct {
    const char* line;
    MountInfo expected;
  } cases[] = {
      {"29 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro",
       {29, 1, 8, 2, "/", "/", "ext4", "/dev/sda2"}},
      {"412 29 0:52 /fotos /media/anna/USB\\040STICK rw,nosuid - fuseblk /dev/sdb1 rw",
       {412, 29, 0, 52, "/fotos", "/media/anna/USB STICK", "fuseblk", "/dev/sdb1"}},
      {"7 29 0:5 / /dev rw shared:2 master:1 propagate_from:1 - devtmpfs udev rw",
       {7, 29, 0, 5, "/", "/dev", "devtmpfs", "udev"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MountInfo mount;
    ASSERT_TRUE(ParseMountInfoLine(c.line, mount));
    EXPECT_EQ(mount.id, c.expected.id);
    EXPECT_EQ(mount.parent, c.expected.parent);
    EXPECT_EQ(mount.major, c.expected.major);
    EXPECT_EQ(mount.minor, c.expected.minor);
    EXPECT_EQ(mount.root, c.expected.root);
    EXPECT_EQ(mount.point, c.expected.point);
    EXPECT_EQ(mount.type, c.expected.type);
    EXPECT_EQ(mount.source, c.expected.source);
  }
}

TEST(MountInfoTest, RefusesLinesOfAnotherForm) {
  for (const char* line : {
           "",
           "29 1 8:2 / / rw",                                        // cut short
           "29 1 8:2 / / rw,relatime shared:1 ext4 /dev/sda2 rw x",  // no separator
           "29 1 8-2 / / rw,relatime - ext4 /dev/sda2 rw",           // no major:minor
           "x 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw",            // no number
           "29 1 8:2 / / rw,relatime shared:1 shared:2 - ext4",      // type without source
       }) {
    MountInfo mount;
    EXPECT_FALSE(ParseMountInfoLine(line, mount)) << line;
  }
}

// The process's own table holds the root.
TEST(MountInfoTest, TheTableOfThisProcessHoldsTheRoot) {
  const std::vector<MountInfo> mounts = ReadMountInfo();
  EXPECT_TRUE(
      std::any_of(mounts.begin(), mounts.end(), [](const MountInfo& m) { return m.point == "/"; }));
}

}  // namespace
}  // namespace zw::platform
